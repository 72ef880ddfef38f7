// vorrel-mail on a 2 MB multipart message against its two unavoidable parts: reading the message
// (the MIME parse alone) and storing one task with its journal row (a plain insert of both).
//
//   vorrel_bench_mail [--runs R]
//
// Every run of vorrel-mail goes the whole way in this process, as the program does it: reads the
// file, parses it, finds the add-in in the registry stand-in, loads and connects it, clicks
// "Send to Vorrel...", prepares the dialog (its own database connection, users, projects) and
// presses "Ok", which stores the task and its journal row. Goal: at most 3.0 times the parse plus
// the insert. Exits with 1 when the goal is missed.
#include "MailHost.h"
#include "MailMessage.h"

#include "dm/dm.h"
#include "engine/Database.h"
#include "os/Os.h"
#include "records/Tables.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QByteArray base64Lines(const QByteArray& data) {
    const QByteArray b = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// A mail as clients send them: a plain and an HTML alternative of a long text, and a PDF.
QByteArray bigMessage() {
    QByteArray text;
    for (int i = 0; text.size() < 30000; ++i)
        text += "Line " + QByteArray::number(i) + " of the quarterly report, with figures to check.\r\n";
    QByteArray html = "<html><body>";
    for (const QByteArray& line : text.split('\n'))
        html += "<p>" + line.trimmed() + "</p>\r\n";
    html += "</body></html>\r\n";
    QByteArray pdf(1520000, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char& c : pdf)
        c = char(gen.bounded(256));
    QByteArray m = "From: Bob Baker <bob@example.org>\r\nTo: alice@example.org\r\n"
                   "Subject: =?UTF-8?Q?Quartalsbericht_K=C3=B6ln?=\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
                   "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
                   "--inner\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" +
                   text + "\r\n--inner\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n" + html +
                   "\r\n--inner--\r\n--outer\r\nContent-Type: application/pdf\r\n"
                   "Content-Disposition: attachment; filename=report.pdf\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\n" +
                   base64Lines(pdf) + "--outer--\r\n";
    return m;
}
} // namespace

int main(int argc, char** argv) {
    // The offscreen platform's notes about window hints would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 15;
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--runs"))
        runs = std::max(1, args.at(2).toInt());

    // A program folder with the add-in, a database of 20 users and 200 projects, and the message.
    QTemporaryDir dir;
    const QString program = dir.path() + QStringLiteral("/program");
    QDir().mkpath(program);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/libVorrelMail.so"),
                     program + QStringLiteral("/libVorrelMail.so"))) {
        std::fprintf(stderr, "libVorrelMail.so is not beside this program\n");
        return 2;
    }
    const os::ScopedEnvironment environment({.programFolder = program});
    {
        Tdm1 dm;
        if (!dm.DataModuleCreate())
            return 2;
    }
    const QString data = program + QStringLiteral("/Data");
    engine::Database db(records::catalog(), QStringLiteral("bench"));
    db.open(data);
    for (int u = 0; u < 19; ++u)
        db.exec(QStringLiteral("INSERT INTO Users (Username, DisplayName, Enabled) VALUES (?, ?, 1)"),
                {QStringLiteral("user%1").arg(u), QStringLiteral("User %1").arg(u)});
    for (int p = 0; p < 200; ++p)
        db.exec(QStringLiteral("INSERT INTO Projects (Title, Parent) VALUES (?, ?)"),
                {QStringLiteral("Project %1").arg(p), p < 20 ? -1 : p % 20 + 1});
    const QByteArray raw = bigMessage();
    const QString file = dir.path() + QStringLiteral("/big.eml");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(raw) != raw.size())
        return 2;
    out.close();

    std::vector<double> parse, insert, mail;
    QString subject, body;
    auto parseOnce = [&] {
        QElapsedTimer t;
        t.start();
        const auto m = ParseMailMessage(raw);
        parse.push_back(t.nsecsElapsed() / 1e6);
        subject = m->subject;
        body = m->body;
    };
    auto insertOnce = [&] {
        QElapsedTimer t;
        t.start();
        engine::Database::Transaction tx(db);
        const qint64 id =
            db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status, Priority, Description, Project, "
                                   "AssignedTo, Due, EstComplDate) VALUES (?, 1, 5, ?, -1, 1, "
                                   "'1899-12-30', '1899-12-30')"),
                    {subject, body})
                .lastInsertId()
                .toLongLong();
        db.exec(
            QStringLiteral(
                "INSERT INTO Activity (ID, User, ChangeType, Changes, Comment) VALUES (?, 1, 'I', ?, '')"),
            {id, QStringLiteral("Title: ") + subject});
        tx.commit();
        insert.push_back(t.nsecsElapsed() / 1e6);
    };

    // The user's part, pressing "Ok" as soon as the dialog is there, is not timed as waiting.
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            if (auto* ok = d->findChild<QAbstractButton*>(QStringLiteral("Ok")))
                ok->click();
    });
    presser.start(0);
    MailHostOptions options;
    options.registryRoot = dir.path() + QStringLiteral("/registry");
    options.addinFolder = program;
    options.messageFile = file;
    QString errors;
    QTextStream err(&errors);
    QFile none;
    const int before = db.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toInt();
    // The three take turns, so that a slow spell of the disk or the machine falls on all of them.
    parseOnce();
    parse.clear(); // a warm-up, for the subject and text the plain insert stores
    for (int r = 0; r <= runs; ++r) {
        if (r > 0) {
            parseOnce();
            insertOnce();
        }
        QElapsedTimer t;
        t.start();
        if (RunMailHost(options, none, err) != 0) {
            std::fprintf(stderr, "vorrel-mail failed: %s\n", qPrintable(errors));
            return 2;
        }
        // The first run registers and loads the library, which a mail client does once.
        if (r > 0)
            mail.push_back(t.nsecsElapsed() / 1e6);
    }
    const int added = db.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toInt() - before;
    if (added != 2 * runs + 1) {
        std::fprintf(stderr, "expected %d tasks from vorrel-mail and the plain inserts, found %d\n",
                     2 * runs + 1, added);
        return 2;
    }

    const double p = median(parse), i = median(insert), m = median(mail);
    const double ratio = m / (p + i);
    std::printf("message: %.2f MB multipart, body %lld characters; median of %d runs\n",
                raw.size() / 1048576.0, qlonglong(body.size()), runs);
    std::printf("MIME parse alone           %8.2f ms\n", p);
    std::printf("plain task + journal insert%8.2f ms\n", i);
    std::printf("vorrel-mail, whole way     %8.2f ms   ratio %.2f (goal <= 3.0)\n", m, ratio);
    return ratio <= 3.0 ? 0 : 1;
}
