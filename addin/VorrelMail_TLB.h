#pragma once

#include "automation/InprocServer.h"

#include <QList>
#include <QUuid>

// The add-in's type library: its library, two dispatch interfaces and two classes. The ids are
// fixed; every build and every installation uses the same ones.
namespace VorrelMail_TLB {

inline const QUuid LIBID_VorrelMail{"{C7F7AACD-CE44-47A8-8BFE-E92957338CFE}"};
inline const QUuid IID_IMarrowin{"{E651E987-A095-4556-A26E-D0075C904527}"};
inline const QUuid CLASS_Marrowin{"{875D82C6-9395-40BE-993E-E77BC2D0B1AD}"};
inline const QUuid IID_IToolsOptionsPage{"{568610DB-A33D-4923-B863-5D4D9612C3FE}"};
inline const QUuid CLASS_ToolsOptionsPage{"{B1FED549-B13D-47B1-8F0B-3C77D69B41D1}"};

constexpr int MajorVersion = 1;
constexpr int MinorVersion = 0;
constexpr int Lcid = 0x409;

enum class Kind { Library, DispInterface, CoClass };

struct TypeInfo {
    QString name;
    Kind kind;
    QUuid guid;
    QString helpString; // empty for none
    bool creatable = false;
    QUuid defaultInterface; // of a class
};

// The five items in declaration order: library, IMarrowin, Marrowin, IToolsOptionsPage,
// ToolsOptionsPage. The library imports the standard OLE automation library.
const QList<TypeInfo>& typeInfos();
inline const char* const ImportedLibrary = "stdole2.tlb";

// What registration writes for the type library.
automation::TypeLibraryInfo typeLibraryInfo();

} // namespace VorrelMail_TLB
