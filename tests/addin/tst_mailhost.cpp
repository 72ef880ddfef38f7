// vorrel-mail: real messages read with GMime, and the real add-in library loaded through the
// registry stand-in, storing a task from each.
#include "DialogDriver.h"
#include "MailHost.h"
#include "MailHostFixture.h"
#include "MailMessage.h"

#include "support/TestFolder.h"

#include "automation/InprocServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

// Covers four things: ParseMailMessage on its own, full RunMailHost runs that store a task through
// the loaded library, SendMail refusals shown in exactly one message box, and the built
// vorrel-mail program's handling of bad arguments.
class TestMailHost : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void notAMessage();
    void longTextIsCut();
    void storesATaskFromEachMessage_data();
    void storesATaskFromEachMessage();
    void refusalsAreShownInAWindow_data();
    void refusalsAreShownInAWindow();
    void commandLineErrors_data();
    void commandLineErrors();

  private:
    // Filled once by initTestCase and read by path in the storing rows; it is removed when the
    // test object is destroyed.
    QTemporaryDir m_generated; // mails too large to keep as files of the project
};

namespace {
// Returns the bytes of a named test message through storedMessage. It serves both the parse rows
// and piped input.
QByteArray message(const char* file) {
    return storedMessage(file);
}

// These expected bodies are shared by the parsing rows and the storing rows, so both paths must
// yield the same text for one file.
const char* const kPlainBody =
    "Please check the figures for K\u00f6ln before Friday.\nThe 'Q1' sheet is attached.\n\nBob";
const char* const kAlternativeSubject = "Gr\u00fc\u00dfe aus K\u00f6ln \u2013 Neuer Termin";
const char* const kAlternativeBody = "N\u00e4chster Termin: 12. M\u00e4rz.\nBitte best\u00e4tigen.";
const char* const kHtmlBody = "Order 4711 has shipped.\nTrack it & smile.";

// Builds a single-part UTF-8 HTML mail whose body ends with a line end. The subject goes in as raw
// bytes, unencoded.
QByteArray htmlMail(const QByteArray& subject, const QString& html) {
    return "Subject: " + subject + "\nMIME-Version: 1.0\nContent-Type: text/html; charset=UTF-8\n\n" +
           html.toUtf8() + "\n";
}

// Markup that made the reader of an earlier version take most of a minute and a gigabyte: a
// table whose first cell spans 3,000 columns (57 KB), and 40,000 nested divs (200 KB).
struct HostileMail {
    // The complete mail as written to disk.
    QByteArray raw;
    // The task description the mail must produce.
    QString description;
};

// The table has 1,400 closed rows under a first cell spanning 3,000 columns. The expected text is
// "wide", then each row's two cells on their own lines.
HostileMail wideCellMail() {
    QString html = QStringLiteral("<table><tr><td colspan=3000>wide</td></tr>");
    QString text = QStringLiteral("wide");
    for (int i = 0; i < 1400; ++i) {
        html += QStringLiteral("<tr><td>cell %1</td><td>value %1</td></tr>").arg(i);
        text += QStringLiteral("\ncell %1\nvalue %1").arg(i);
    }
    return {htmlMail("Wide table", html + QStringLiteral("</table>")), text};
}

// 40,000 unclosed divs with a label every 1,000 give 40 label lines, ending in "bottom" with no
// line end after it.
HostileMail nestedDivMail() {
    QString html, text;
    for (int i = 0; i < 40000; ++i) {
        html += QStringLiteral("<div>");
        if (i % 1000 == 0) {
            html += QStringLiteral("level %1").arg(i);
            text += QStringLiteral("level %1\n").arg(i);
        }
    }
    return {htmlMail("Deep", html + QStringLiteral("bottom")), text + QStringLiteral("bottom")};
}
} // namespace

// Writes both generated mails before any test runs, and a write shorter than the data fails the
// check. The generators return the same output on each call, so the descriptions rebuilt in
// storesATaskFromEachMessage_data match these files.
void TestMailHost::initTestCase() {
    QVERIFY(m_generated.isValid());
    for (auto [name, mail] :
         {std::pair{"wide.eml", wideCellMail()}, std::pair{"deep.eml", nestedDivMail()}}) {
        QFile f(m_generated.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(mail.raw), mail.raw.size());
    }
}

