// "Send to Vorrel...": the text taken from the mail, the refusals, the dialog "Add To Vorrel"
// driven with keys and clicks, and the task and journal row it stores.
#include "AddinFixture.h"
#include "DialogDriver.h"
#include "ScriptedOutlook.h"

#include "uMailText.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace automation;
using namespace automation::outlook;
using controls::MsgKind;

// Runs the add-task command end to end: each case builds an AddinFixture, connects a scripted mail
// client, presses the send button on an inspector or explorer, drives or reads the dialog that
// opens, and then checks the message boxes and the Tasks and Activity rows left behind.
class TestAddTask : public QObject {
    Q_OBJECT

    // Every case runs at the same moment; each case's fixture starts from it.
    TestEnvironment m_moment;

  private slots:
    void initTestCase();
    void contentCharacters_data();
    void contentCharacters();
    void textSources_data();
    void textSources();
    void refusals_data();
    void refusals();
    void identifiesTheUser_data();
    void identifiesTheUser();
    void dialogControls();
    void escapeCancels_data();
    void escapeCancels();
    void storesACompletedDialog();
    void storesAnEmptyDialog();
    void storeErrorKeepsTheDialog();
    void databaseGoneWhileOpen_data();
    void databaseGoneWhileOpen();
    void closingTheOwnerClosesTheDialog();
};

namespace {
// Column order for rowsOf on Tasks; the expected rows below are these columns joined with '|', so
// "Budget for O'Brien (urgent)|3|4|..." reads Title, Status 3, Priority 4, and so on.
const QStringList kTaskColumns{"Title",   "Status",       "Priority",   "Description",
                               "Project", "AssignedTo",   "Due",        "EstComplDate",
                               "Working", "DateComplete", "RequestedBy"};
// Column order for the journal rows in Activity; ChangeDate is left out because it depends on the
// clock, and is checked only for being non-null.
const QStringList kJournalColumns{"ID", "User", "ChangeType", "Changes", "Comment"};

// Finds a dialog control by object name. When no control has that name it warns with the name and
// returns null, so the log shows which control was looked for.
template <class W> W* child(QWidget* dialog, const char* name) {
    W* w = dialog->findChild<W*>(QLatin1String(name));
    if (!w)
        qWarning("no %s", name);
    return w;
}

// Clicks the middle of the widget, so the press lands on the widget itself and not on a border.
void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The named control the focus is in (a date editor's inner editor counts as the editor).
QString focusedControl(QWidget* dialog) {
    // The object names of the dialog's controls; any other focused widget is walked up past until
    // a named ancestor is found.
    static const QStringList names{"Subject",    "Priority", "Status",      "Due", "EstComplDate",
                                   "AssignedTo", "Project",  "OriginalTxt", "Ok",  "CloseBtn"};
    // Starts at the focused widget and climbs parents up to the dialog. A date control's inner
    // QDateEdit therefore reports as "Due" or "EstComplDate". Focus outside the dialog, or in no
    // named control, gives an empty string.
    for (QWidget* w = QApplication::focusWidget(); w && w != dialog; w = w->parentWidget())
        if (names.contains(w->objectName()))
            return w->objectName();
    return {};
}

// Opens the dialog from an inspector holding a mail and runs action in it; returns whether the
// dialog showed.
bool withDialog(ScriptedOutlook& outlook, const QString& subject, const QString& body,
                const std::function<void(QWidget*)>& action) {
    // The inspector holds a mail with the given subject and body, and the send button is taken
    // from it.
    const auto i = outlook.openInspector(makeMailItem(subject, body));
    // The driver is set up before the click that opens the dialog and gets the dialog widget. A
    // failing QVERIFY here leaves only this lambda, so the action is skipped and the outer test
    // still sees the failure.
    DialogDriver driver([&](QWidget* d) {
        QVERIFY(QTest::qWaitForWindowActive(d));
        action(d);
    });
    // Pressing send opens the dialog, or refuses with a message box, in which case the action
    // never runs.
    ScriptedOutlook::sendButton(*i)->click();
    // False when no dialog appeared, which the refusal cases check for.
    return driver.ran();
}
} // namespace

void TestAddTask::initTestCase() {
    // Pins the shared clock to 10 March 2026, 09:00, which is why stepping an empty date up in
    // storesACompletedDialog gives 2026-03-10.
    m_moment.pinClock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
}

// Which characters make text count as content for HasContent: digits, blanks, comma, hyphen,
// period, colon, backspace, CR, LF and no-break space do not. A letter, tab, slash, plus sign or
// euro sign does.
void TestAddTask::contentCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("content");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("digits") << QStringLiteral("0123456789") << false;
    QTest::newRow("marks and blanks") << QStringLiteral(" ,-.:") << false;
    QTest::newRow("backspace and line breaks") << QStringLiteral("\b\r\n") << false;
    QTest::newRow("no-break space") << QStringLiteral("\u00a0") << false;
    // A meeting line such as "12.03.2026, 10:00 - 11:30\r\n" is built only from non-content
    // characters, so it counts as empty.
    QTest::newRow("date and time") << QStringLiteral("12.03.2026, 10:00 - 11:30\r\n") << false;
    // One letter anywhere is enough, so "12:00 a" counts as content.
    QTest::newRow("a letter") << QStringLiteral("12:00 a") << true;
    QTest::newRow("tab") << QStringLiteral("\t") << true;
    QTest::newRow("slash") << QStringLiteral("12/03") << true;
    QTest::newRow("plus") << QStringLiteral("+49") << true;
    QTest::newRow("euro") << QStringLiteral("5 \u20ac") << true;
}

