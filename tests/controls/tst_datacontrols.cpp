// The data-aware controls: the nullable date editor, the reversed spin box, and the links that
// carry values between widgets and a dataset's current record.
#include "controls/DateEdit.h"
#include "controls/FieldLink.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeComboBox.h"
#include "controls/TreeGrid.h"
#include "engine/Database.h"
#include "engine/DateTimeNumber.h"
#include "engine/TableDataset.h"
#include "records/EmptyDatabase.h"
#include "records/Tables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace controls;
using namespace engine;

namespace {

// Makes the protected stepEnabled() callable so the arrow test can read which steps the spin box
// allows; nothing else changes.
struct SpinProbe : ReverseSpinBox {
    using ReverseSpinBox::stepEnabled;
};

// An open task table whose only row is the task "first".
struct Tasks {
    // ds is built from db, so db must be declared first: members are built in declaration order
    // and destroyed in reverse.
    Database db{records::catalog()};
    TableDataset ds{db, QStringLiteral("Tasks"), QStringLiteral("Tasks")};
    // extraSet follows "UPDATE Tasks SET " with no WHERE, so it changes every row; init() leaves
    // just the one row. For example, "Project = 3" sets that row's Project to 3.
    explicit Tasks(const QString& folder, const QString& extraSet = {}) {
        db.open(folder);
        if (!extraSet.isEmpty())
            db.exec(QStringLiteral("UPDATE Tasks SET ") + extraSet);
        // Opened after the update, so its current record already holds the changed values.
        ds.open();
    }
};

} // namespace

