#include "records/SearchIndex.h"

#include "engine/Database.h"

#include <QSqlQuery>

#include <algorithm>
#include <iterator>

namespace records {
namespace {

// Letters that the index's tokenizer keeps apart while the title comparison folds them together:
// the stored text has them replaced by what the comparison makes of them, so that a word typed
// without its accent finds them. The SQL parser allows only so many nested replacements: the
// accented Greek letters and those of the Cyrillic alphabets most written. The rest are found as
// they are written (see matchExpression).
struct Fold {
    char16_t from;
    char16_t to;
};
constexpr Fold kFolds[] = {
    {u'Ά', u'α'}, {u'Έ', u'ε'}, {u'Ή', u'η'}, {u'Ί', u'ι'}, {u'Ό', u'ο'}, {u'Ύ', u'υ'},
    {u'Ώ', u'ω'}, {u'Ϊ', u'ι'}, {u'Ϋ', u'υ'}, {u'ά', u'α'}, {u'έ', u'ε'}, {u'ή', u'η'},
    {u'ί', u'ι'}, {u'ό', u'ο'}, {u'ύ', u'υ'}, {u'ώ', u'ω'}, {u'ΐ', u'ι'}, {u'ΰ', u'υ'},
    {u'ϊ', u'ι'}, {u'ϋ', u'υ'}, {u'Ё', u'е'}, {u'ё', u'е'}, {u'Й', u'и'}, {u'й', u'и'},
    {u'Ї', u'і'}, {u'ї', u'і'}, {u'Ў', u'у'}, {u'ў', u'у'}, {u'ẞ', u'ß'},
};

QString sqlText(char16_t c) {
    return QLatin1Char('\'') + QChar(c) + QLatin1Char('\'');
}

// The SQL expression that folds expr as kFolds says. The replacements nest in steps of a
// sub-select each, since the SQL parser allows only so many nested calls.
QString folded(const QString& expr) {
    constexpr qsizetype kStep = 15;
    const qsizetype count = qsizetype(std::size(kFolds));
    QString sql = QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
    for (qsizetype first = 0; first < count; first += kStep) {
        QString step = first == 0 ? sql : QStringLiteral("t");
        for (qsizetype i = first; i < std::min(count, first + kStep); ++i)
            step = QStringLiteral("replace(%1, %2, %3)")
                       .arg(step, sqlText(kFolds[i].from), sqlText(kFolds[i].to));
        sql = first == 0 ? step : QStringLiteral("(SELECT %1 FROM (SELECT %2 AS t))").arg(step, sql);
    }
    return sql;
}

QString commentsOf(const QString& taskId) {
    return QStringLiteral("coalesce((SELECT group_concat(%1, char(10)) FROM Activity "
                          "WHERE Activity.ID = %2 AND Activity.Comment <> ''), '')")
        .arg(folded(QStringLiteral("Activity.Comment")), taskId);
}

struct Trigger {
    QString name;
    QString sql;
};

QList<Trigger> triggers() {
    const QString table = searchTableName();
    const QString recount = QStringLiteral("UPDATE %1 SET Comments = %2 WHERE rowid = old.ID; ")
                                .arg(table, commentsOf(QStringLiteral("old.ID")));
    // Rows of tasks that are gone are not worth a recount: a purge deletes the task first.
    const QString whenIndexed =
        QStringLiteral("old.Comment <> '' AND EXISTS (SELECT 1 FROM %1 WHERE rowid = old.ID)").arg(table);
    return {
        {QStringLiteral("TaskSearchInsert"),
         QStringLiteral(
             "CREATE TRIGGER TaskSearchInsert AFTER INSERT ON Tasks BEGIN "
             "INSERT INTO %1 (rowid, Title, Description, Comments) VALUES (new.ID, %2, %3, %4); END")
             .arg(table, folded(QStringLiteral("new.Title")), folded(QStringLiteral("new.Description")),
                  commentsOf(QStringLiteral("new.ID")))},
        {QStringLiteral("TaskSearchUpdate"),
         QStringLiteral(
             "CREATE TRIGGER TaskSearchUpdate AFTER UPDATE OF ID, Title, Description ON Tasks "
             "WHEN new.ID <> old.ID OR new.Title IS NOT old.Title "
             "OR new.Description IS NOT old.Description BEGIN "
             "DELETE FROM %1 WHERE rowid = old.ID; "
             "INSERT INTO %1 (rowid, Title, Description, Comments) VALUES (new.ID, %2, %3, %4); END")
             .arg(table, folded(QStringLiteral("new.Title")), folded(QStringLiteral("new.Description")),
                  commentsOf(QStringLiteral("new.ID")))},
        {QStringLiteral("TaskSearchDelete"),
         QStringLiteral("CREATE TRIGGER TaskSearchDelete AFTER DELETE ON Tasks BEGIN "
                        "DELETE FROM %1 WHERE rowid = old.ID; END")
             .arg(table)},
        {QStringLiteral("TaskSearchComment"),
         QStringLiteral("CREATE TRIGGER TaskSearchComment AFTER INSERT ON Activity WHEN new.Comment <> '' "
                        "BEGIN UPDATE %1 SET Comments = Comments || char(10) || %2 WHERE rowid = new.ID; END")
             .arg(table, folded(QStringLiteral("new.Comment")))},
        {QStringLiteral("TaskSearchCommentChange"),
         QStringLiteral("CREATE TRIGGER TaskSearchCommentChange AFTER UPDATE OF ID, Comment ON Activity "
                        "BEGIN %1%2 END")
             .arg(recount, QStringLiteral("UPDATE %1 SET Comments = %2 WHERE rowid = new.ID;")
                               .arg(table, commentsOf(QStringLiteral("new.ID"))))},
        {QStringLiteral("TaskSearchCommentGone"),
         QStringLiteral("CREATE TRIGGER TaskSearchCommentGone AFTER DELETE ON Activity WHEN %1 BEGIN %2END")
             .arg(whenIndexed, recount)},
    };
}

QString createTableStatement() {
    // remove_diacritics 2 folds accents as the title comparison does, also on letters that carry several.
    return QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(Title, Description, Comments, "
                          "tokenize = 'unicode61 remove_diacritics 2')")
        .arg(searchTableName());
}

QString fillStatement() {
    return QStringLiteral(
               "INSERT INTO %1 (rowid, Title, Description, Comments) SELECT ID, %2, %3, %4 FROM Tasks")
        .arg(searchTableName(), folded(QStringLiteral("Title")), folded(QStringLiteral("Description")),
             commentsOf(QStringLiteral("Tasks.ID")));
}

QString storedSql(engine::Database& db, const QString& type, const QString& name) {
    return db
        .scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = ? AND name = ?"), {type, name})
        .toString();
}

bool inPlace(engine::Database& db) {
    if (storedSql(db, QStringLiteral("table"), searchTableName()) != createTableStatement())
        return false;
    for (const Trigger& t : triggers())
        if (storedSql(db, QStringLiteral("trigger"), t.name) != t.sql)
            return false;
    return true;
}

bool hasTaskTables(engine::Database& db) {
    return !storedSql(db, QStringLiteral("table"), QStringLiteral("Tasks")).isEmpty() &&
           !storedSql(db, QStringLiteral("table"), QStringLiteral("Activity")).isEmpty();
}

} // namespace

QString searchStoredText(const QString& text) {
    QString out = text;
    for (const Fold& f : kFolds)
        out.replace(QChar(f.from), QChar(f.to));
    return out;
}

QString searchTableName() {
    return QStringLiteral("TaskSearch");
}

QStringList searchIndexStatements() {
    QStringList statements{createTableStatement()};
    for (const Trigger& t : triggers())
        statements << t.sql;
    statements << fillStatement();
    return statements;
}

void ensureSearchIndex(engine::Database& db) {
    if (!hasTaskTables(db) || inPlace(db))
        return;
    engine::Database::Transaction tx(db);
    // Another copy may have made it while this one waited for the write lock.
    if (inPlace(db)) {
        tx.commit();
        return;
    }
    for (const Trigger& t : triggers())
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + t.name);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + searchTableName());
    for (const QString& sql : searchIndexStatements())
        db.exec(sql);
    tx.commit();
}

} // namespace records