void TestAddTask::contentCharacters() {
    QFETCH(QString, text);
    QFETCH(bool, content);
    QCOMPARE(HasContent(text), content);
}

// Where the dialog's Description text comes from, and which subject it shows. The source column
// picks the setup in textSources.
void TestAddTask::textSources_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::newRow("HTML editor, selection") << "html"
                                            << "Budget"
                                            << "Call Bob about it";
    // The HTML selection "12.03.2026 10:00" has no content by the rules above, so the whole HTML
    // text is used instead of the selection.
    QTest::newRow("HTML editor, selection of figures") << "html figures"
                                                       << "Budget"
                                                       << "The whole HTML text";
    // With the HTML editor refused, the item's own body is used.
    QTest::newRow("HTML editor refused, item") << "html refused"
                                               << "Budget"
                                               << "The body";
    QTest::newRow("word editor, item body") << "word"
                                            << "Budget"
                                            << "The body";
    // A Word-editor item with an empty body falls back to the document text.
    QTest::newRow("word editor, item without body") << "word no body"
                                                    << "Budget"
                                                    << "The document text";
    QTest::newRow("plain item") << "plain"
                                << "Budget"
                                << "The body";
    // With three mails selected in an explorer, only the first mail's subject and body are shown.
    QTest::newRow("explorer, three selected") << "explorer"
                                              << "First"
                                              << "First body";
}

