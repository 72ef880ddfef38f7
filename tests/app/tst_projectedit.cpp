// Editing projects in the projects window, driven as a user drives it: cells walked and edited
// through keys and clicks, incremental search, a pasted title, a project changed by another copy
// of the program, and closing the window with an edit pending.
// Mouse events go through the window system's path, so that a right click opens the popup, a click
// outside an open list closes it, and a press and move on a header section drags it.
#define QTEST_QPA_MOUSE_HANDLING

#include "app/ProjectWindowFixture.h"
#include "controls/CheckComboBox.h"
#include "controls/DateEdit.h"
#include "frmProjects/frmProjects.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "widgets/RowsModel.h"

#include "controls/Dialogs.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;
using namespace projectwindow;

// Each test builds its own GuiFixture for kLogin and a fresh database with createDatabase, runs
// any SQL it needs before the Window exists, and checks w.m before driving the window, so no row
// sees another row's data or edits.
class TestProjectEdit : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls this after every test function and after each of its data rows, so a popup left
    // open by one row is closed before the next row builds its window.
    void cleanup() {
        // A test that failed with a menu or list open must not leave it to the next one.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Tab and Shift+Tab walk the cells in the order the columns are shown, on to the next or previous
    // project's first cell; the arrow keys in an editor move to the neighbouring cell or row.
    void cellWalk_data() {
        // The pairs are applied in order by dragSection before the first click; the loop stops
        // once i + 1 reaches the size, so an odd last entry would be ignored.
        QTest::addColumn<QList<int>>("moves"); // pairs: section dragged, section it is dropped before
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys"); // T Tab, B Shift+Tab, L R D U the arrows
        // Expected positions after each key, in the title:column form that standing(w) returns,
        // joined by single spaces.
        QTest::addColumn<QString>("walk");
        // Without drags, Tab from Beta's title visits columns 1 to 5 and then lands on Delta's
        // title, the project after Beta.
        QTest::newRow("Tab") << QList<int>{} << "Beta" << 0 << "TTTTTT"
                             << "Beta:1 Beta:2 Beta:3 Beta:4 Beta:5 Delta:0";
        // Dragging logical section 4 before section 1 gives the visual order 0 4 1 2 3 5, so Tab
        // visits Due Date before Status.
        QTest::newRow("Tab, Due Date dragged before Status") << QList<int>{4, 1} << "Beta" << 0 << "TTTTTT"
                                                             << "Beta:4 Beta:1 Beta:2 Beta:3 Beta:5 Delta:0";
        // With the visual order 0 4 1 2 3 5, Shift+Tab from column 5 steps back through 3, 2, 1, 4
        // and 0, and then to Alpha's title.
        QTest::newRow("Shift+Tab, Due Date dragged before Status")
            << QList<int>{4, 1} << "Beta" << 5 << "BBBBBB"
            << "Beta:3 Beta:2 Beta:1 Beta:4 Beta:0 Alpha:0";
        // Shift+Tab from the first cell lands on the previous project's column 0, Alpha:0, not on
        // that project's last cell.
        QTest::newRow("Shift+Tab from column 0") << QList<int>{} << "Beta" << 0 << "B"
                                                 << "Alpha:0";
        // Dragging section 1 before section 5 gives the visual order 0 2 3 4 1 5, so Shift+Tab
        // from column 3 reaches 2, then 0, then Alpha:0.
        QTest::newRow("Shift+Tab on to column 0, Status dragged before Date Complete")
            << QList<int>{1, 5} << "Beta" << 3 << "BBB"
            << "Beta:2 Beta:0 Alpha:0";
        // In the order 0 2 3 4 1 5, column 5 is the last cell shown, so Tab leaves Alpha for
        // Beta:0 and then follows the visual order to 2 and 3.
        QTest::newRow("Tab past the last cell, Status dragged before Date Complete")
            << QList<int>{1, 5} << "Alpha" << 5 << "TTT"
            << "Beta:0 Beta:2 Beta:3";
        // Right and Left change the column within Beta, and Down and Up keep column 2 while the
        // row changes; Down from Beta reaches Projects plan, whereas Tab past Beta's last cell
        // reaches Delta.
        QTest::newRow("arrows in the editors") << QList<int>{} << "Beta" << 2 << "RLDUL"
                                               << "Beta:3 Beta:2 Projects plan:2 Beta:2 Beta:1";
        // Left from the Status editor reaches the title cell; column 0 gets no editor check in
        // cellWalk.
        QTest::newRow("Left from the first editor") << QList<int>{} << "Beta" << 1 << "L"
                                                    << "Beta:0";
        // Down on Pro, the last row, leaves the position unchanged, and Up then moves to Main in
        // the same column.
        QTest::newRow("Down at the last row") << QList<int>{} << "Pro" << 3 << "DU"
                                              << "Pro:3 Main:3";
    }
    void cellWalk() {
        QFETCH(QList<int>, moves);
        QFETCH(QString, start);
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QString, walk);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.form->resize(1200, 500);
        QHeaderView* header = w.tree->header();
        // Each pair drags section moves[i] so that it drops before section moves[i + 1].
        for (qsizetype i = 0; i + 1 < moves.size(); i += 2)
            dragSection(header, moves[i], moves[i + 1]);
        // Only the first pair is checked: the dragged section must now sit exactly one visual
        // index before the section it was dropped before.
        if (moves.size() >= 2)
            QCOMPARE(header->visualIndex(moves[0]), header->visualIndex(moves[1]) - 1);
        w.click(w.node(start), column);
        QCOMPARE(standing(w), QStringLiteral("%1:%2").arg(start).arg(column));
        // A click on a column above 0 opens that cell's editor at once; a click on the title cell
        // is not expected to.
        if (column > 0)
            verifyEditorOpen(w, column);
        QStringList seen;
        for (QChar k : keys) {
            // Any other character sends no key but still records the current position in seen.
            switch (k.toLatin1()) {
            case 'T':
                pressKey(Qt::Key_Tab);
                break;
            case 'B':
                pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
                break;
            case 'L':
                pressKey(Qt::Key_Left);
                break;
            case 'R':
                pressKey(Qt::Key_Right);
                break;
            case 'D':
                pressKey(Qt::Key_Down);
                break;
            case 'U':
                pressKey(Qt::Key_Up);
                break;
            }
            seen << standing(w);
            // After every key that lands on a column above 0, the editor for the new cell must be
            // open again.
            if (w.tree->focusedColumn() > 0)
                verifyEditorOpen(w, w.tree->focusedColumn());
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), walk);
        // Walking between cells must store nothing: the dataset is back in Browse and the journal
        // is empty.
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
    }

    // A value chosen in a cell's editor is stored by Enter, with one journal row, or dropped by Esc.
    void cellEdit_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored"); // "Status:AssignedTo"
        // The journal row as journalOn returns it: an action letter, the project ID, the changed
        // fields each ended by CR LF, and the comment, separated by '|'; an empty string means no
        // row at all.
        QTest::addColumn<QString>("journal");
        // Typing 'c' in Beta's Status editor picks Complete, and Enter stores Status 2 for project
        // 2 with AssignedTo left at 1.
        QTest::newRow("status, Enter") << 1 << "c" << int(Qt::Key_Return) << "Complete"
                                       << "2:1"
                                       << "E|2|Status: Complete\r\n|";
        // Typing 'o' changes the editor, but Esc restores Incomplete, so the table keeps 1:1 and
        // no row is written.
        QTest::newRow("status, Esc") << 1 << "o" << int(Qt::Key_Escape) << "Incomplete"
                                     << "1:1"
                                     << "";
        // Typing 'b' in the Owner editor picks Bob B., which is stored as AssignedTo 2.
        QTest::newRow("owner, Enter") << 2 << "b" << int(Qt::Key_Return) << "Bob B."
                                      << "1:2"
                                      << "E|2|Owner: Bob B.\r\n|";
        QTest::newRow("owner, Esc") << 2 << "b" << int(Qt::Key_Escape) << "Alice A."
                                    << "1:1"
                                    << "";
    }
    void cellEdit() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        QFETCH(QString, journal);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId beta = w.node(QStringLiteral("Beta"));
        w.click(beta, column);
        verifyEditorOpen(w, column);
        // The Status and Owner cell editors are combo boxes, and the cast relies on that.
        auto* editor = static_cast<QComboBox*>(w.editor(column));
        // The combo on the Project Info page for the same field must show the same text as the
        // cell editor while the edit is pending.
        QComboBox* twin = column == 1 ? w.form->Status : w.form->AssignedTo;
        const QString was = editor->currentText();
        typeText(typed);
        // Typing alone puts the dataset into Edit and enables Post, while the table still holds
        // Status 1 for Beta.
        QVERIFY(editor->currentText() != was);
        QCOMPARE(twin->currentText(), editor->currentText());
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Edit);
        QVERIFY(w.form->Post->isEnabled());
        QCOMPARE(projectValue(f, "Status", 2).toInt(), 1);

        pressKey(key);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        // After either key, the cell, its editor and the page's combo must all agree on the final
        // value.
        QCOMPARE(w.cell(beta, column), cell);
        QCOMPARE(editor->currentText(), cell);
        QCOMPARE(twin->currentText(), cell);
        QCOMPARE(QStringLiteral("%1:%2")
                     .arg(projectValue(f, "Status", 2).toInt())
                     .arg(projectValue(f, "AssignedTo", 2).toInt()),
                 stored);
        QCOMPARE(::journalOn(f, "ProjectActivity"), journal.isEmpty() ? QStringList() : QStringList{journal});
        // The History list shows one row exactly when a journal row was written for the focused
        // project.
        QCOMPARE(w.form->History.rows->rowCount(), journal.isEmpty() ? 0 : 1);
        // Moving on stores nothing more.
        w.click(w.node(QStringLiteral("Alpha")));
        QCOMPARE(::journalOn(f, "ProjectActivity"), journal.isEmpty() ? QStringList() : QStringList{journal});
        // takeShown also clears the messages it returns; no message may have been shown during the
        // whole row.
        QVERIFY(f.takeShown().isEmpty());
    }

    // Typed letters find the first project in tree order whose title agrees with them over the
    // shorter of the two lengths, ignoring case, under collapsed parents too.
    void incrementalSearch_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rename"); // a new title for "Projects plan"; "" keeps it
        QTest::addColumn<QString>("found");
        // "projects" agrees with "Projects plan" over its eight letters, and that project comes
        // first in tree order although its parent is collapsed.
        QTest::newRow("the longer title, collapsed") << "projects"
                                                     << ""
                                                     << "Projects plan";
        // With ID 10 renamed to "Plan", "projects" is compared with "Pro" over three letters,
        // "pro", so Pro is found.
        QTest::newRow("the shorter title") << "projects"
                                           << "Plan"
                                           << "Pro";
        // "projectz" differs from "Projects plan" in its eighth letter, but agrees with "Pro" over
        // the three letters they share.
        QTest::newRow("only the shorter agrees") << "projectz"
                                                 << ""
                                                 << "Pro";
        QTest::newRow("two levels down, case ignored") << "LEAF"
                                                       << ""
                                                       << "Leaf";
        // When no title agrees, the focus stays on Archive, the project clicked before typing.
        QTest::newRow("nothing agrees") << "xyz"
                                        << ""
                                        << "Archive";
    }
    void incrementalSearch() {
        QFETCH(QString, typed);
        QFETCH(QString, rename);
        QFETCH(QString, found);
        GuiFixture f(kLogin);
        createDatabase(f);
        if (!rename.isEmpty())
            execOn(f, QStringLiteral("UPDATE Projects SET Title = ? WHERE ID = 10"), {rename});
        Window w;
        QVERIFY(w.m);
        w.click(w.node(QStringLiteral("Archive")));
        QCOMPARE(focusedWidget(), w.tree);
        typeText(typed);
        QCOMPARE(w.focusedTitle(), found);
        // The found project must be reported visible by the store even when its parents were
        // collapsed when typing began.
        QVERIFY(w.store->isVisible(w.tree->focusedNode()));
        QCOMPARE(w.form->Title->text(), found);
    }

    // A title longer than the field, pasted, is cut to the field's 50 characters with a message,
    // before anything is stored; Enter then stores the cut title.
    void titlePaste_data() {
        QTest::addColumn<bool>("newProject");
        QTest::newRow("a project") << false;
        QTest::newRow("a new project") << true;
    }
    void titlePaste() {
        QFETCH(bool, newProject);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.node(QStringLiteral("Beta")));
        // Insert starts a new project beside Beta, so the paste goes into a pending insert rather
        // than into an edit of Beta.
        if (newProject)
            pressKey(Qt::Key_Insert);
        // The sixty characters exceed the field's limit of fifty by ten.
        const QString sixty = QStringLiteral("0123456789").repeated(6);
        QApplication::clipboard()->setText(sixty);
        QLineEdit* title = w.form->Title;
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QCOMPARE(focusedWidget(), title);
        // Ctrl+A selects the whole title first, so the paste replaces it instead of being added to
        // it.
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.takeShown(),
                 QStringList{QStringLiteral("Title holds at most 50 characters; the rest was cut.")});
        QCOMPARE(title->text(), sixty.left(50));
        // Before Enter, the table still holds the twelve projects and Beta's title, and nothing is
        // journalled.
        QCOMPARE(projectCount(f), 12);
        QCOMPARE(projectValue(f, "Title", 2).toString(), QStringLiteral("Beta"));
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        pressKey(Qt::Key_Return);
        QVERIFY(f.takeShown().isEmpty());
        // The new project receives ID 13, one past the twelve projects created; the edited project
        // is Beta, ID 2.
        const int id = newProject ? 13 : 2;
        QCOMPARE(projectValue(f, "Title", id).toString(), sixty.left(50));
        QCOMPARE(w.cell(w.tree->focusedNode(), 0), sixty.left(50));
        // The insert row lists the title, the default status and the parent Alpha, Beta's parent,
        // followed by an empty line; the edit row lists only the title.
        QCOMPARE(journalOn(f, "ProjectActivity"),
                 QStringList{
                     newProject
                         ? QStringLiteral("I|13|Title: %1\r\nStatus: Incomplete\r\nProject: Alpha\r\n\r\n|")
                               .arg(sixty.left(50))
                         : QStringLiteral("E|2|Title: %1\r\n|").arg(sixty.left(50))});
    }

    // Another copy changes the table while the window is open: alice's right to maintain projects
    // is taken away, or a project is moved so that this window's tree is out of date. The next
    // command that would store a change is refused with the program's message and the table stays
    // as it was; a pending edit keeps what was typed until Esc drops it.
    void changedByAnotherCopy_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        // Clears the project-administrator right of user 1 directly in the table, behind the open
        // window.
        const QString withdraw = QStringLiteral("UPDATE Users SET ProjectAdmin = 0 WHERE ID = 1");
        const QString onlyAdmins = QStringLiteral("Only project administrators may maintain projects.");
        QTest::newRow("title typed, Enter") << "title" << withdraw << onlyAdmins;
        QTest::newRow("child inserted, Enter") << "child" << withdraw << onlyAdmins;
        QTest::newRow("delete") << "delete" << withdraw << onlyAdmins;
        QTest::newRow("drag onto another project") << "drag" << withdraw << onlyAdmins;
        QTest::newRow("Move to Root Level") << "root" << withdraw << onlyAdmins;
        QTest::newRow("Copy Project to Project ScratchPad") << "copy" << withdraw << onlyAdmins;
        // Alpha was put under Main meanwhile; Main under Alpha would close a loop.
        QTest::newRow("drag onto a project now below it")
            << "drag" << QStringLiteral("UPDATE Projects SET Parent = 4 WHERE ID = 1")
            << QStringLiteral("ID = Parent");
    }
    void changedByAnotherCopy() {
        QFETCH(QString, command);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        // The change is made after the window was built, so the window acts on the rights and tree
        // it read before.
        execOn(f, meanwhile);
        // Each project's ID, parent and title in one string, so any stored change, insert or
        // delete shows up in a single comparison.
        const QString projects =
            QStringLiteral("SELECT group_concat(ID || ':' || Parent || ':' || Title) FROM Projects");
        const QVariant before = scalarOn(f, projects);
        const NodeId main = w.node(QStringLiteral("Main"));
        w.click(main);
        // The messages expected in order; the delete row puts its confirmation in front of the
        // refusal.
        QStringList shown{message};
        if (command == QLatin1String("title")) {
            QTest::mouseClick(w.form->Title, Qt::LeftButton, {}, w.form->Title->rect().center());
            pressKey(Qt::Key_End);
            typeText(QStringLiteral(" two"));
            pressKey(Qt::Key_Return);
        } else if (command == QLatin1String("child")) {
            // The "key" route sends Shift+Ins; the empty third argument names no menu item for
            // this command.
            w.command(QStringLiteral("key"), "InsertChild1", "", QKeySequence(Qt::SHIFT | Qt::Key_Insert));
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
            pressKey(Qt::Key_Return);
        } else if (command == QLatin1String("delete")) {
            // Queues Yes for the confirmation, so the delete goes on to the store that must be
            // refused.
            controls::Dialogs::pushAnswer(controls::Button::Yes);
            w.command(QStringLiteral("key"), "Delete1", "DeleteProject1",
                      QKeySequence(Qt::SHIFT | Qt::Key_Delete));
            shown.prepend(QStringLiteral("Delete Project?"));
        } else if (command == QLatin1String("drag")) {
            w.drag(main, w.node(QStringLiteral("Alpha")), DropPosition::On);
        } else if (command == QLatin1String("root")) {
            // Held is a sub-project, with parent 4, so Move to Root Level is enabled for it.
            const NodeId held = w.node(QStringLiteral("Held"));
            w.click(held);
            QMenu* popup = w.openPopup(held);
            QVERIFY(popup);
            choose(popup, w.action("MovetoRootLevel1"));
        } else {
            QMenu* popup = w.openPopup(main);
            QVERIFY(popup);
            choose(popup, w.action("CopyProjecttoProjectScratchPad1"));
            // The ScratchPad window must stay hidden, because the copy was refused before it could
            // open.
            QVERIFY(!MainWindowDriver::topLevel(QStringLiteral("ScratchPad"))->isVisible());
        }
        QCOMPARE(f.takeShown(), shown);
        QCOMPARE(scalarOn(f, projects), before);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        // Only the title and child commands leave an edit pending after the refusal, so Post stays
        // enabled just for them.
        QCOMPARE(w.form->Post->isEnabled(),
                 command == QLatin1String("title") || command == QLatin1String("child"));
        // Esc drops the pending edit, which keeps what was typed until then.
        if (w.dm().EProjects.editing())
            pressKey(Qt::Key_Escape);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QVERIFY(w.form->isVisible());
        // The window's tree is unchanged, because no command was stored.
        QCOMPARE(w.titles(), kDefaultTree);
        QVERIFY(f.takeShown().isEmpty());
    }

    // Closing the window stores an edit left pending, with its comment; when it cannot be stored the
    // window stays open.
    void closeWithPendingEdit_data() {
        QTest::addColumn<bool>("inCell");
        QTest::addColumn<bool>("refused");
        QTest::newRow("title typed") << false << false;
        QTest::newRow("status chosen in its cell") << true << false;
        // The trigger makes every update on Projects fail, so storing at close is refused.
        QTest::newRow("refused by the database") << false << true;
    }
    void closeWithPendingEdit() {
        QFETCH(bool, inCell);
        QFETCH(bool, refused);
        GuiFixture f(kLogin);
        createDatabase(f);
        if (refused)
            execOn(f, QStringLiteral("CREATE TRIGGER Guard BEFORE UPDATE ON Projects BEGIN "
                                     "SELECT RAISE(ABORT, 'projects are frozen'); END"));
        Window w;
        QVERIFY(w.m);
        const NodeId main = w.node(QStringLiteral("Main"));
        QString changes;
        if (inCell) {
            // Column 1 is Status; typing 'c' in its editor picks Complete.
            w.click(main, 1);
            typeText(QStringLiteral("c"));
            changes = QStringLiteral("Status: Complete\r\n");
        } else {
            w.click(main);
            QLineEdit* title = w.form->Title;
            QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
            pressKey(Qt::Key_End);
            typeText(QStringLiteral(" two"));
            changes = QStringLiteral("Title: Main two\r\n");
        }
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Edit);
        QLineEdit* comment = w.form->HistoryComment;
        QVERIFY(comment->isEnabled());
        // The text typed into HistoryComment becomes the last field of the journal row written at
        // close.
        QTest::mouseClick(comment, Qt::LeftButton, {}, comment->rect().center());
        typeText(QStringLiteral("why"));
        // The count from w.driver.loads() is taken here, and a successful close must raise it by
        // exactly one.
        const int loads = w.driver.loads();

        // Closing with a pending edit tries to store it first; the result decides whether the
        // window closes.
        w.form->close();
        if (refused) {
            const QStringList shown = f.takeShown();
            QCOMPARE(shown.size(), 1);
            // The single message shown must carry the text raised by the trigger.
            QVERIFY2(shown.first().contains(QStringLiteral("projects are frozen")),
                     qPrintable(shown.first()));
            QVERIFY(w.form->isVisible());
            QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
            // Main's title stays "Main" in the table, so nothing was stored.
            QCOMPARE(projectValue(f, "Title", 4).toString(), QStringLiteral("Main"));
            // Esc drops the edit; then the window closes.
            pressKey(Qt::Key_Escape);
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
            w.form->close();
            QVERIFY(!w.form->isVisible());
            return;
        }
        QVERIFY(f.takeShown().isEmpty());
        QVERIFY(!w.form->isVisible());
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(journalOn(f, "ProjectActivity"),
                 QStringList{QStringLiteral("E|4|") + changes + QStringLiteral("|why")});
        // A status chosen in its cell leaves the title as it was and stores Status 2; a typed
        // title keeps Status 1.
        QCOMPARE(projectValue(f, "Title", 4).toString(),
                 inCell ? QStringLiteral("Main") : QStringLiteral("Main two"));
        QCOMPARE(projectValue(f, "Status", 4).toInt(), inCell ? 2 : 1);
        QCOMPARE(w.driver.loads() - loads, 1);
    }
};

QTEST_MAIN(TestProjectEdit)
#include "tst_projectedit.moc"
