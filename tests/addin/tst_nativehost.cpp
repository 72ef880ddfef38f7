// vorrel-mail --native: Thunderbird's native messaging, framed requests in and framed answers out,
// through the real add-in library and a real database.
#include "DialogDriver.h"
#include "MailHostFixture.h"
#include "MailMessage.h"
#include "NativeHost.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Each slot drives the host through framed standard input and reads framed standard output, either
// in-process through RunNativeHost on buffers or as the vorrel-mail program started by QProcess.
class TestNativeHost : public QObject {
    Q_OBJECT

  private slots:
    void requestsOneAfterTheOther();
    void brokenFramesAreAnswered_data();
    void brokenFramesAreAnswered();
    void startedByThunderbird();
    void installsForThunderbird();
};

namespace {
// Prefixes the JSON with its byte count as a 32-bit value in the machine's own byte order, which
// is how Thunderbird's native messaging frames each message; a 2-byte "{}" becomes 6 bytes.
QByteArray frame(const QByteArray& json) {
    const quint32 length = quint32(json.size());
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof length) + json;
}

// Wraps a raw mail as the request the host expects, a JSON object whose "message" is the mail in
// base64.
QByteArray request(const QByteArray& raw) {
    return frame("{\"message\": \"" + raw.toBase64() + "\"}");
}

// The answers, in order; fails the test on anything but whole frames of JSON objects.
QList<QJsonObject> answers(const QByteArray& out) {
    QList<QJsonObject> all;
    qsizetype at = 0;
    while (at < out.size()) {
        quint32 length = 0;
        // Fewer than the four bytes of a length remain.
        if (out.size() - at < qsizetype(sizeof length))
            return all << QJsonObject{{"broken", "cut length"}};
        std::memcpy(&length, out.constData() + at, sizeof length);
        at += sizeof length;
        // mid clamps to what is left, so a frame shorter than its length yields partial text here
        // and is then reported as broken below; a broken entry never equals an expected answer, so
        // the comparison fails and shows the text.
        const QJsonDocument doc = QJsonDocument::fromJson(out.mid(at, length));
        if (out.size() - at < qsizetype(length) || !doc.isObject())
            return all << QJsonObject{{"broken", QString::fromUtf8(out.mid(at, length))}};
        all << doc.object();
        at += length;
    }
    return all;
}

// The answer for a stored mail, carrying the new task's ID.
QJsonObject stored(qint64 task) {
    return QJsonObject{{"ok", true}, {"task", task}};
}
// The answer for a refused request; flag, when given, adds that key as true, as in "cancelled" or
// "shown".
QJsonObject refused(const QString& error, const char* flag = nullptr) {
    QJsonObject answer{{"ok", false}, {"error", error}};
    if (flag)
        answer.insert(QLatin1String(flag), true);
    return answer;
}

// The host program is expected beside the test binary.
QString hostProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vorrel-mail");
}
} // namespace

// Each request gets its own dialog, after the one before closed, and its own answer: the stored
// task, or why there is none.
void TestNativeHost::requestsOneAfterTheOther() {
    TestFolder folder(realLogin());
    const MailHostOptions options = hostOptionsFor(folder, {UserRow{realLogin()}});
    // The loop stops at the first line that brings the mail to 3 MiB (3145728 bytes) or more, so
    // the check below that its stored description ends with a whole line proves the body arrived
    // uncut.
    QByteArray big = "Subject: Big\nContent-Type: text/plain; charset=UTF-8\n\n";
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "Line " + QByteArray::number(i) + " of a long report\n";
    QBuffer input;
    // Eight frames in one input: five reach a dialog, while the number as message, the text that
    // is not base64 and the "12:30" mail are answered without one.
    input.setData(request(storedMessage("plain.eml")) + request(big) + frame("{\"message\": 42}") +
                  request(storedMessage("html.eml")) + request("Subject: Maybe\n\nlater\n") +
                  request("Subject: Times\n\n12:30\n") + frame("{\"message\": \"not base64!\"}") +
                  request(storedMessage("alternative.eml")));
    input.open(QIODevice::ReadOnly);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QStringList titles;
    DialogDriver driver([&](QWidget* d) {
        titles << d->findChild<QLineEdit*>(QStringLiteral("Subject"))->text();
        // The fourth dialog is cancelled.
        const char* button = titles.size() == 4 ? "CloseBtn" : "Ok";
        auto* b = d->findChild<QPushButton*>(QLatin1String(button));
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    });
    // The driver handles every dialog the host opens, in turn, so each request is answered before
    // the next is read.
    driver.driveEach();
    BoxCatcher boxes;
    QString errText;
    QTextStream err(&errText);
    // Exit code 0 means the input ended at a frame boundary.
    QCOMPARE(RunNativeHost(options, input, output, err), 0);
    // Task IDs count only stored mails: the cancelled and refused requests take no ID, so the
    // fifth and eighth frames' mails get IDs 3 and 4.
    const QList<QJsonObject> expected{
        stored(1),
        stored(2),
        refused("The request is not understood: it holds no message."),
        stored(3),
        refused("Nothing was stored: the dialog was cancelled.", "cancelled"),
        refused("Nothing to send...12:30", "shown"),
        refused("The request is not understood: its message is not in base64."),
        stored(4),
    };
    QCOMPARE(answers(output.data()), expected);
    // Five subjects, one per dialog; the "12:30" mail shows a message box instead, as the next
    // check confirms.
    QCOMPARE(titles, (QStringList{"Budget review", "Big", "Your order", "Maybe",
                                  QString::fromUtf8("Gr\u00fc\u00dfe aus K\u00f6ln \u2013 Neuer Termin")}));
    QCOMPARE(boxes.texts, QStringList{"Nothing to send...12:30"});
    // Each stored task holds its own mail's text.
    QStringList descriptions;
    for (const QByteArray& raw :
         {storedMessage("plain.eml"), big, storedMessage("html.eml"), storedMessage("alternative.eml")})
        descriptions << ParseMailMessage(raw)->body;
    // Descriptions in ID order must equal the parsed bodies of the four stored mails in input
    // order.
    QCOMPARE(columnOn(folder, QStringLiteral("SELECT Description FROM Tasks ORDER BY ID")), descriptions);
    QVERIFY(descriptions.at(1).endsWith(QLatin1String("of a long report")));
    // Each stored task leaves one insert in the journal, by user 1, the login the host ran as.
    QCOMPARE(
        scalarOn(folder, QStringLiteral("SELECT count(*) FROM Activity WHERE ChangeType = 'I' AND User = 1"))
            .toInt(),
        4);
}