void TestAddTask::textSources() {
    QFETCH(QString, source);
    QFETCH(QString, subject);
    QFETCH(QString, text);
    AddinFixture f;
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    std::shared_ptr<CommandBarControl> button;
    // The explorer case selects three mails. Every other case opens one inspector on a mail whose
    // subject is "Budget".
    if (source == QLatin1String("explorer")) {
        const auto e = outlook.openExplorer();
        e->select({makeMailItem(QStringLiteral("First"), QStringLiteral("First body")),
                   makeMailItem(QStringLiteral("Second"), QStringLiteral("Second body")),
                   makeMailItem(QStringLiteral("Third"), QStringLiteral("Third body"))});
        button = ScriptedOutlook::sendButton(*e);
    } else {
        // Only the "word no body" case leaves the mail body empty, which forces the fallback to
        // the document text.
        const bool noBody = source == QLatin1String("word no body");
        const auto i = outlook.openInspector(
            makeMailItem(QStringLiteral("Budget"), noBody ? QString() : QStringLiteral("The body")));
        // Both "html" cases install an HTML editor. In "html figures" the selection holds only a
        // date and time, in the others a sentence; the whole text is the same in all of them.
        if (source.startsWith(QLatin1String("html")))
            i->setHtmlEditor(makeHtmlDocument(source == QLatin1String("html figures")
                                                  ? QStringLiteral("12.03.2026 10:00")
                                                  : QStringLiteral("Call Bob about it"),
                                              QStringLiteral("The whole HTML text")));
        // Refusing the HTMLEditor property makes reading it fail, on top of the HTML editor set
        // above.
        if (source == QLatin1String("html refused"))
            i->refuse(QStringLiteral("HTMLEditor"), QStringLiteral("The editor is not available."));
        if (source.startsWith(QLatin1String("word")))
            i->setWordEditor(makeWordDocument(QStringLiteral("The document text")));
        button = ScriptedOutlook::sendButton(*i);
    }
    QString shownSubject, shownText;
    // The subject and text are read before Escape closes the dialog; nothing is stored, so only
    // what was shown is compared.
    DialogDriver driver([&](QWidget* d) {
        shownSubject = child<QLineEdit>(d, "Subject")->text();
        shownText = child<QPlainTextEdit>(d, "OriginalTxt")->toPlainText();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(button->click());
    QCOMPARE(shownSubject, subject);
    QCOMPARE(shownText, text);
}

// Each situation must end in exactly one error box starting with the message, with no dialog
// shown. The messages are compared as prefixes.
void TestAddTask::refusals_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("explorer, nothing selected") << "nothing selected"
                                                << "No e-mail is selected";
    // The body "10:00 - 10:30" has no content, and the message ends with that body.
    QTest::newRow("item without content") << "no content"
                                          << "Nothing to send...10:00 - 10:30";
    QTest::newRow("property refused") << "refused"
                                      << "The property cannot be read.";
    QTest::newRow("library path not found") << "no module"
                                            << "Path of module not found";
    // The fixture logs in as carol, but the database set up by the fixture is expected not to hold
    // her, so she is refused.
    QTest::newRow("login without a user") << "unknown login"
                                          << "carol has not been established as a Vorrel user.";
    // Only the start is compared, because the rest of this message follows the file's path.
    QTest::newRow("no database") << "no database"
                                 << "The database file ";
}

void TestAddTask::refusals() {
    QFETCH(QString, situation);
    QFETCH(QString, message);
    // Only the "unknown login" case logs in as carol; every other case logs in as alice.
    AddinFixture f(situation == QLatin1String("unknown login") ? QStringLiteral("carol")
                                                               : QStringLiteral("alice"));
    if (situation == QLatin1String("no module"))
        f.setLibraryFile(QString());
    // The database file is deleted before the command runs; the Tasks count at the end is skipped
    // for this case because there is no table to count.
    if (situation == QLatin1String("no database"))
        QVERIFY(QFile::remove(f.databaseFile()));
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    std::shared_ptr<CommandBarControl> button;
    if (situation == QLatin1String("nothing selected")) {
        const auto e = outlook.openExplorer();
        button = ScriptedOutlook::sendButton(*e);
        // The selection went without the client saying so, and the button is still enabled.
        button->put(QStringLiteral("Enabled"), true);
    } else {
        // Only the "no content" mail gets a body without content; the others get "Body", so their
        // refusal comes from somewhere else.
        const auto item = makeMailItem(QStringLiteral("Budget"), situation == QLatin1String("no content")
                                                                     ? QStringLiteral("10:00 - 10:30")
                                                                     : QStringLiteral("Body"));
        if (situation == QLatin1String("refused"))
            item->refuse(QStringLiteral("Subject"), QStringLiteral("The property cannot be read."));
        button = ScriptedOutlook::sendButton(*outlook.openInspector(item));
    }
    // Escape only matters if a dialog opens wrongly; then it closes it so the test can go on to
    // fail on ran().
    DialogDriver driver([&](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    QVERIFY(button->click());
    QVERIFY(!driver.ran());
    const auto boxes = f.takeBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.startsWith(message), qPrintable(boxes.first().text));
    QCOMPARE(boxes.first().caption, QStringLiteral("Error"));
    QCOMPARE(int(boxes.first().kind), int(MsgKind::Error));
    if (situation != QLatin1String("no database"))
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 0);
}

// The login must match Username exactly: a different case, including for letters beyond a to z, or
// a trailing blank, gives "not established". Enabled must be exactly 1; 0, NULL or 2 give "not
// enabled".
void TestAddTask::identifiesTheUser_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QVariant>("enabled");
    QTest::addColumn<QString>("refusal"); // empty: the dialog opens
    const QString unknown = QStringLiteral(" has not been established as a Vorrel user.");
    const QString disabled =
        QStringLiteral(" is not enabled in the Vorrel database.  Please contact your Vorrel administrator.");
    QTest::newRow("equal") << "carol"
                           << "carol" << QVariant(1) << QString();
    QTest::newRow("letters in other case") << "CAROL"
                                           << "carol" << QVariant(1) << "CAROL" + unknown;
    QTest::newRow("stored in other case") << "carol.smith"
                                          << "Carol.Smith" << QVariant(1) << "carol.smith" + unknown;
    QTest::newRow("letters beyond a to z")
        << QStringLiteral("éva") << QStringLiteral("Éva") << QVariant(1) << QStringLiteral("éva") + unknown;
    QTest::newRow("trailing blank") << "carol"
                                    << "carol " << QVariant(1) << "carol" + unknown;
    QTest::newRow("disabled") << "carol"
                              << "carol" << QVariant(0) << "User carol" + disabled;
    QTest::newRow("enabled not set") << "carol"
                                     << "carol" << QVariant() << "User carol" + disabled;
    QTest::newRow("enabled with another number") << "carol"
                                                 << "carol" << QVariant(2) << "User carol" + disabled;
}

