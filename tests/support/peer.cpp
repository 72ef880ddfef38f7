// A second copy on the same database, for tests that need another process:
//   vorrel_peer lock  <dataFolder> <taskId>   takes the task's edit lock, prints "locked", waits;
//                                              each task id then read from standard input is put
//                                              into edit too, printing "edited" or "refused <why>"
//   vorrel_peer write <dataFolder> <tag> <n>   posts n task edits, each with a journal row, prints "done"
//   vorrel_peer edit  <dataFolder> <taskId> <title>   retitles the task with a journal row, prints "done"
//   vorrel_peer start <programFolder> <login>   starts the data module as the program does, prints
//                                               "started" and what it would show, one line each
//   vorrel_peer settings <file> <lines>   saves settings of that many lines over the file again and
//                                         again, generation 1, 2, ..., printing "saved <generation>"
//                                         after each, until killed (or its reader is gone)
#include "dm/SettingsList.h"
#include "dm/dm.h"
#include "engine/Database.h"
#include "engine/TableDataset.h"
#include "os/Os.h"
#include "records/Tables.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    if (args.at(1) == QLatin1String("start")) {
        const os::ScopedEnvironment environment({.login = args.at(3), .programFolder = args.at(2)});
        Tdm1 dm;
        QStringList shown;
        QObject::connect(&dm.events(), &DataEvents::message,
                         [&shown](const QString& text, MessageKind) { shown << text; });
        const bool started = dm.DataModuleCreate();
        std::printf("%s\n", started ? "started" : "failed");
        for (const QString& text : shown)
            std::printf("%s\n", qPrintable(text));
        return started ? 0 : 1;
    }
    if (args.at(1) == QLatin1String("settings")) {
        const int lines = args.at(3).toInt();
        for (int generation = 1;; ++generation) {
            // Every line names its generation, so a reader can tell a whole file from a torn one.
            QString text = QStringLiteral("Generation=%1\r\n").arg(generation);
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("Line%1=%2 caf\u00E9 %3\r\n")
                            .arg(i)
                            .arg(generation)
                            .arg(QString(48, u'x'));
            SettingsList list;
            list.setText(text);
            QString error;
            if (!list.saveToFile(args.at(2), &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            // Once the test is gone the pipe is closed, and this write ends the loop.
            if (std::printf("saved %d\n", generation) < 0 || std::fflush(stdout) != 0)
                return 0;
        }
    }
    try {
        engine::Database db(records::catalog(), QStringLiteral("peer"));
        db.open(args.at(2));
        engine::TableDataset tasks(db, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        tasks.setRowLocking(true);
        tasks.open();
        if (args.at(1) == QLatin1String("lock")) {
            if (!tasks.locate(QStringLiteral("ID"), args.at(3).toLongLong()))
                return 3;
            tasks.edit();
            std::printf("locked\n");
            std::fflush(stdout);
            char line[64];
            while (std::fgets(line, sizeof line, stdin)) {
                engine::TableDataset more(db, QStringLiteral("more"), QStringLiteral("Tasks"));
                more.setRowLocking(true);
                more.open();
                try {
                    if (!more.locate(QStringLiteral("ID"), QByteArray(line).trimmed().toLongLong()))
                        return 3;
                    more.edit();
                    more.cancel();
                    std::printf("edited\n");
                } catch (const engine::EngineError& e) {
                    std::printf("refused %s\n", qPrintable(e.message()));
                }
                std::fflush(stdout);
            }
            for (;;)
                QThread::sleep(1);
        }
        if (args.at(1) == QLatin1String("edit") && args.size() >= 5) {
            if (!tasks.locate(QStringLiteral("ID"), args.at(3).toLongLong()))
                return 3;
            engine::Database::Transaction tx(db);
            tasks.fieldByName(QStringLiteral("Title")).setValue(args.at(4));
            tasks.post();
            db.exec(
                QStringLiteral("INSERT INTO Activity (ID, User, ChangeType, Changes) VALUES (?, ?, 'E', ?)"),
                {args.at(3).toLongLong(), 2,
                 QStringLiteral("Title: ") + args.at(4) + QStringLiteral("\r\n")});
            tx.commit();
            std::printf("done\n");
            return 0;
        }
        if (args.at(1) == QLatin1String("write") && args.size() >= 5) {
            const int n = args.at(4).toInt();
            for (int i = 0; i < n; ++i) {
                engine::Database::Transaction tx(db);
                tasks.insert();
                tasks.fieldByName(QStringLiteral("Title"))
                    .setValue(QStringLiteral("%1 %2").arg(args.at(3)).arg(i));
                tasks.fieldByName(QStringLiteral("Status")).setValue(1);
                tasks.post();
                db.exec(QStringLiteral(
                            "INSERT INTO Activity (ID, User, ChangeType, Changes) VALUES (?, ?, 'I', ?)"),
                        {tasks.currentRowId(), 0, args.at(3)});
                tx.commit();
            }
            std::printf("done\n");
            return 0;
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%d %s\n", e.code(), qPrintable(e.message()));
        return 1;
    }
    return 2;
}
