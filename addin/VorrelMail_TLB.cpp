/*
 * Describes the add-in's type library from the header's ids and versions, both as a list of its
 * five items and as the record that registration writes.
 */
#include "VorrelMail_TLB.h"

namespace VorrelMail_TLB {

const QList<TypeInfo>& typeInfos() {
    // Built once, on the first call, so the returned reference stays valid for the program's life.
    // Both classes are marked creatable, each with its own dispatch interface as the default.
    static const QList<TypeInfo> infos = {
        {QStringLiteral("VorrelMail"), Kind::Library, LIBID_VorrelMail, QStringLiteral("VorrelMail Library")},
        {QStringLiteral("IMarrowin"), Kind::DispInterface, IID_IMarrowin,
         QStringLiteral("Dispatch interface for Marrowin Object")},
        {QStringLiteral("Marrowin"), Kind::CoClass, CLASS_Marrowin, QStringLiteral("Marrowin Object"), true,
         IID_IMarrowin},
        {QStringLiteral("IToolsOptionsPage"), Kind::DispInterface, IID_IToolsOptionsPage, {}},
        {QStringLiteral("ToolsOptionsPage"),
         Kind::CoClass,
         CLASS_ToolsOptionsPage,
         {},
         true,
         IID_IToolsOptionsPage},
    };
    return infos;
}

automation::TypeLibraryInfo typeLibraryInfo() {
    automation::TypeLibraryInfo t;
    t.libId = LIBID_VorrelMail;
    t.name = QStringLiteral("VorrelMail");
    t.helpString = QStringLiteral("VorrelMail Library");
    t.majorVersion = MajorVersion;
    t.minorVersion = MinorVersion;
    t.lcid = Lcid;
    // Only the two dispatch interfaces are listed here, each by id and name. The classes are not.
    t.interfaces = {{IID_IMarrowin, QStringLiteral("IMarrowin")},
                    {IID_IToolsOptionsPage, QStringLiteral("IToolsOptionsPage")}};
    return t;
}

} // namespace VorrelMail_TLB