// Frames that cannot be read in step get an answer saying so, and the host stops; nothing but
// frames ever reaches standard output.
void TestNativeHost::brokenFramesAreAnswered_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("errors");
    // The length is correct but the JSON is cut off, so the host stays in step and reads the next
    // frame.
    const QByteArray notJson = frame("{\"message\": ");
    // A malformed body and a JSON array each get "holds no message", and the host goes on until
    // the input ends with code 0.
    QTest::newRow("malformed, then the input ends")
        << notJson + frame("[1, 2]") << 0
        << QStringList{"The request is not understood: it holds no message.",
                       "The request is not understood: it holds no message."};
    // The JSON is 19 bytes; left(12) keeps the 4-byte length and 8 of them, so the input ends
    // mid-body and the host exits with 1.
    QTest::newRow("shorter than its length") << frame("{\"message\": \"QQ==\"}").left(12) << 1
                                             << QStringList{"The request ended after 8 of its 19 bytes."};
    // Two bytes are fewer than a length needs.
    QTest::newRow("length cut short")
        << QByteArray("\x05\x00", 2) << 1 << QStringList{"The request ended inside its length."};
    // The length exceeds the limit, so the host refuses before reading a body, with only "{}"
    // behind it.
    QTest::newRow("over-long length")
        << QByteArray("\xff\xff\xff\x7f{}", 6) << 1 << QStringList{"The mail is larger than 64 MB."};
    // Ten bytes more than the length says: the rest is read as the next frame's length.
    QByteArray longer = frame("{}");
    // After the first frame's 2 bytes, the extra ten bytes read as a second frame of length 2
    // holding "{}" and then a zero length; all three frames get "holds no message".
    longer += QByteArray("\x02\x00\x00\x00{}", 6) + QByteArray(4, '\0');
    QTest::newRow("longer than its length")
        << longer << 0
        << QStringList{"The request is not understood: it holds no message.",
                       "The request is not understood: it holds no message.",
                       "The request is not understood: it holds no message."};
}

void TestNativeHost::brokenFramesAreAnswered() {
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QStringList, errors);
    // A throwaway registry folder keeps the spawned host away from any real settings.
    QTemporaryDir registry;
    QProcess p;
    // A separate process is needed here so that its exit code and the raw bytes on its standard
    // output can be checked.
    p.start(hostProgram(), {QStringLiteral("--registry"), registry.path(), QStringLiteral("--native")});
    QVERIFY(p.waitForStarted());
    p.write(input);
    // Closing the write channel gives the host end-of-input, the only way it learns the requests
    // are over.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), code);
    QList<QJsonObject> expected;
    for (const QString& e : errors)
        expected << refused(e);
    // answers() flags any byte that is not part of a whole JSON frame, so stray text on standard
    // output fails this check.
    QCOMPARE(answers(p.readAllStandardOutput()), expected);
}

// Thunderbird starts the host with its manifest's path and the extension's id, and no option.
void TestNativeHost::startedByThunderbird() {
    QProcess p;
    // No --native option: the manifest path and extension ID alone must put the host in native
    // mode.
    p.start(hostProgram(), {QStringLiteral("/home/u/.mozilla/native-messaging-hosts/vorrel_mail.json"),
                            QLatin1String(kThunderbirdExtensionId)});
    QVERIFY(p.waitForStarted());
    // A JSON array is not an object, so it is refused as holding no message.
    p.write(frame("[]"));
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(answers(p.readAllStandardOutput()),
             QList<QJsonObject>{refused("The request is not understood: it holds no message.")});
}

void TestNativeHost::installsForThunderbird() {
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME points at a temporary folder, so the manifest is written there and not into the user's
    // real profile.
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(hostProgram(), {QStringLiteral("--install-thunderbird")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QFile written(home.path() + QStringLiteral("/.mozilla/native-messaging-hosts/vorrel_mail.json"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(written.readAll()).object();
    // The manifest's path must be the host's canonical path, with links resolved, and only the
    // listed extension ID may start it.
    QCOMPARE(manifest, (QJsonObject{{"name", "vorrel_mail"},
                                    {"description", "Vorrel: adds a task from a mail"},
                                    {"path", QFileInfo(hostProgram()).canonicalFilePath()},
                                    {"type", "stdio"},
                                    {"allowed_extensions", QJsonArray{"send-to-vorrel@vorrel.app"}}}));
    // The install reports on standard output where it wrote the manifest.
    QVERIFY2(QString::fromUtf8(p.readAllStandardOutput()).contains(written.fileName()),
             "the output names the file");
}

// QTEST_MAIN gives a widget application here, which the host's dialogs need.
QTEST_MAIN(TestNativeHost)
#include "tst_nativehost.moc"
