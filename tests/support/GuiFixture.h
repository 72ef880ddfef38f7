#pragma once

#include "support/TestFolder.h"

#include "AppStart.h"

#include "treemodel/TreeGridModel.h"

#include <QPoint>

#include <functional>
#include <memory>

class QHeaderView;
class QObject;
class QWidget;
namespace controls {
class TreeGrid;
}

// The test environment for tests that start the real windows: boxes are answered by script. A
// test takes the boxes it expects with takeShown() and checks their texts; a box it never took
// fails it when the fixture goes.
class GuiFixture : public TestEnvironment {
  public:
    explicit GuiFixture(const QString& login = QStringLiteral("alice"));
};

// The data module on a database that fill created, as the program has it once started, for tests
// of windows that run without the main window.
struct DataSession {
    GuiFixture folder;
    RecordingHost host;
    AppContext app;
    Tdm1* dm = &app.data();
    explicit DataSession(const std::function<void(const TestFolder&)>& fill, qint64 currentUser = 1);
    ~DataSession();
    // The database opened without a message.
    bool ready() const;
};

// Puts a QAbstractItemModelTester on every model of the program's own shown under root (the
// tree-grids' node stores, the row grids, the users grid), from now on and for as long as each model lives.
void testModels(const QObject* root);

// The middle of a node's expand button.
QPoint expandButtonOf(const controls::TreeGrid& tree, controls::NodeId node);
// Opens the collapsed parents of a node by clicks on their buttons, as a user must to reach it.
void revealNode(controls::TreeGrid& tree, controls::NodeId node);
// Clicks the node's cell, first opening its collapsed parents.
void clickNode(controls::TreeGrid& tree, controls::NodeId node, int column = 0);

// The widget that holds the keyboard focus.
QWidget* focusedWidget();
// A key, or typed text, as the keyboard sends it: to whatever holds the focus.
void pressKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
void typeText(const QString& text);
// Drags a node as a user does: a click, then a press and a move start the drag, which the
// platform of the tests ends at once; then the drag's data enters the tree, moves to the drop
// point (above, on or below target; below the rows without one) and is dropped there. True when
// the tree took the drop.
bool dragNode(controls::TreeGrid& tree, controls::NodeId node, controls::NodeId target,
              controls::DropPosition where);
// Drags header section logical onto the left half of section before, with the mouse.
void dragSection(QHeaderView* header, int logical, int before);
