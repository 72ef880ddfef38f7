#include "support/GuiFixture.h"

#include "controls/Dialogs.h"
#include "controls/TreeGrid.h"
#include "controls/TreeGridModel.h"
#include "frmMain/RowsModel.h"
#include "frmSplash/frmSplash.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QtTest>

GuiFixture::GuiFixture(const QString& login) : TestFolder(login) {
    TSplash::setTimerIntervalForTesting(10);
}

GuiFixture::~GuiFixture() = default;

QStringList GuiFixture::takeShown() {
    const QStringList texts = controls::Dialogs::shownTexts();
    controls::Dialogs::clearShown();
    return texts;
}

void testModels(const QObject* root) {
    const char* const tested = "vorrelModelTested";
    for (const QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!model || model->property(tested).toBool())
            continue;
        if (!qobject_cast<controls::TreeGridModel*>(model) && !qobject_cast<RowsModel*>(model))
            continue;
        model->setProperty(tested, true);
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    }
}

QPoint expandButtonOf(const controls::TreeGrid& tree, controls::NodeId node) {
    const QRect r = tree.visualRect(tree.gridModel()->indexOf(node));
    return {r.left() - tree.indentation() / 2, r.center().y()};
}

void revealNode(controls::TreeGrid& tree, controls::NodeId node) {
    const controls::TreeGridModel* model = tree.gridModel();
    QList<controls::NodeId> parents;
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

QWidget* focusedWidget() {
    return QApplication::focusWidget();
}

void pressKey(int key, Qt::KeyboardModifiers mods) {
    QWidget* target = focusedWidget();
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
    const QPoint from(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, y);
    const QPoint to(header->sectionViewportPosition(before) + 4, y);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, QPoint((from.x() + to.x()) / 2, y));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}