void TestMailHost::parse_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain, Latin-1 quoted-printable") << message("plain.eml") << "Budget review" << kPlainBody;
    QTest::newRow("alternative, encoded subject")
        << message("alternative.eml") << kAlternativeSubject << kAlternativeBody;
    QTest::newRow("HTML only") << message("html.eml") << "Your order" << kHtmlBody;
    // The text/plain part marked as an attachment is skipped. Inside the alternative part, plain
    // text wins over HTML even though the HTML comes first.
    QTest::newRow("attachment before the body")
        << QByteArray("Subject: Report\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
                      "--m\nContent-Type: text/plain\nContent-Disposition: attachment; "
                      "filename=notes.txt\n\nnot this\n"
                      "--m\nContent-Type: multipart/alternative; boundary=a\n\n"
                      "--a\nContent-Type: text/html\n\n<p>html</p>\n--a\nContent-Type: text/plain\n\nthe "
                      "body\n--a--\n"
                      "--m--\n")
        << "Report"
        << "the body";
    // Forwarded messages are read where they stand in the mail; one attached as a file only
    // when the mail says nothing itself.
    QTest::newRow("forwarded message only")
        << QByteArray("Subject: Fwd\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
                      "--m\nContent-Type: message/rfc822\n\nSubject: inner\n\ninner body\n--m--\n")
        << "Fwd"
        << "inner body";
    // The whole mail is one forwarded message. The outer subject stays, and the inner HTML body
    // goes through the HTML conversion, with each paragraph on its own line.
    QTest::newRow("forwarded message as the whole mail, in HTML")
        << QByteArray("Subject: Fw\nMIME-Version: 1.0\nContent-Type: message/rfc822\n\n"
                      "Subject: inner\nContent-Type: text/html\n\n<p>inner</p><p>html</p>\n")
        << "Fw"
        << "inner\nhtml";
    // The mail's own text wins over an attached mail, even when the attachment comes first.
    QTest::newRow("own words before the forwarded message")
        << QByteArray("Subject: Fwd\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
                      "--m\nContent-Type: message/rfc822\nContent-Disposition: attachment; filename=a.eml\n\n"
                      "Subject: inner\n\nnot this\n"
                      "--m\nContent-Type: text/plain\n\nsee the attached mail\n--m--\n")
        << "Fwd"
        << "see the attached mail";
    // The mail has no text of its own. The plain-text part marked as an attachment is still
    // skipped, and the attached mail's plain part supplies the body.
    QTest::newRow("nothing but an attached mail")
        << QByteArray("Subject: Fwd\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=m\n\n"
                      "--m\nContent-Type: text/plain; name=notes.txt\nContent-Disposition: attachment\n\n"
                      "not this\n"
                      "--m\nContent-Type: message/rfc822\nContent-Disposition: attachment; filename=a.eml\n\n"
                      "Subject: inner\nContent-Type: multipart/alternative; boundary=a\n\n"
                      "--a\nContent-Type: text/plain\n\nthe attached mail's text\n--a--\n--m--\n")
        << "Fwd"
        << "the attached mail's text";
    // In MIME the parts of a digest default to message/rfc822, so each part with an empty header
    // block is a mail. Only the first entry's body is taken.
    QTest::newRow("digest")
        << QByteArray("Subject: Digest\nMIME-Version: 1.0\nContent-Type: multipart/digest; boundary=d\n\n"
                      "--d\n\nSubject: first\n\nfirst entry\n--d\n\nSubject: second\n\nsecond entry\n"
                      "--d--\n")
        << "Digest"
        << "first entry";
    // A type without its two halves is plain text, keeping the character set it names.
    QTest::newRow("type \"text\" alone")
        << QByteArray("Subject: T\nMIME-Version: 1.0\nContent-Type: text\n\nbody of text type\n") << "T"
        << "body of text type";
    QTest::newRow("type \"text\" with a character set")
        << QByteArray("Subject: T\nMIME-Version: 1.0\nContent-Type: text; charset=iso-8859-1\n\nK\xf6ln\n")
        << "T"
        << "K\u00f6ln";
    // A Content-Type that cannot be parsed falls back to plain text.
    QTest::newRow("unreadable type")
        << QByteArray("Subject: T\nMIME-Version: 1.0\nContent-Type: ;;;\n\nstill text\n") << "T"
        << "still text";
    // A message still parses when no part is text; its body is then empty.
    QTest::newRow("a picture is no text")
        << QByteArray("Subject: P\nMIME-Version: 1.0\nContent-Type: image/png\n\nabc\n") << "P"
        << "";
    // CRLF line ends become "\n", and the final line end is dropped.
    QTest::newRow("no MIME headers") << QByteArray("Subject: Hi\r\n\r\nLine one\r\nLine two\r\n") << "Hi"
                                     << "Line one\nLine two";
    // The byte literal is split after "\xdf" because a hex escape would otherwise swallow the
    // following 'e'. The body is base64-decoded, converted from the named character set and then
    // turned from HTML into text.
    QTest::newRow("HTML in base64, Windows-1252")
        << "Subject: Price\nMIME-Version: 1.0\nContent-Type: text/html; charset=windows-1252\n"
           "Content-Transfer-Encoding: base64\n\n" +
               QByteArray("<p>Gr\xfc\xdf"
                          "e</p><p>\x80 5&nbsp;net</p>")
                   .toBase64() +
               "\n"
        << "Price"
        << "Gr\u00fc\u00dfe\n\u20ac 5 net";
    // Encoded words in Q form with different character sets are each decoded, and the plain word
    // between them keeps its blanks.
    QTest::newRow("encoded subject, Q form")
        << QByteArray("Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= und =?UTF-8?Q?K=C3=B6ln?=\n\nx\n")
        << "Gr\u00fc\u00dfe und K\u00f6ln"
        << "x";
}

