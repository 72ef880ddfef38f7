// libFuzzer target: the orders titles are sorted in. Three texts from the input go through the
// title order (in C++, as keys made once per text and as the database's UNI collation) and, as
// tasks and projects, through the task tree's node order. Each must be a total order that calls
// texts equal only when they are, and the keys and the collation must agree with the C++ order. Input: one
// byte of choices, then the three texts separated by line breaks, in UTF-8 or (by the first choice) UTF-16.
#include "dm/SortKey.h"
#include "engine/SqliteDialect.h"
#include "engine/TextOrder.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_titleorder: %s\n", what);
        std::abort();
    }
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Antisymmetry on every pair and transitivity on every triple, a value compared with itself
// included; `equal` says which pairs the order may call equal.
template <typename T>
void checkOrder(const std::vector<T>& items, const std::function<int(const T&, const T&)>& compare,
                const std::function<bool(const T&, const T&)>& equal, const char* name) {
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const int r = compare(items[i], items[j]);
            if (-sign(compare(items[j], items[i])) != sign(r) || (r == 0) != equal(items[i], items[j])) {
                std::fprintf(stderr, "fuzz_titleorder: %s: items %zu and %zu\n", name, i, j);
                check(false, "not antisymmetric, or equal where it should not be");
            }
        }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            for (size_t k = 0; k < n; ++k)
                if (compare(items[i], items[j]) <= 0 && compare(items[j], items[k]) <= 0 &&
                    compare(items[i], items[k]) > 0) {
                    std::fprintf(stderr, "fuzz_titleorder: %s: items %zu, %zu, %zu\n", name, i, j, k);
                    check(false, "not transitive");
                }
}

QSqlQuery* g_collate = nullptr;
const engine::SqliteDialect g_dialect;

// Bound as the program binds every value, so that the texts reach the collation as they are stored.
int collated(const QString& a, const QString& b) {
    g_collate->bindValue(0, g_dialect.boundValue(a));
    g_collate->bindValue(1, g_dialect.boundValue(b));
    g_collate->bindValue(2, g_dialect.boundValue(a));
    g_collate->bindValue(3, g_dialect.boundValue(b));
    check(g_collate->exec() && g_collate->next(), "the collation query failed");
    const int r = g_collate->value(0).toInt();
    g_collate->finish();
    return r;
}

// A text the database keeps as it is: no lone surrogate, which UTF-8 cannot hold.
bool storable(const QString& s) {
    return QString::fromUtf8(s.toUtf8()) == s;
}

const QStringList kSortLists[4] = {
    {QStringLiteral("Title=N")},
    {QStringLiteral("Title=Y")},
    {QStringLiteral("Priority=N"), QStringLiteral("Title=N")},
    {QStringLiteral("Assigned To=Y"), QStringLiteral("Title=N")},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    check(db.open(), "no in-memory database");
    engine::SqliteDialect().setUpConnection(db);
    g_collate = new QSqlQuery(db);
    check(g_collate->prepare(QStringLiteral("SELECT CASE WHEN ? = ? COLLATE UNI THEN 0 "
                                            "WHEN ? < ? COLLATE UNI THEN -1 ELSE 1 END")),
          "the collation query cannot be prepared");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t choices = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    QString text;
    if (choices & 1) {
        // Copied rather than cast: the bytes need not be aligned for 16-bit reads.
        text = QString(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes, size_t(length / 2) * 2);
    } else {
        text = QString::fromUtf8(bytes, length);
    }
    std::vector<QString> titles;
    qsizetype from = 0;
    for (int i = 0; i < 2; ++i) {
        const qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            break;
        titles.push_back(text.mid(from, end - from));
        from = end + 1;
    }
    titles.push_back(text.mid(from));

    checkOrder<QString>(
        titles, [](const QString& a, const QString& b) { return engine::compareText(a, b); },
        [](const QString& a, const QString& b) { return a == b; }, "compareText");
    checkOrder<QString>(
        titles, [](const QString& a, const QString& b) { return engine::compareFolded(a, b); },
        [](const QString& a, const QString& b) { return engine::compareFolded(a, b) == 0; }, "compareFolded");
    for (const QString& a : titles)
        for (const QString& b : titles) {
            const int folded = engine::compareFolded(a, b);
            check(folded == 0 || engine::compareText(a, b) == folded,
                  "case or accents outweigh a difference of letters");
            check(engine::TextKey(a).compare(engine::TextKey(b)) == engine::compareText(a, b),
                  "the text keys disagree with compareText");
            if (storable(a) && storable(b))
                check(collated(a, b) == engine::compareText(a, b),
                      "the UNI collation disagrees with compareText");
        }

    // The task tree: the "Unassigned Tasks" node, the texts as project titles and as tasks keyed
    // by a sort list.
    const SortKeyBuilder sortKey(kSortLists[(choices >> 1) & 3]);
    std::vector<TaskNodeData> nodes(1);
    nodes[0].ID = -1;
    nodes[0].Project = -1;
    for (size_t i = 0; i < titles.size(); ++i) {
        TaskNodeData project;
        project.ID = -1;
        project.Project = qint32(i + 1);
        project.Title = titles[i];
        nodes.push_back(project);
        TaskNodeData task;
        task.ID = qint64(i + 1);
        task.Title = titles[i];
        task.Priority = qint16(1 + ((choices >> (3 + i)) & 1));
        task.AssignedName = titles[(i + 1) % titles.size()];
        SetSortKey(task, sortKey.key(task.Title, task.Priority, 1, task.AssignedName, 0, 0, 0, true));
        nodes.push_back(task);
    }
    checkOrder<TaskNodeData>(
        nodes, CompareTaskNodes,
        [](const TaskNodeData& a, const TaskNodeData& b) {
            if (a.isUnassigned() || b.isUnassigned())
                return a.isUnassigned() && b.isUnassigned();
            if (a.isProject() || b.isProject())
                return a.isProject() && b.isProject() && a.Title == b.Title;
            return a.SortKey == b.SortKey;
        },
        "CompareTaskNodes");
    // The packed prefixes only speed the comparison up: tasks come out as their whole keys say.
    for (const TaskNodeData& a : nodes)
        for (const TaskNodeData& b : nodes)
            if (a.isTask() && b.isTask())
                check(CompareTaskNodes(a, b) == sign(a.SortKey.compare(b.SortKey)),
                      "the key prefixes order tasks otherwise than their keys");
    return 0;
}
