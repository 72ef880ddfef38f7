// libFuzzer target: "Find Tasks..." on hostile texts. The input gives a task's title, description
// and a journal comment, stored through the database's triggers into the full-text index, and the
// words typed. Whatever is typed, the search must answer without an error; typing the title's own
// text must find the task; a word placed in the comment must find it too; deleting the task must
// leave nothing in the index. Input: one byte of choices, then title, description and typed text
// separated by line breaks, in UTF-8.
#include "dm/TaskSearch.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "records/SearchIndex.h"
#include "records/Tables.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_search: %s\n", what);
        std::abort();
    }
}

engine::Database* g_db = nullptr;

bool finds(const QString& typed, qint64 id) {
    try {
        for (const TaskSearch::Found& f : TaskSearch::find(*g_db, typed).tasks)
            if (f.id == id)
                return true;
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "fuzz_search: %s\n", qPrintable(e.message()));
        check(false, "the search failed");
    }
    return false;
}

// A text the database keeps as it is: no lone surrogate, which UTF-8 cannot hold.
bool storable(const QString& s) {
    return QString::fromUtf8(s.toUtf8()) == s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder;
    check(folder.isValid(), "no temporary folder");
    g_db = new engine::Database(records::catalog(), QStringLiteral("fuzz"));
    g_db->create(folder.path());
    for (const engine::TableDef& t : records::catalog().tables)
        g_db->createTable(t);
    records::ensureSearchIndex(*g_db);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t choices = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QStringList parts = text.split(u'\n');
    const QString title = parts.value(0).left(80);
    const QString description = parts.value(1);
    const QString typed = parts.mid(2).join(u'\n');
    if (!storable(title) || !storable(description))
        return 0;

    // Whatever is typed: an answer, never an error.
    finds(typed, 0);

    g_db->exec(QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Description) VALUES (1, ?, 1, ?)"),
               {title, description});
    const QString comment = QStringLiteral("zqxcomment") + QString::number(choices);
    if (choices & 1)
        g_db->exec(QStringLiteral("INSERT INTO Activity (ID, ChangeDate, User, ChangeType, Comment) "
                                  "VALUES (1, '2024-01-01 00:00:00.000', 1, 'E', ?)"),
                   {comment});
    if (!TaskSearch::words(title).isEmpty())
        check(finds(title, 1), "the title's own text does not find its task");
    if ((choices & 2) && description.size() <= 200 && !TaskSearch::words(description).isEmpty())
        check(finds(description, 1), "the description's own text does not find its task");
    if (choices & 1)
        check(finds(comment, 1), "a comment's word does not find its task");
    finds(typed, 1);
    g_db->exec(QStringLiteral("DELETE FROM Tasks WHERE ID = 1"));
    g_db->exec(QStringLiteral("DELETE FROM Activity WHERE ID = 1"));
    check(g_db->scalar(QStringLiteral("SELECT count(*) FROM TaskSearch")).toInt() == 0,
          "a deleted task stays in the index");
    return 0;
}