void TestMailHost::parse() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QVERIFY(!raw.isEmpty());
    // A null result means no message could be read. Every raw mail in these rows must parse.
    const auto m = ParseMailMessage(raw);
    QVERIFY(m);
    QCOMPARE(m->subject, subject);
    QCOMPARE(m->body, body);
}

// Input that is only whitespace is refused, and the reason goes to the optional why argument.
void TestMailHost::notAMessage() {
    QString why;
    QVERIFY(!ParseMailMessage(QByteArray(" \n"), &why));
    QCOMPARE(why, QStringLiteral("the message is empty"));
}

// Bodies are cut at 16 MiB, which is 16,777,216 characters. From limit plus 1,000 'x', exactly
// limit of them are kept and the note is appended, so the size is limit plus the note's length.
void TestMailHost::longTextIsCut() {
    const qsizetype limit = 16 * 1024 * 1024;
    const auto m = ParseMailMessage("Subject: Long\n\n" + QByteArray(limit + 1000, 'x') + "\n");
    QVERIFY(m);
    const QString note =
        QStringLiteral("\n\n(The rest of this message is not shown: its text is longer than 16 MB.)");
    QVERIFY2(m->body.endsWith(note), qPrintable(m->body.right(100)));
    QCOMPARE(m->body.size(), limit + note.size());
    QCOMPARE(m->body.left(limit).count(QLatin1Char('x')), limit);
}

// Relative file names are read from the project's message folder. fromInput sends the same bytes
// through standard input instead.
void TestMailHost::storesATaskFromEachMessage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fromInput");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::newRow("plain, as a file") << "plain.eml" << false << "Budget review" << kPlainBody;
    QTest::newRow("plain, piped") << "plain.eml" << true << "Budget review" << kPlainBody;
    QTest::newRow("alternative") << "alternative.eml" << false << kAlternativeSubject << kAlternativeBody;
    QTest::newRow("HTML only") << "html.eml" << false << "Your order" << kHtmlBody;
    QTest::newRow("a cell spanning 3,000 columns") << m_generated.filePath(QStringLiteral("wide.eml"))
                                                   << false << "Wide table" << wideCellMail().description;
    QTest::newRow("40,000 nested divs")
        << m_generated.filePath(QStringLiteral("deep.eml")) << false << "Deep" << nestedDivMail().description;
}

