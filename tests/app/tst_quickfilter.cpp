// The quick filter beside the view tabs, through real keys in the real main window.
#include "app/TaskTreeFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace tasktreefixture;

namespace {
// The tree as the view has it, whatever is collapsed: two blanks per level.
QStringList shownTitles(const QMainWindow& m, const QModelIndex& parent = {}, int level = 0) {
    const TaskTreeStore& s = storeOf(m);
    QStringList out;
    for (int row = 0; row < s.rowCount(parent); ++row) {
        const QModelIndex i = s.index(row, 0, parent);
        out << QString(level * 2, QLatin1Char(' ')) + s.record(s.nodeOf(i)).Title;
        out << shownTitles(m, i, level + 1);
    }
    return out;
}

// Projects: Launch > Écoles, Other. Tasks in the order of their ids (by priority).
void fill(const TestFolder& f) {
    createDatabase(f);
    addProject(f, 1, QStringLiteral("Launch"));
    addProject(f, 2, QString::fromUtf8("\u00c9coles"), 1);
    addProject(f, 3, QStringLiteral("Other"));
    addTasks(f, {{.id = 1, .title = QString::fromUtf8("\u00c9cho chamber"), .priority = 1, .project = 2},
                 {.id = 2, .title = QStringLiteral("echo test"), .priority = 2, .project = 3},
                 {.id = 3, .title = QStringLiteral("Call the printer"), .priority = 3, .project = 1},
                 {.id = 4, .title = QStringLiteral("ECHO 2"), .priority = 4},
                 {.id = 5, .title = QStringLiteral("Budget"), .priority = 5, .project = 3}});
}

QLineEdit* box(const QMainWindow& m) {
    return child<QLineEdit>(m, "QuickFilter");
}

void typeFilter(QMainWindow& m, const QString& text) {
    QTest::keyClick(&m, Qt::Key_F, Qt::ControlModifier);
    // Key by key, as typed; a letter beyond ASCII comes as the text of a key the layout has.
    for (const QChar ch : text)
        if (ch.unicode() < 0x80)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
}
} // namespace

class TestQuickFilter : public QObject {
    Q_OBJECT

  private slots:
    // Words are found anywhere in a title, case and accents folded; the projects that lead to a
    // match stay, the filter lists and the loaded rows are left alone.
    void narrowsTheLoadedTree_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("matches"); // the tasks among them
        const QString chamber = QString::fromUtf8("\u00c9cho chamber");
        const QString ecoles = QString::fromUtf8("\u00c9coles");
        QTest::newRow("to-do, one word") << 0 << "echo" << QStringList{chamber, "echo test", "ECHO 2"} << 3;
        QTest::newRow("to-do, two words in any order") << 0 << "CHAM \u00e9cho" << QStringList{chamber} << 1;
        QTest::newRow("to-do, typed with an accent")
            << 0 << "\u00c9cHo" << QStringList{chamber, "echo test", "ECHO 2"} << 3;
        QTest::newRow("to-do, inside a word") << 0 << "rint" << QStringList{"Call the printer"} << 1;
        QTest::newRow("to-do, a project's name is no task's") << 0 << "coles" << QStringList{} << 0;
        QTest::newRow("project view, with the way to each match")
            << 1 << "echo" << QStringList{"Unassigned Tasks", "  ECHO 2", "Launch",     "  " + ecoles,
                                          "    " + chamber,   "Other",    "  echo test"}
            << 3;
        QTest::newRow("project view, a match directly in a parent")
            << 1 << "the" << QStringList{"Launch", "  Call the printer"} << 1;
    }
    void narrowsTheLoadedTree() {
        QFETCH(int, view);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(int, matches);
        GuiFixture f(kLogin);
        fill(f);
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, view);
        treeOf(m)->expandAll();
        const QStringList everything = shownTitles(m);
        const QStringList boxes{child<QLineEdit>(m, "UsernameList")->text(),
                                child<QLineEdit>(m, "StatusList")->text(),
                                child<QLineEdit>(m, "ProjectList")->text()};
        QSignalSpy loads(&m, SIGNAL(taskListLoaded()));

        typeFilter(m, typed);
        QCOMPARE(QApplication::focusWidget(), box(m));
        QCOMPARE(shownTitles(m), shown);
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(),
                 QStringLiteral("%1 of 5 tasks match the quick filter.").arg(matches));
        QCOMPARE(loads.count(), 0);
        QCOMPARE((QStringList{child<QLineEdit>(m, "UsernameList")->text(),
                              child<QLineEdit>(m, "StatusList")->text(),
                              child<QLineEdit>(m, "ProjectList")->text()}),
                 boxes);

        // A reload keeps the filter; Esc clears it, and a second one goes back to the tree.
        refresh(m);
        QCOMPARE(loads.count(), 1);
        QCOMPARE(shownTitles(m), shown);
        QTest::keyClick(box(m), Qt::Key_Escape);
        QVERIFY(box(m)->text().isEmpty());
        QCOMPARE(shownTitles(m), everything);
        QVERIFY2(child<QLabel>(m, "StatusPanel0")->text().startsWith(QLatin1String("5 tasks retrieved")),
                 qPrintable(child<QLabel>(m, "StatusPanel0")->text()));
        QTest::keyClick(box(m), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), treeOf(m));
    }

    // A focused task the filter hides hands the focus, and the detail panel, to the nearest task
    // it keeps: the next one in the tree, else the one before.
    void focusGoesToTheNearestMatch_data() {
        QTest::addColumn<qint64>("focused");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("kept, stays") << qint64(2) << "echo" << qint64(2);
        QTest::newRow("hidden, the next match") << qint64(3) << "echo" << qint64(4);
        QTest::newRow("hidden, no match after it") << qint64(5) << "echo" << qint64(4);
        QTest::newRow("no match at all") << qint64(3) << "zzz" << qint64(-1);
    }
    void focusGoesToTheNearestMatch() {
        QFETCH(qint64, focused);
        QFETCH(QString, typed);
        QFETCH(qint64, expected);
        GuiFixture f(kLogin);
        fill(f);
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        clickNode(m, FindTaskNode(storeOf(m), focused));
        QCOMPARE(currentTaskRow(*run), focused);
        typeFilter(m, typed);
        const NodeId now = treeOf(m)->focusedNode();
        if (expected < 0) {
            QCOMPARE(now, NoNode);
            QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 0);
            return;
        }
        QVERIFY(now != NoNode);
        QCOMPARE(storeOf(m).record(now).ID, expected);
        QCOMPARE(currentTaskRow(*run), expected);
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);
    }

    // A new task has no title the filter could keep: inserting one clears the filter first.
    void insertingClearsTheFilter() {
        GuiFixture f(kLogin);
        fill(f);
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        typeFilter(m, QStringLiteral("echo"));
        QCOMPARE(shownTitles(m).size(), 3);
        clickNode(m, treeOf(m)->focusedNode());
        QTest::keyClick(treeOf(m), Qt::Key_Insert);
        QVERIFY(box(m)->text().isEmpty());
        QCOMPARE(shownTitles(m).size(), 6);
        QVERIFY(storeOf(m).isShown(treeOf(m)->focusedNode()));
        QCOMPARE(storeOf(m).record(treeOf(m)->focusedNode()).Title, QStringLiteral("(New Task)"));
    }
};

QTEST_MAIN(TestQuickFilter)
#include "tst_quickfilter.moc"