// Adds user 3 with the row's Username and Enabled, logs in with the row's login, and then either
// stores a task as that user or expects one refusal and no rows.
void TestAddTask::identifiesTheUser() {
    QFETCH(QString, login);
    QFETCH(QString, userName);
    QFETCH(QVariant, enabled);
    QFETCH(QString, refusal);
    AddinFixture f(login);
    // The Enabled value is bound from a QVariant, so an invalid QVariant stores NULL in the
    // "enabled not set" row.
    execOn(
        f,
        QStringLiteral("INSERT INTO Users (ID, Username, DisplayName, Enabled) VALUES (3, ?, 'Carol C.', ?)"),
        {userName, enabled});
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    QString assigned;
    const bool opened =
        withDialog(outlook, QStringLiteral("Budget"), QStringLiteral("Body"), [&](QWidget* d) {
            assigned = child<QComboBox>(d, "AssignedTo")->currentText();
            click(child<QPushButton>(d, "Ok"));
        });
    const auto boxes = f.takeBoxes();
    if (refusal.isEmpty()) {
        QVERIFY(opened);
        QVERIFY(boxes.isEmpty());
        // When the user is found, the Assigned To combo starts on that user's display name, and
        // the journal row records user ID 3.
        QCOMPARE(assigned, QStringLiteral("Carol C."));
        QCOMPARE(rowsOf(f, QStringLiteral("Activity"), {QStringLiteral("User")}),
                 QStringList{QStringLiteral("3")});
        return;
    }
    // A refused user gets no dialog, one error box with the whole text, and neither a task nor a
    // journal row.
    QVERIFY(!opened);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, refusal);
    QCOMPARE(int(boxes.first().kind), int(MsgKind::Error));
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 0);
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Activity")).toInt(), 0);
}

