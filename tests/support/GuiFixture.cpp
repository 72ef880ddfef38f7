/*
 * Provides helpers for tests that start real windows. GuiFixture answers boxes by script, and
 * DataSession opens the data module on a folder that a callback fills. testModels puts model
 * testers on views, and mouse and keyboard helpers drive tree-grids and header sections.
 * revealNode, clickNode and dragNode build on one another, so each opens the collapsed parents
 * before it acts on a node. The key helpers send to whichever widget holds the focus.
 */
#include "support/GuiFixture.h"

#include "controls/TreeGrid.h"
#include "frmUsers/UsersModel.h"
#include "treemodel/TreeGridModel.h"
#include "widgets/RowsModel.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QtTest>

#include <memory>

// Boxes are put under script in the constructor, before any window can show one.
GuiFixture::GuiFixture(const QString& login) : TestEnvironment(login) {
    scriptDialogs();
    setSplashTime(10);
}

// The folder member exists before the body runs, so fill writes its files first. The host watches
// the data module before DataModuleCreate, so the start's messages are recorded. The current user
// is set only when the creation succeeded.
DataSession::DataSession(const std::function<void(const TestFolder&)>& fill, qint64 currentUser) {
    fill(folder);
    host.watch(*dm);
    if (dm->DataModuleCreate())
        dm->CurrentUserID = currentUser;
}

DataSession::~DataSession() = default;

// Ready only when the database is open and the host recorded no message.
bool DataSession::ready() const {
    return dm->EDBDatabase1.isOpen() && host.messages.isEmpty();
}

void testModels(const QObject* root) {
    // The property marks a model that already has a tester, so a repeated call, for example after
    // more windows opened, adds no second tester.
    const char* const tested = "vorrelModelTested";
    for (const QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!model || model->property(tested).toBool())
            continue;
        if (!qobject_cast<controls::TreeGridModel*>(model) && !qobject_cast<RowsModel*>(model) &&
            !qobject_cast<UsersModel*>(model))
            continue;
        model->setProperty(tested, true);
        // The tester is parented to the model, so it lives and dies with it.
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    }
}

// The button lies in the indentation band left of the cell. For example, with a cell left edge of
// 40 and an indentation of 20, the click lands at x 30.
QPoint expandButtonOf(const controls::TreeGrid& tree, controls::NodeId node) {
    const QRect r = tree.visualRect(tree.gridModel()->indexOf(node));
    return {r.left() - tree.indentation() / 2, r.center().y()};
}

void revealNode(controls::TreeGrid& tree, controls::NodeId node) {
    const controls::TreeGridModel* model = tree.gridModel();
    QList<controls::NodeId> parents;
    // Parents are gathered upward and prepended, so the outermost comes first. An inner parent has
    // no visible button while its own parent is still collapsed.
    for (controls::NodeId p = model->parentOf(node); p != controls::NoNode; p = model->parentOf(p))
        parents.prepend(p);
    for (controls::NodeId p : parents)
        if (!tree.isExpanded(model->indexOf(p)))
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, expandButtonOf(tree, p));
}

void clickNode(controls::TreeGrid& tree, controls::NodeId node, int column) {
    revealNode(tree, node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      tree.visualRect(tree.gridModel()->indexOf(node, column)).center());
}

bool dragNode(controls::TreeGrid& tree, controls::NodeId node, controls::NodeId target,
              controls::DropPosition where) {
    using controls::DropPosition;
    const controls::TreeGridModel* model = tree.gridModel();
    QWidget* viewport = tree.viewport();
    revealNode(tree, node);
    const QModelIndex index = model->indexOf(node);
    // The node must lie inside the viewport before it is clicked and its centre is used as the
    // drag start.
    if (!viewport->rect().contains(tree.visualRect(index)))
        tree.scrollTo(index);
    clickNode(tree, node);
    const QPoint from = tree.visualRect(index).center();
    // The mouse moves first a little and then past the start-drag distance, so the view starts a
    // drag.
    const QPoint away = from + QPoint(QApplication::startDragDistance() + 10, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(4, 0));
    QTest::mouseMove(viewport, away);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, away);
    // Without a target, the drop point is the middle of the viewport's bottom edge, below the
    // rows.
    QPoint at(viewport->width() / 2, viewport->height() - 5);
    if (target != controls::NoNode) {
        revealNode(tree, target);
        const QRect r = tree.visualRect(model->indexOf(target));
        // Above and Below aim 1 pixel inside the target's top or bottom edge; any other position
        // aims at its centre.
        at = where == DropPosition::Above   ? QPoint(r.center().x(), r.top() + 1)
             : where == DropPosition::Below ? QPoint(r.center().x(), r.bottom() - 1)
                                            : r.center();
    }
    // The synthesized events only point at the data; the unique_ptr frees it after the last event.
    std::unique_ptr<QMimeData> data(model->mimeData({index}));
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // A refused enter sends no move or drop.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The view's answer while moving and at the drop must agree.
    if (move.isAccepted() != drop.isAccepted())
        qWarning("drag move %d, drop %d", move.isAccepted(), drop.isAccepted());
    return move.isAccepted() && drop.isAccepted();
}

QWidget* focusedWidget() {
    return QApplication::focusWidget();
}

void pressKey(int key, Qt::KeyboardModifiers mods) {
    QWidget* target = focusedWidget();
    // A failed QVERIFY2 returns from this helper only, not from the test that called it.
    QVERIFY2(target, "nothing has the keyboard focus");
    QTest::keyClick(target, Qt::Key(key), mods);
}

void typeText(const QString& text) {
    QWidget* target = focusedWidget();
    QVERIFY2(target, "nothing has the keyboard focus");
    QTest::keyClicks(target, text);
}

void dragSection(QHeaderView* header, int logical, int before) {
    QWidget* vp = header->viewport();
    const int y = vp->height() / 2;
    // The drag goes from the middle of the dragged section to 4 pixels inside the left edge of the
    // target section, with one move halfway between.
    const QPoint from(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, y);
    const QPoint to(header->sectionViewportPosition(before) + 4, y);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, QPoint((from.x() + to.x()) / 2, y));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}
