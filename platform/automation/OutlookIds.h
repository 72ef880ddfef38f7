/*
 * Constants only. Each part of the model has an IID, a DIID for its event interface where it
 * raises events, and a class id. The enums give the event dispatch ids and control types that the
 * model compares against.
 */
#pragma once

#include <QUuid>

// The ids of the mail client's object model that add-ins and hosts share: interfaces, event
// interfaces, classes, event dispatch ids and control types, as the client's type library has them.
namespace automation::outlook {

inline const QUuid IID_Application{"{00063001-0000-0000-C000-000000000046}"};
inline const QUuid DIID_ApplicationEvents{"{0006304E-0000-0000-C000-000000000046}"};
inline const QUuid CLASS_Application{"{0006F03A-0000-0000-C000-000000000046}"};
inline const QUuid IID_PropertyPages{"{00063080-0000-0000-C000-000000000046}"};

inline const QUuid IID_Explorers{"{0006300A-0000-0000-C000-000000000046}"};
inline const QUuid DIID_ExplorersEvents{"{00063078-0000-0000-C000-000000000046}"};
inline const QUuid CLASS_Explorers{"{00063053-0000-0000-C000-000000000046}"};
inline const QUuid IID_Explorer{"{00063003-0000-0000-C000-000000000046}"};
inline const QUuid DIID_ExplorerEvents{"{0006304F-0000-0000-C000-000000000046}"};
inline const QUuid CLASS_Explorer{"{00063050-0000-0000-C000-000000000046}"};

inline const QUuid IID_Inspectors{"{00063008-0000-0000-C000-000000000046}"};
inline const QUuid DIID_InspectorsEvents{"{00063079-0000-0000-C000-000000000046}"};
inline const QUuid CLASS_Inspectors{"{00063054-0000-0000-C000-000000000046}"};
inline const QUuid IID_Inspector{"{00063005-0000-0000-C000-000000000046}"};
inline const QUuid DIID_InspectorEvents{"{0006307D-0000-0000-C000-000000000046}"};
inline const QUuid CLASS_Inspector{"{00063058-0000-0000-C000-000000000046}"};

inline const QUuid IID_CommandBarButton{"{000C030E-0000-0000-C000-000000000046}"};
inline const QUuid DIID_CommandBarButtonEvents{"{000C0351-0000-0000-C000-000000000046}"};
inline const QUuid CLASS_CommandBarButton{"{55F88891-7708-11D1-ACEB-006008961DA5}"};

// Three names share 0xF001. They are told apart only by the connection point that raises them: the
// Explorers and Inspectors collections fire it when a window is added, and an explorer raises it
// on its own event interface when activated.
enum DispId {
    DISPID_NewExplorer = 0xF001,
    DISPID_NewInspector = 0xF001,
    DISPID_ExplorerActivate = 0xF001,
    DISPID_OptionsPagesAdd = 0xF005,
    DISPID_SelectionChange = 0xF007,
    DISPID_Close = 0xF008,
    // Click is dispatch id 1 on the button event interface, fired with the control and a
    // by-reference cancel flag.
    DISPID_Click = 1,
};

// These are the only two types that the controls' Add accepts; only a popup gets a nested list of
// controls.
enum ControlType { msoControlButton = 1, msoControlPopup = 10 };

// The backslashes are escaped C++ separators, so the key path has single backslashes at run time.
inline const QString kAddinsKey = QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins");

} // namespace automation::outlook