// Checks the dialog's title, its fixed size, the default values, the tab order and the label for
// each control, and then closes it with Cancel.
void TestAddTask::dialogControls() {
    AddinFixture f;
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    QVERIFY(withDialog(outlook, QStringLiteral("Budget"), QStringLiteral("Body"), [&](QWidget* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Add To Vorrel"));
        QCOMPARE(d->size(), QSize(404, 341));
        QCOMPARE(focusedControl(d), QStringLiteral("Subject"));
        // Defaults: priority 5, status "Incomplete" out of three fixed entries, both dates empty,
        // assigned to the logged-in Alice A., who is listed before Bob B., and no project.
        QCOMPARE(child<QSpinBox>(d, "Priority")->value(), 5);
        QCOMPARE(child<QComboBox>(d, "Status")->currentText(), QStringLiteral("Incomplete"));
        QCOMPARE(child<QComboBox>(d, "Status")->count(), 3);
        QVERIFY(!child<QComboBox>(d, "Status")->isEditable());
        QCOMPARE(child<QWidget>(d, "Due")->findChild<QDateEdit*>()->text(), QStringLiteral("(empty)"));
        QCOMPARE(child<QWidget>(d, "EstComplDate")->findChild<QDateEdit*>()->text(),
                 QStringLiteral("(empty)"));
        auto* assigned = child<QComboBox>(d, "AssignedTo");
        QCOMPARE(assigned->currentText(), QStringLiteral("Alice A."));
        QCOMPARE(assigned->count(), 2);
        QCOMPARE(assigned->itemText(1), QStringLiteral("Bob B."));
        QVERIFY(!assigned->isEditable());
        QCOMPARE(child<QComboBox>(d, "Project")->currentText(), QStringLiteral("(none)"));
        // Ok is the default button, so Return in a single-line control accepts the dialog.
        QVERIFY(child<QPushButton>(d, "Ok")->isDefault());
        QCOMPARE(child<QPushButton>(d, "CloseBtn")->text(), QStringLiteral("Cancel"));

        // The controls in the order Tab reaches them; Tab also walks through a date's parts.
        QStringList order{focusedControl(d)};
        // Stops after 20 Tab presses if CloseBtn is never reached, so a broken tab order fails the
        // compare instead of looping. A name is added only when focus changes control, so the
        // several stops inside one date editor count once.
        for (int n = 0; n < 20 && order.last() != QLatin1String("CloseBtn"); ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (focusedControl(d) != order.last())
                order << focusedControl(d);
        }
        QCOMPARE(order, (QStringList{"Subject", "Priority", "Status", "Due", "EstComplDate", "AssignedTo",
                                     "Project", "OriginalTxt", "Ok", "CloseBtn"}));
        // Each control's accessible name must equal its caption, and some QLabel with that text
        // must name the control as its buddy.
        const QMap<QString, QString> captions{{"Subject", "Title"},
                                              {"Priority", "Priority"},
                                              {"Status", "Status"},
                                              {"Due", "Due"},
                                              {"EstComplDate", "Est. Compl. Date"},
                                              {"AssignedTo", "Assigned To"},
                                              {"Project", "Project"},
                                              {"OriginalTxt", "Description"}};
        for (auto it = captions.begin(); it != captions.end(); ++it) {
            QWidget* control = child<QWidget>(d, qPrintable(it.key()));
            QCOMPARE(control->accessibleName(), it.value());
            bool labelled = false;
            // The loop goes on over all labels, so any one label with this control as buddy and
            // the right text is enough.
            for (QLabel* l : d->findChildren<QLabel*>())
                labelled = labelled || (l->buddy() == control && l->text() == it.value());
            QVERIFY2(labelled, qPrintable(it.key()));
        }
        QCOMPARE(child<QWidget>(d, "Ok")->accessibleName(), QStringLiteral("Ok"));
        QCOMPARE(child<QWidget>(d, "CloseBtn")->accessibleName(), QStringLiteral("Cancel"));
        click(child<QPushButton>(d, "CloseBtn"));
    }));
}