void TestMailHost::storesATaskFromEachMessage() {
    QFETCH(QString, file);
    QFETCH(bool, fromInput);
    QFETCH(QString, title);
    QFETCH(QString, description);
    // The library lies in a program folder with its database beside it; the login is this
    // process's own, as the library reads it.
    TestFolder folder(realLogin());
    // The single user row carries the real login, so this process's user is known to the library.
    createDatabaseWith(folder, {UserRow{realLogin()}});
    const QString library = folder.programFolder() + QStringLiteral("/libVorrelMail.so");
    // QFile::copy does not overwrite an existing file, so the copy succeeds only into a fresh
    // program folder.
    QVERIFY(
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/libVorrelMail.so"), library));

    // The buffer stays empty when the mail comes from a file, but it is opened either way, so the
    // host always gets a readable device.
    QBuffer input;
    if (fromInput)
        input.setData(message(qPrintable(file)));
    input.open(QIODevice::ReadOnly);
    QString errText;
    QTextStream err(&errText);
    BoxCatcher boxes;
    QString shownTitle;
    // Each dialog shown is recorded by its title and accepted by clicking its child button named
    // "Ok". A run that never shows the dialog leaves shownTitle empty and fails the title check.
    DialogDriver driver([&](QWidget* d) {
        shownTitle = d->windowTitle();
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("Ok"));
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    // An empty registry: the host registers the library of the program folder on first use.
    MailHostOptions options;
    options.registryRoot = folder.registryRoot();
    options.addinFolder = folder.programFolder();
    // Absolute paths, such as those of the generated mails, are used as they are; other names are
    // resolved against VORREL_MESSAGES.
    if (!fromInput)
        options.messageFile =
            QFileInfo(file).isAbsolute() ? file : QStringLiteral(VORREL_MESSAGES) + QLatin1Char('/') + file;
    QCOMPARE(RunMailHost(options, input, err), 0);
    QVERIFY2(errText.isEmpty(), qPrintable(errText));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
    QCOMPARE(shownTitle, QStringLiteral("Add To Vorrel"));
    // SQLite's || operator joins the three columns into one string, so a single comparison checks
    // the task's title, description and status 1.
    QCOMPARE(
        scalarOn(folder, QStringLiteral("SELECT Title || '|' || Description || '|' || Status FROM Tasks"))
            .toString(),
        title + QLatin1Char('|') + description + QStringLiteral("|1"));
    // There must be exactly one insert record by user 1 for the stored task. The subquery relies
    // on there being a single task.
    QCOMPARE(scalarOn(folder,
                      QStringLiteral("SELECT count(*) FROM Activity WHERE ChangeType = 'I' AND User = 1 AND "
                                     "ID = (SELECT ID FROM Tasks)"))
                 .toInt(),
             1);
    // The host registered the library it was given and loaded it from there.
    automation::Registry r(folder.registryRoot());
    // The ProgID resolves to a class id whose server path is the copied library.
    QCOMPARE(automation::InprocServer::serverPathOf(
                 r, automation::InprocServer::classIdOf(r, QStringLiteral("VorrelMail.Marrowin"))),
             library);
}

// A user who clicked a button in a mail client sees why nothing was stored, whoever refused.
void TestMailHost::refusalsAreShownInAWindow_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("known");   // the login is a Vorrel user
    QTest::addColumn<bool>("library"); // the add-in library lies in the program folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");  // the box's text, up to its end or "*"
    QTest::addColumn<QString>("logged"); // the start of the line on standard error; empty for none
    // These rows expect exit code 2 for an unreadable mail, 1 when the library cannot be loaded,
    // and 0 when the mail was read but nothing was stored.
    QTest::newRow("missing file") << QByteArray() << "/nonexistent/message.eml" << true << true << 2
                                  << "The mail in /nonexistent/message.eml cannot be read: cannot read it: *"
                                  << "vorrel-mail: /nonexistent/message.eml: cannot read it: ";
    QTest::newRow("empty input") << QByteArray(" \n") << QString() << true << true << 2
                                 << "The mail cannot be read: the message is empty."
                                 << "vorrel-mail: standard input: the message is empty";
    QTest::newRow("no headers at all")
        << QByteArray("Hello there\nsecond line\n") << QString() << true << true << 2
        << "The mail cannot be read: no mail message could be read from it."
        << "vorrel-mail: standard input: no mail message could be read from it";
    QTest::newRow("no text worth a task") << QByteArray("Subject: Times\n\n12:30, 1.5\n") << QString() << true
                                          << true << 0 << "Nothing to send...12:30, 1.5" << QString();
    QTest::newRow("not a user") << QByteArray("Subject: Hi\n\nPlease call.\n") << QString() << false << true
                                << 0 << realLogin() + " has not been established as a Vorrel user."
                                << QString();
    QTest::newRow("no add-in library") << QByteArray("Subject: Hi\n\nPlease call.\n") << QString() << true
                                       << false << 1 << "Vorrel's mail add-in cannot be used: cannot load *"
                                       << "vorrel-mail: cannot load ";
}

void TestMailHost::refusalsAreShownInAWindow() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, file);
    QFETCH(bool, known);
    QFETCH(bool, library);
    QFETCH(int, code);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    TestFolder folder(realLogin());
    // hostOptionsFor prepares the folder with one user: the real login when known is set,
    // otherwise a different name.
    MailHostOptions options =
        hostOptionsFor(folder, {UserRow{known ? realLogin() : QStringLiteral("someone-else")}});
    // Removing the library file makes loading fail.
    if (!library)
        QVERIFY(QFile::remove(folder.programFolder() + QStringLiteral("/libVorrelMail.so")));
    options.messageFile = file;
    QString errText;
    QTextStream err(&errText);
    BoxCatcher boxes;
    const SendResult result = SendMail(options, raw, err);
    // Every refusal must yield no task id (-1) and one plain-text box, and the returned error must
    // equal that box's text.
    QCOMPARE(result.code, code);
    QCOMPARE(result.task, -1);
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.formats.first(), Qt::PlainText);
    QCOMPARE(result.error, boxes.texts.first());
    // A trailing '*' marks the rest of the text as system-dependent, so only the part before it
    // must match, as a prefix.
    if (shown.endsWith(QLatin1Char('*')))
        QVERIFY2(result.error.startsWith(shown.chopped(1)), qPrintable(result.error));
    else
        QCOMPARE(result.error, shown);
    if (logged.isEmpty())
        QVERIFY2(errText.isEmpty(), qPrintable(errText));
    else
        QVERIFY2(errText.startsWith(logged), qPrintable(errText));
    // No row may leave a task behind.
    QCOMPARE(scalarOn(folder, QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 0);
}