// Every test starts from a new database with one task, built again by init() in a folder under a
// temporary directory.
class TstDataControls : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The database folder; it lives as long as the test object, because m_dir removes its
    // directory only when destroyed.
    QString data() const { return m_dir.path() + QStringLiteral("/Data"); }

  private slots:
    // Qt Test runs init() before each test function, so no test sees another's edits. AssignedTo 7
    // is the key the lookup tests expect to show as "Bob".
    void init() {
        QDir(data()).removeRecursively();
        createEmptyDatabase(data());
        // A local connection used only to add the row; it goes out of scope before the test opens
        // its own through Tasks.
        Database db(records::catalog(), QStringLiteral("setup"));
        db.open(data());
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status, AssignedTo) VALUES ('first', 1, 7)"));
    }

    void dateEditStartsEmpty() {
        // A new editor holds no date: its number is 0.0 and its date is invalid.
        DateEdit edit;
        QCOMPARE(edit.text(), QStringLiteral("(empty)"));
        QCOMPARE(edit.dateTime(), 0.0);
        QVERIFY(!edit.date().isValid());
    }

    void dateEditRoundTrip_data() {
        QTest::addColumn<QDate>("date");
        QTest::newRow("ordinary day") << QDate(2024, 5, 17);
        // A date right beside the empty mark must still come back as itself and not read as empty.
        QTest::newRow("first day after the empty mark") << QDate(1899, 12, 31);
    }
    void dateEditRoundTrip() {
        QFETCH(QDate, date);
        DateEdit edit;
        // Made before the first setDate so that every change in this test is counted.
        QSignalSpy changed(&edit, &DateEdit::dateChanged);
        edit.setDate(date);
        QCOMPARE(edit.date(), date);
        QCOMPARE(edit.dateTime(), toDateTimeNumber(date));
        QVERIFY(edit.text() != QStringLiteral("(empty)"));
        edit.setDate(date); // no change, no signal
        edit.setDateTime(0);
        QVERIFY(!edit.date().isValid());
        QCOMPARE(edit.text(), QStringLiteral("(empty)"));
        edit.setDateTime(toDateTimeNumber(date));
        QCOMPARE(edit.date(), date);
        // Three signals: the first setDate, setDateTime(0) and the last setDateTime. The repeated
        // setDate adds none.
        QCOMPARE(changed.size(), 3);
        // Each signal carries the date as a number: first the date's own, then 0.0 for the cleared
        // field.
        QCOMPARE(changed.at(0).at(0).toDouble(), toDateTimeNumber(date));
        QCOMPARE(changed.at(1).at(0).toDouble(), 0.0);
    }

    void dateEditKeysClear_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    }
    void dateEditKeysClear() {
        QFETCH(int, key);
        DateEdit edit;
        edit.setDate(QDate(2024, 5, 17));
        // Made after the first setDate, so only the two clears and the setDate between them are
        // counted.
        QSignalSpy changed(&edit, &DateEdit::dateChanged);
        // Once at the outer widget and once where the focus really is.
        QTest::keyClick(&edit, Qt::Key(key));
        QVERIFY(edit.isEmpty());
        QCOMPARE(edit.text(), QStringLiteral("(empty)"));
        edit.setDate(QDate(2024, 5, 17));
        QTest::keyClick(edit.editor(), Qt::Key(key));
        QVERIFY(edit.isEmpty());
        // 3 = first clear, the setDate before the second key, second clear; the last signal
        // carries 0.0.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.last().at(0).toDouble(), 0.0);
    }

    // Tab and Shift+Tab leave a date field whether it holds a date or not, so the fields of a form
    // are reached in order; the keys never stop on the parts of a date an empty field hides.
    void dateEditTabLeaves_data() {
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty") << true;
        QTest::newRow("with a date") << false;
    }
    // The text fields on both sides show where focus goes when it leaves the date field.
    void dateEditTabLeaves() {
        QFETCH(bool, empty);
        QWidget form;
        auto* before = new QLineEdit(&form);
        auto* edit = new DateEdit(&form);
        auto* after = new QLineEdit(&form);
        auto* layout = new QVBoxLayout(&form);
        // The element type is given because before, edit and after are different pointer types,
        // and a bare braced list could not deduce one type from them.
        for (QWidget* w : std::initializer_list<QWidget*>{before, edit, after})
            layout->addWidget(w);
        if (!empty)
            edit->setDate(QDate(2024, 5, 17));
        form.show();
        // Focus changes only take effect in an active window, so the test waits for it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        before->setFocus();
        // Keys go to whatever has focus now, as they would for a user; Tab lands on the inner
        // editor, not on the DateEdit itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit->editor());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), edit->editor());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), before);
    }

    // With the range 1 to 10, Page keys move ten steps and stop at the ends: 5 − 10 stops at 1 and
    // 5 + 10 stops at 10.
    void reverseSpinSteps_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Up lowers") << 5 << int(Qt::Key_Up) << 4;
        QTest::newRow("Down raises") << 5 << int(Qt::Key_Down) << 6;
        QTest::newRow("PageUp lowers to the top") << 5 << int(Qt::Key_PageUp) << 1;
        QTest::newRow("PageDown raises to the bottom") << 5 << int(Qt::Key_PageDown) << 10;
        QTest::newRow("Up stops at the minimum") << 1 << int(Qt::Key_Up) << 1;
    }
    void reverseSpinSteps() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        ReverseSpinBox spin;
        spin.setRange(1, 10);
        spin.setValue(start);
        QTest::keyClick(&spin, Qt::Key(key));
        QCOMPARE(spin.value(), expected);
        spin.setValue(start);
        // stepBy(1) lowers the value: 5 gives 4, and 1 stays 1 because the range does not go
        // lower.
        spin.stepBy(1); // what the up arrow does
        QCOMPARE(spin.value(), qMax(1, start - 1));
    }

    void reverseSpinArrowsEnabled_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        // Up lowers the value, so Up is off at the minimum and Down is off at the maximum.
        QTest::newRow("minimum") << 1 << false << true;
        QTest::newRow("middle") << 5 << true << true;
        QTest::newRow("maximum") << 10 << true << false;
    }
    void reverseSpinArrowsEnabled() {
        QFETCH(int, value);
        QFETCH(bool, up);
        QFETCH(bool, down);
        SpinProbe spin;
        spin.setRange(1, 10);
        spin.setValue(value);
        QCOMPARE(bool(spin.stepEnabled() & QAbstractSpinBox::StepUpEnabled), up);
        QCOMPARE(bool(spin.stepEnabled() & QAbstractSpinBox::StepDownEnabled), down);
    }

    // refresh() copies the field into the widget; the first typed letter puts the dataset into
    // Edit and writes the whole text "firstX".
    void typingStartsEditAndCancelRestores() {
        Tasks t(data());
        QLineEdit edit;
        FieldLink link(t.ds, QStringLiteral("Title"), &edit);
        link.refresh();
        QCOMPARE(edit.text(), QStringLiteral("first"));
        QCOMPARE(t.ds.state(), DatasetState::Browse);
        QTest::keyClicks(&edit, QStringLiteral("X"));
        QCOMPARE(t.ds.state(), DatasetState::Edit);
        QCOMPARE(t.ds.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("firstX"));
        // cancel() puts the record back but not the widget; the following refresh() is what shows
        // "first" again.
        t.ds.cancel();
        link.refresh();
        QCOMPARE(edit.text(), QStringLiteral("first"));
    }

    void overlongTextIsCutWithAMessage() {
        Tasks t(data());
        QLineEdit edit;
        FieldLink link(t.ds, QStringLiteral("Title"), &edit);
        QStringList messages;
        QObject::connect(&link, &FieldLink::writeFailed, [&](const QString& m) { messages << m; });
        link.refresh();
        // Selecting all makes the paste replace "first" instead of adding to it.
        edit.selectAll();
        // 100 characters, 20 more than the 80 the message gives as Title's limit.
        QApplication::clipboard()->setText(QString(100, QLatin1Char('x')));
        QTest::keySequence(&edit, QKeySequence::Paste);
        // Both the widget and the field keep the first 80 characters, and one message is sent.
        QCOMPARE(edit.text(), QString(80, QLatin1Char('x')));
        QCOMPARE(t.ds.fieldByName(QStringLiteral("Title")).asString(), QString(80, QLatin1Char('x')));
        QCOMPARE(messages, QStringList{QStringLiteral("Title holds at most 80 characters; the rest was cut.")});
        // At the limit, one more typed letter is refused the same way.
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClicks(&edit, QStringLiteral("y"));
        QCOMPARE(edit.text(), QString(80, QLatin1Char('x')));
        // The refused letter sends a second message with the same text.
        QCOMPARE(messages.size(), 2);
    }

    void refusedEditRevertsWidget() {
        Tasks t(data());
        // A handler that aborts before every edit: typed text must not reach the field, and the
        // widget shows the stored text again.
        t.ds.events.beforeEdit = [](Dataset& d) { d.abort(); };
        QLineEdit edit;
        FieldLink link(t.ds, QStringLiteral("Title"), &edit);
        link.refresh();
        QTest::keyClicks(&edit, QStringLiteral("X"));
        QCOMPARE(t.ds.state(), DatasetState::Browse);
        QCOMPARE(edit.text(), QStringLiteral("first"));
        QCOMPARE(t.ds.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("first"));
    }

    // Working is not set by init(), so it is null here.
    void checkBoxNullUncheckedAndClickWritesOne() {
        Tasks t(data());
        QCheckBox box;
        // The box starts checked; refresh() must clear it because the field is null.
        box.setChecked(true); // so the refresh has something to undo
        FieldLink link(t.ds, QStringLiteral("Working"), &box);
        link.refresh();
        QVERIFY(t.ds.fieldByName(QStringLiteral("Working")).isNull());
        QVERIFY(!box.isChecked());
        QCOMPARE(t.ds.state(), DatasetState::Browse); // showing is not editing
        // Space toggles the focused check box; the click writes 1 as a qint64 and starts an edit.
        QTest::keyClick(&box, Qt::Key_Space);
        QCOMPARE(t.ds.state(), DatasetState::Edit);
        QCOMPARE(t.ds.fieldByName(QStringLiteral("Working")).value(), QVariant::fromValue(qint64(1)));
    }

    void lookupComboShowsKeyText_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("index");
        // Keys 3, 7 and 9 are at indexes 0, 1 and 2 of the list; a stored key missing from it
        // selects no item (-1).
        QTest::newRow("first key") << 3 << 0;
        QTest::newRow("middle key") << 7 << 1;
        QTest::newRow("unknown key") << 99 << -1;
    }
    void lookupComboShowsKeyText() {
        QFETCH(int, stored);
        QFETCH(int, index);
        // No refresh() here: setLookup() alone fills the combo box and selects the stored key, and
        // the dataset stays in Browse.
        Tasks t(data(), QStringLiteral("AssignedTo = %1").arg(stored));
        QComboBox combo;
        FieldLink link(t.ds, QStringLiteral("AssignedTo"), &combo);
        link.setLookup({3, 7, 9}, {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")});
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(t.ds.state(), DatasetState::Browse);
    }

    void lookupComboActivationWritesKey() {
        Tasks t(data());
        QComboBox combo;
        FieldLink link(t.ds, QStringLiteral("AssignedTo"), &combo);
        link.setLookup({3, 7, 9}, {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")});
        // init() stored 7, so the list opens on "Bob"; Down moves to "Cy", whose key 9 is written.
        QCOMPARE(combo.currentText(), QStringLiteral("Bob"));
        QTest::keyClick(&combo, Qt::Key_Down);
        QCOMPARE(combo.currentText(), QStringLiteral("Cy"));
        QCOMPARE(t.ds.state(), DatasetState::Edit);
        QCOMPARE(t.ds.fieldByName(QStringLiteral("AssignedTo")).asInteger(), 9);
    }

    void treeComboPickWritesKey_data() {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("edit allowed") << false;
        QTest::newRow("edit refused") << true;
    }
    void treeComboPickWritesKey() {
        QFETCH(bool, refuse);
        // Project 3 is "Home". When the edit is refused, the picker must go back to key 3 and its
        // text.
        Tasks t(data(), QStringLiteral("Project = 3"));
        if (refuse)
            t.ds.events.beforeEdit = [](Dataset& d) { d.abort(); };
        TreeComboBox combo;
        combo.setItems({{3, TreeComboBox::NoKey, QStringLiteral("Home")},
                        {5, 3, QStringLiteral("Garden")},
                        {7, TreeComboBox::NoKey, QStringLiteral("Work")}});
        FieldLink link(t.ds, QStringLiteral("Project"), &combo);
        link.refresh();
        QCOMPARE(combo.text(), QStringLiteral("Home"));
        QCOMPARE(t.ds.state(), DatasetState::Browse);

        // Keys reach the popup only once the window is active.
        combo.show();
        QVERIFY(QTest::qWaitForWindowActive(&combo));
        // F4 opens the popup on Home; Down moves to its child Garden (key 5) and Return picks it.
        QTest::keyClick(&combo, Qt::Key_F4);
        QTest::keyClick(combo.popupGrid(), Qt::Key_Down);
        QTest::keyClick(combo.popupGrid(), Qt::Key_Return);
        QCOMPARE(t.ds.state(), refuse ? DatasetState::Browse : DatasetState::Edit);
        QCOMPARE(t.ds.fieldByName(QStringLiteral("Project")).asInteger(), refuse ? 3 : 5);
        QCOMPARE(combo.key(), refuse ? 3 : 5);
        QCOMPARE(combo.text(), refuse ? QStringLiteral("Home") : QStringLiteral("Garden"));
    }

    void clearedDateWritesNull() {
        const QDate due(2024, 5, 17);
        // The stored date is written in SQL form by dateToSql, so refresh() must turn it back into
        // the same date.
        Tasks t(data(), QStringLiteral("Due = '%1'").arg(dateToSql(due)));
        DateEdit edit;
        FieldLink link(t.ds, QStringLiteral("Due"), &edit);
        link.refresh();
        QCOMPARE(edit.date(), due);
        QCOMPARE(t.ds.state(), DatasetState::Browse);
        // Delete clears the editor, which starts an edit and writes null; post() then stores the
        // null in the table.
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(t.ds.state(), DatasetState::Edit);
        QVERIFY(t.ds.fieldByName(QStringLiteral("Due")).isNull());
        t.ds.post();
        // The table has only one row, so the scalar reads that task.
        QVERIFY(t.db.scalar(QStringLiteral("SELECT Due IS NULL FROM Tasks")).toBool());
    }
};

QTEST_MAIN(TstDataControls)
#include "tst_datacontrols.moc"
