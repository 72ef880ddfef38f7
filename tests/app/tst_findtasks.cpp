// "Find Tasks..." through real keys in the real main window: the words typed, the list of what
// holds them, and the chosen task shown in the tree, the filters widened only when the user agrees.
#include "app/TaskTreeFixture.h"
#include "support/OnModal.h"

#include "controls/Dialogs.h"
#include "frmFindTasks/frmFindTasks.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace tasktreefixture;
using controls::Button;
using controls::Dialogs;

namespace {

void fill(const TestFolder& f) {
    createDatabase(f);
    addProject(f, 1, QStringLiteral("Office"));
    addTasks(f,
             {{.id = 1, .title = QStringLiteral("Order paper"), .priority = 1, .project = 1},
              {.id = 2, .title = QStringLiteral("Budget review"), .priority = 2},
              {.id = 3, .title = QStringLiteral("Printer contract"), .priority = 3, .status = 2, .user = 2}});
    execOn(f, QStringLiteral(
                  "UPDATE Tasks SET Description = 'Ask for a quote for the new printer' WHERE ID = 2"));
    execOn(f, QStringLiteral("INSERT INTO Activity (ID, ChangeDate, User, ChangeType, Comment) "
                             "VALUES (1, '2024-03-05 09:00:00.000', 1, 'E', 'printer paper only')"));
    // The first start shows alice's open and paused tasks: bob's completed contract is outside.
}

QStringList column(const QTreeWidget& list, int c) {
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.topLevelItem(i)->text(c);
    return out;
}

// Opens the window by its key, types the words, and runs steps on the window with its list filled.
void findWith(QMainWindow& m, const QString& words, const std::function<void(TFindTasks&)>& steps) {
    OnModal<TFindTasks> onFind([&](TFindTasks& w) {
        QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("FindWords")), words);
        QTRY_VERIFY(
            !w.findChild<QLabel*>(QStringLiteral("FindStatus"))->text().startsWith(QLatin1String("Type")));
        steps(w);
    });
    QTest::keyClick(&m, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(onFind.ran);
}

} // namespace

class TestFindTasks : public QObject {
    Q_OBJECT

  private slots:
    // Words in titles, descriptions and comments, completed tasks included; Down and Enter choose
    // the second and the tree shows it.
    void foundByKeysAndShown() {
        GuiFixture f(kLogin);
        fill(f);
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        QCOMPARE(FindTaskNode(storeOf(m), 3), NoNode);
        findWith(m, QStringLiteral("PRINT"), [](TFindTasks& w) {
            auto* list = w.findChild<QTreeWidget*>(QStringLiteral("FindResults"));
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("FindStatus"))->text(),
                     QStringLiteral("3 tasks found."));
            // The title's word first; the others show where the word stands.
            QCOMPARE(column(*list, 0).first(), QStringLiteral("Printer contract"));
            QCOMPARE(column(*list, 1).first(), QStringLiteral("Complete"));
            QCOMPARE(column(*list, 3).first(), QStringLiteral("bob"));
            QVERIFY(column(*list, 4).contains(QStringLiteral("printer paper only")));
            QVERIFY(column(*list, 4).contains(QStringLiteral("Ask for a quote for the new printer")));
            QTest::keyClick(w.findChild<QLineEdit*>(QStringLiteral("FindWords")), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), list);
            QTest::keyClick(list, Qt::Key_Down);
            const qint64 second = list->currentItem()->data(0, Qt::UserRole + 2).toLongLong();
            QVERIFY(second == 1 || second == 2);
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(!w.isVisible());
            QCOMPARE(w.chosenTask(), second);
        });
        const NodeId focused = treeOf(m)->focusedNode();
        QVERIFY(focused != NoNode);
        QVERIFY(storeOf(m).record(focused).ID == 1 || storeOf(m).record(focused).ID == 2);
        QCOMPARE(m.focusWidget(), treeOf(m));
        QVERIFY(f.takeShown().isEmpty());
    }

    // A task the filters leave out: Yes widens the status filter by its status and shows it; No
    // leaves the filters and the tree as they were.
    void outsideTheFilters_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(Button::Yes);
        QTest::newRow("no") << int(Button::No);
    }
    void outsideTheFilters() {
        QFETCH(int, answer);
        GuiFixture f(kLogin);
        fill(f);
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        const QString statusBefore = child<QLineEdit>(m, "StatusList")->text();
        const QStringList titlesBefore = treeTitles(m);
        Dialogs::pushAnswer(Button(answer));
        findWith(m, QStringLiteral("contract"), [](TFindTasks& w) {
            QTest::keyClick(w.findChild<QLineEdit*>(QStringLiteral("FindWords")), Qt::Key_Return);
        });
        QCOMPARE(f.takeShown(),
                 QStringList{QStringLiteral("The current filters do not show the task \"Printer contract\". "
                                            "Widen the filters to show it?")});
        if (Button(answer) == Button::No) {
            QCOMPARE(child<QLineEdit>(m, "StatusList")->text(), statusBefore);
            QCOMPARE(treeTitles(m), titlesBefore);
            return;
        }
        const QString statusNow = child<QLineEdit>(m, "StatusList")->text();
        QVERIFY2(!statusBefore.contains(QLatin1String("Complete")) &&
                     statusNow.contains(QLatin1String("Complete")),
                 qPrintable(statusBefore + " / " + statusNow));
        const NodeId focused = treeOf(m)->focusedNode();
        QVERIFY(focused != NoNode);
        QCOMPARE(storeOf(m).record(focused).ID, 3);
        QCOMPARE(currentTaskRow(*run), 3);
    }

    // A task the quick filter hides: the quick filter is cleared to show it.
    void quickFilterGivesWay() {
        GuiFixture f(kLogin);
        fill(f);
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        QTest::keyClick(&m, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("order"));
        QVERIFY(!storeOf(m).isShown(FindTaskNode(storeOf(m), 2)));
        findWith(m, QStringLiteral("budget"), [](TFindTasks& w) {
            QTest::keyClick(w.findChild<QLineEdit*>(QStringLiteral("FindWords")), Qt::Key_Return);
        });
        QVERIFY(child<QLineEdit>(m, "QuickFilter")->text().isEmpty());
        QCOMPARE(storeOf(m).record(treeOf(m)->focusedNode()).ID, 2);
    }
};

QTEST_MAIN(TestFindTasks)
#include "tst_findtasks.moc"