// Mistakes on the command line are a terminal user's: standard error says so, and no window.
void TestMailHost::commandLineErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    // Command-line mistakes exit with code 3.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray() << 3
                                    << "vorrel-mail: unknown option --bogus";
    QTest::newRow("two messages") << QStringList{"a.eml", "b.eml"} << QByteArray() << 3
                                  << "vorrel-mail: one message at a time";
    QTest::newRow("native with a file") << QStringList{"--native", "a.eml"} << QByteArray() << 3
                                        << "vorrel-mail: --native takes no message file";
}

void TestMailHost::commandLineErrors() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QString, error);
    QTemporaryDir registry;
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/vorrel-mail"));
    // Runs the built program with an empty temporary registry root, placed before the row's
    // arguments.
    p.setArguments(QStringList{QStringLiteral("--registry"), registry.path()} + args);
    p.start();
    QVERIFY(p.waitForStarted());
    p.write(input);
    // Closing the write channel gives the program end of input, so a program that reads standard
    // input does not wait for more.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), code);
    const QString stderrText = QString::fromUtf8(p.readAllStandardError());
    // The expected error may be the first line of standard error or any later line.
    QVERIFY2(stderrText.contains(QLatin1Char('\n') + error) || stderrText.startsWith(error),
             qPrintable(stderrText));
    // Nothing was registered for a message that was never read.
    QVERIFY(!QFileInfo::exists(registry.path() + QStringLiteral("/HKEY_LOCAL_MACHINE")));
}

// QTEST_MAIN creates a full application object, which the dialogs and message boxes these tests
// drive need.
QTEST_MAIN(TestMailHost)
#include "tst_mailhost.moc"