// Every way of closing the dialog without Ok must reject it and store nothing. Escape is pressed
// from several controls, including the date editor and the multi-line description.
void TestAddTask::escapeCancels_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("title") << "Subject";
    QTest::newRow("priority") << "Priority";
    QTest::newRow("status") << "Status";
    QTest::newRow("due date") << "Due";
    QTest::newRow("description") << "OriginalTxt";
    QTest::newRow("Cancel button") << "CloseBtn";
    QTest::newRow("close box") << "close";
}

void TestAddTask::escapeCancels() {
    QFETCH(QString, where);
    AddinFixture f;
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    bool closed = false;
    QVERIFY(withDialog(outlook, QStringLiteral("Budget"), QStringLiteral("Body"), [&](QWidget* d) {
        auto* dialog = qobject_cast<QDialog*>(d);
        // closed is set only when finished() carries Rejected; an accepted dialog leaves it false
        // and fails the check below.
        connect(dialog, &QDialog::finished, [&](int result) { closed = result == QDialog::Rejected; });
        if (where == QLatin1String("close")) {
            // Closing the window directly stands for the title bar's close box.
            d->close();
        } else if (where == QLatin1String("CloseBtn")) {
            click(child<QPushButton>(d, "CloseBtn"));
        } else {
            QWidget* w = child<QWidget>(d, qPrintable(where));
            // Focus goes first to the named control so Escape is delivered to it and not to the
            // dialog's first control.
            w->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
    }));
    QVERIFY(closed);
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 0);
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Activity")).toInt(), 0);
}

// Fills every field with keys alone and checks the task row and journal row stored for it,
// including the quote marks in the title and body.
void TestAddTask::storesACompletedDialog() {
    AddinFixture f;
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    QVERIFY(withDialog(outlook, QStringLiteral("Budget for O'Brien"),
                       QStringLiteral("Please review the 'Q1' numbers.\r\nAttached."), [&](QWidget* d) {
                           // Sends a key to whichever widget has focus, since Tab moves focus
                           // between presses.
                           auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
                               QTest::keyClick(QApplication::focusWidget(), k, m);
                           };
                           // Tab walks through a date's parts before it leaves the editor.
                           auto leaveDate = [&](const char* name) {
                               // At most four Tab presses, enough to pass a date's parts; it stops
                               // as soon as focus leaves the named editor.
                               for (int n = 0; n < 4 && focusedControl(d) == QLatin1String(name); ++n)
                                   key(Qt::Key_Tab);
                           };
                           // Focus starts in the title, so End followed by typing appends "
                           // (urgent)" to "Budget for O'Brien".
                           key(Qt::Key_End);
                           QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" (urgent)"));
                           key(Qt::Key_Tab); // Priority: the up arrow lowers the number
                           // Priority 5 becomes 4, as stored in the Priority column.
                           key(Qt::Key_Up);
                           key(Qt::Key_Tab); // Status
                           // Two steps down from "Incomplete" reach the third status, "On Hold",
                           // stored as 3.
                           key(Qt::Key_Down);
                           key(Qt::Key_Down);
                           key(Qt::Key_Tab); // Due: stepping from no date starts at today
                           // The first step from an empty date gives today, 2026-03-10, from the
                           // pinned clock; the same happens for the estimated date below.
                           key(Qt::Key_Up);
                           leaveDate("Due");
                           QCOMPARE(focusedControl(d), QStringLiteral("EstComplDate"));
                           key(Qt::Key_Up);
                           leaveDate("EstComplDate");
                           QCOMPARE(focusedControl(d), QStringLiteral("AssignedTo"));
                           // One step down from Alice A. selects Bob B., stored as AssignedTo 2.
                           key(Qt::Key_Down);
                           key(Qt::Key_Tab); // Project: the tree drops down; Beta lies below Alpha
                           // F4 opens the project list; two Down presses from "(none)" pass Alpha
                           // and land on Beta, which Return confirms and which is stored as
                           // Project 2.
                           key(Qt::Key_F4);
                           key(Qt::Key_Down);
                           key(Qt::Key_Down);
                           key(Qt::Key_Return);
                           QCOMPARE(child<QComboBox>(d, "Project")->currentText(), QStringLiteral("Beta"));
                           click(child<QPushButton>(d, "Ok"));
                       }));
    // The journal shows dates in the system locale's short format, so the expected text is built
    // the same way and not hard-coded.
    const QString today = QLocale::system().toString(QDate(2026, 3, 10), QLocale::ShortFormat);
    // The task row keeps quote marks and stores the body's CR LF as LF. Working and DateComplete
    // stay NULL, and RequestedBy is -1.
    QCOMPARE(rowsOf(f, QStringLiteral("Tasks"), kTaskColumns),
             QStringList{QStringLiteral(
                 "Budget for O'Brien (urgent)|3|4|Please review the 'Q1' numbers.\nAttached.|2|2|"
                 "2026-03-10|2026-03-10|<null>|<null>|-1")});
    // The journal row is ID 1 by user 1 with change type I. Each field is written as "Caption:
    // value" on its own line, quote marks are dropped ("OBrien", "Q1"), the description's line
    // break becomes a space, and the Comment is empty.
    QCOMPARE(rowsOf(f, QStringLiteral("Activity"), kJournalColumns),
             QStringList{QStringLiteral(
                             "1|1|I|Title: Budget for OBrien (urgent)\r\nPriority: 4\r\nStatus: On Hold\r\n"
                             "Due: %1\r\nEst. Compl. Date: %1\r\nAssigned To: Bob B.\r\nProject: Beta\r\n"
                             "Description: Please review the Q1 numbers. Attached.|")
                             .arg(today)});
    QVERIFY(!scalarOn(f, QStringLiteral("SELECT ChangeDate FROM Activity")).isNull());
}

