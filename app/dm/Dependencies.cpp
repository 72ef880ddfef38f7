#include "dm/Dependencies.h"

#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/TableDataset.h"

#include <QScopeGuard>

#include <utility>

namespace {
// The same statement for every link, so that it stays prepared.
void insertLink(engine::Database& db, qint64 task, qint64 predecessor) {
    db.exec(QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (?, ?)"),
            {task, predecessor});
}
} // namespace

QString Dependencies::linkedTaskTitle(Side side, const engine::Field& otherTitle) {
    const QString prefix =
        side == Side::Predecessor ? QStringLiteral("Predecessor of ") : QStringLiteral("Successor to ");
    const QString title = otherTitle.asString();
    const int size = otherTitle.size();
    if (prefix.size() + title.size() <= size)
        return prefix + title;
    const QString ellipsis = QStringLiteral("...");
    QString kept = title.left(size - prefix.size() - ellipsis.size());
    while (kept.endsWith(QLatin1Char(' ')))
        kept.chop(1);
    return prefix + kept + ellipsis;
}

void Dependencies::link(engine::Database& db, qint64 current, qint64 other, Side side) {
    engine::Database::Transaction tx(db);
    if (side == Side::Predecessor)
        insertLink(db, current, other);
    else
        insertLink(db, other, current);
    tx.commit();
}

void Dependencies::unlink(engine::Database& db, qint64 task, qint64 predecessor) {
    engine::Database::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM Predecessors WHERE TaskID = ? AND PredecessorID = ?"),
            {task, predecessor});
    tx.commit();
}

qint64 Dependencies::postLinked(engine::TableDataset& tasks, qint64 other, Side side) {
    // The link is written where the record's own rules write its journal row: inside the post's
    // transaction, once the new row has its id, so that a failed link undoes the post as well.
    engine::DatasetEvent written = tasks.events.onWritten;
    const auto restore = qScopeGuard([&] { tasks.events.onWritten = std::move(written); });
    tasks.events.onWritten = [&](engine::Dataset& ds) {
        if (written)
            written(ds);
        const qint64 created = ds.fieldByName(QStringLiteral("ID")).asInteger();
        // Seen from the new task, other takes the opposite side.
        link(ds.database(), created, other, side == Side::Predecessor ? Side::Successor : Side::Predecessor);
    };
    tasks.post();
    return tasks.editing() ? -1 : tasks.fieldByName(QStringLiteral("ID")).asInteger();
}