// Stores a dialog left at its defaults with no title and a description cleared by select-all and
// Delete.
void TestAddTask::storesAnEmptyDialog() {
    AddinFixture f;
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    QVERIFY(withDialog(outlook, QString(), QStringLiteral("Note"), [&](QWidget* d) {
        QPlainTextEdit* text = child<QPlainTextEdit>(d, "OriginalTxt");
        text->setFocus(Qt::TabFocusReason);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Delete);
        click(child<QPushButton>(d, "Ok"));
    }));
    // Empty text fields are stored as empty strings. Status 1 and Priority 5 are the defaults, no
    // project is -1, and each empty date is stored as the date shown in the expected row.
    QCOMPARE(rowsOf(f, QStringLiteral("Tasks"), kTaskColumns),
             QStringList{QStringLiteral("|1|5||-1|1|1899-12-30|1899-12-30|<null>|<null>|-1")});
    // The journal lists only fields that have a value: title, dates, project and description are
    // left out. Here the last line keeps its CR LF.
    QCOMPARE(
        rowsOf(f, QStringLiteral("Activity"), kJournalColumns),
        QStringList{QStringLiteral("1|1|I|Priority: 5\r\nStatus: Incomplete\r\nAssigned To: Alice A.\r\n|")});
}

// A trigger refuses every insert into Activity, so the task cannot be stored together with its
// journal row.
void TestAddTask::storeErrorKeepsTheDialog() {
    AddinFixture f;
    execOn(f, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Activity BEGIN SELECT RAISE(ABORT, "
                             "'journal refused'); END"));
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    bool stillOpen = false;
    QVERIFY(withDialog(outlook, QStringLiteral("Budget"), QStringLiteral("Body"), [&](QWidget* d) {
        // The error box carries the database's own message, and the dialog stays open with the
        // user's input so it can be retried or cancelled.
        click(child<QPushButton>(d, "Ok"));
        const auto boxes = f.takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, QStringLiteral("journal refused"));
        stillOpen = d->isVisible();
        QCOMPARE(child<QLineEdit>(d, "Subject")->text(), QStringLiteral("Budget"));
        click(child<QPushButton>(d, "CloseBtn"));
    }));
    QVERIFY(stillOpen);
    // Neither the task nor its journal row: never one without the other.
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 0);
}

// The database is taken away while the dialog is open, either by removing its folder or by
// overwriting its file. Each row gives the exact error text expected from the database library.
void TestAddTask::databaseGoneWhileOpen_data() {
    QTest::addColumn<bool>("overwritten"); // else the whole shared folder is removed
    QTest::addColumn<QString>("message");
    QTest::newRow("folder removed") << false << "attempt to write a readonly database";
    QTest::newRow("file overwritten") << true << "file is not a database";
}

// The failed Ok must keep the dialog open with one error box. After the database is built again, a
// second mail must be stored normally, so the add-in goes on working after the failure.
void TestAddTask::databaseGoneWhileOpen() {
    QFETCH(bool, overwritten);
    QFETCH(QString, message);
    AddinFixture f;
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    QList<controls::Dialogs::Shown> boxes;
    bool stillOpen = false;
    QVERIFY(withDialog(outlook, QStringLiteral("Budget"), QStringLiteral("Body"), [&](QWidget* d) {
        // The shared folder goes away, or its file is replaced, under the open dialog.
        if (overwritten) {
            QFile db(f.databaseFile());
            QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // About fifteen thousand bytes of text replace the file, so it no longer opens as a
            // database.
            QVERIFY(db.write(QByteArray("not a database\n").repeated(1000)) > 0);
        } else {
            QVERIFY(QDir(f.dataFolder()).removeRecursively());
        }
        click(child<QPushButton>(d, "Ok"));
        // The boxes are taken inside the callback, while the dialog is still open, and checked
        // after it closes.
        boxes = f.takeBoxes();
        stillOpen = d->isVisible();
        QCOMPARE(child<QLineEdit>(d, "Subject")->text(), QStringLiteral("Budget"));
        click(child<QPushButton>(d, "CloseBtn"));
    }));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(int(boxes.first().kind), int(MsgKind::Error));
    QCOMPARE(boxes.first().text, message);
    QVERIFY(stillOpen);
    // The add-in lives on: the next mail gets its dialog once the database is back.
    QVERIFY(QDir(f.dataFolder()).removeRecursively());
    QVERIFY(QDir().mkpath(f.dataFolder()));
    createDatabaseWith(f, {UserRow{QStringLiteral("alice")}});
    QVERIFY(withDialog(outlook, QStringLiteral("Again"), QStringLiteral("Body"),
                       [&](QWidget* d) { click(child<QPushButton>(d, "Ok")); }));
    // Only the new mail's task exists, because the rebuilt database started without tasks.
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT Title FROM Tasks")).toString(), QStringLiteral("Again"));
}

// The dialog must be owned by the inspector's window, and closing that window must close the
// dialog without storing anything.
void TestAddTask::closingTheOwnerClosesTheDialog() {
    AddinFixture f;
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    const auto i =
        outlook.openInspector(makeMailItem(QStringLiteral("Budget"), QStringLiteral("Body")), false, true);
    QWidget* window = outlook.windowOf(*i);
    QVERIFY(window);
    QPointer<QWidget> dialog;
    DialogDriver driver([&](QWidget* d) {
        dialog = d;
        // The dialog's window is transient for the inspector's window, which is what ties its
        // lifetime to that window.
        QCOMPARE(d->windowHandle()->transientParent(), window->windowHandle());
        window->close();
    });
    QVERIFY(ScriptedOutlook::sendButton(*i)->click());
    QVERIFY(driver.ran());
    // The QPointer becomes null once the dialog widget is deleted, which shows the dialog went
    // away and was not just hidden.
    QVERIFY(dialog.isNull());
    // No inspector objects remain after the window closes.
    QCOMPARE(outlook.inspectorObjects(), 0);
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 0);
}

// Builds a QApplication and runs every private slot, each _data slot supplying rows to the slot of
// the same name.
QTEST_MAIN(TestAddTask)
#include "tst_addtask.moc"
