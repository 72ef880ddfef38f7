#include "engine/SqliteDialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace engine::sqlite {
namespace {

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString columnLine(const ColumnDef& c) {
    QString line = quoted(c.name) + QLatin1Char(' ');
    switch (c.type) {
    case ColumnType::Identity:
        // The rowid alias: assigned by the engine, ascending, never reused, never negative.
        return line + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL");
    case ColumnType::Integer:
        line += QStringLiteral("INTEGER");
        break;
    case ColumnType::SmallInt:
        line += QStringLiteral("SMALLINT");
        break;
    case ColumnType::VarChar:
        line += QStringLiteral("VARCHAR(%1)").arg(c.size);
        break;
    case ColumnType::Char:
        line += QStringLiteral("CHAR(%1)").arg(c.size);
        break;
    case ColumnType::Blob:
    case ColumnType::TextBlob:
        line += QStringLiteral("BLOB");
        break;
    case ColumnType::Clob:
        line += QStringLiteral("CLOB");
        break;
    case ColumnType::Date:
        line += QStringLiteral("DATE");
        break;
    case ColumnType::Timestamp:
        line += QStringLiteral("TIMESTAMP");
        break;
    }
    if (c.unicodeCollation)
        line += QStringLiteral(" COLLATE UNI");
    if (!c.defaultValue.isEmpty()) {
        if (c.defaultValue == QLatin1String("CURRENT_TIMESTAMP"))
            // Local time with milliseconds, as the journal shows it.
            line += QStringLiteral(" DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime'))");
        else
            line += QStringLiteral(" DEFAULT ") + c.defaultValue;
    }
    if (c.notNull)
        line += QStringLiteral(" NOT NULL");
    if (c.size > 0)
        // SQLite does not enforce declared lengths by itself.
        line += QStringLiteral(" CHECK (length(%1) <= %2)").arg(quoted(c.name)).arg(c.size);
    return line;
}

bool isAscii(const QChar* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i].unicode() >= 0x80)
            return false;
    return true;
}

// Letters without their accents and case: the first level of comparison.
QString baseForm(const QString& s) {
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar ch : decomposed) {
        const auto cat = ch.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Mark_Enclosing)
            continue;
        out.append(ch);
    }
    return out.toCaseFolded();
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int collateUni(void*, int lenA, const void* a, int lenB, const void* b) {
    const QString sa = QString::fromRawData(static_cast<const QChar*>(a), lenA / 2);
    const QString sb = QString::fromRawData(static_cast<const QChar*>(b), lenB / 2);
    return compareUnicode(sa, sb);
}

} // namespace

int compareUnicode(const QString& a, const QString& b) {
    int r;
    if (isAscii(a.constData(), a.size()) && isAscii(b.constData(), b.size())) {
        r = a.compare(b, Qt::CaseInsensitive);
    } else {
        r = baseForm(a).compare(baseForm(b));
        if (r == 0)
            r = a.toCaseFolded().compare(b.toCaseFolded());
    }
    if (r == 0)
        // Lower case before upper case, then code points, so that only equal texts compare equal.
        r = -a.compare(b);
    return sign(r);
}

QString createTableStatement(const TableDef& table) {
    QStringList lines;
    lines << QStringLiteral("CREATE TABLE ") + quoted(table.name) << QStringLiteral("(");
    QStringList items;
    for (const ColumnDef& c : table.columns)
        items << columnLine(c);
    for (const ConstraintDef& k : table.constraints) {
        // The identity column is the primary key already; a second index on it would only cost.
        if (k.columns.size() == 1 && table.column(k.columns.first()) &&
            table.column(k.columns.first())->type == ColumnType::Identity)
            continue;
        QStringList cols;
        for (const QString& col : k.columns)
            cols << quoted(col);
        items << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)")
                     .arg(quoted(k.name), cols.join(QStringLiteral(", ")));
    }
    lines << items.join(QStringLiteral(",\n")) << QStringLiteral(")");
    return lines.join(QLatin1Char('\n'));
}

QString indexName(const TableDef& table, const IndexDef& index) {
    return table.name + QLatin1Char('_') + index.name;
}

QStringList createIndexStatements(const TableDef& table) {
    QStringList out;
    for (const IndexDef& index : table.indexes) {
        QStringList cols;
        for (const QString& col : index.columns) {
            const QStringList parts = col.split(QLatin1Char(' '));
            cols << quoted(parts.first()) + (parts.size() > 1 ? QLatin1Char(' ') + parts.at(1) : QString());
        }
        out << QStringLiteral("CREATE INDEX %1\nON %2\n(%3)")
                   .arg(quoted(indexName(table, index)), quoted(table.name), cols.join(QStringLiteral(", ")));
    }
    return out;
}

QString dropTableStatement(const QString& table) {
    return QStringLiteral("DROP TABLE ") + table;
}

QString connectOptions() {
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000");
}

QStringList sessionPragmas() {
    // A rollback journal: WAL needs shared memory, which network file systems do not give.
    return {QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("PRAGMA synchronous=FULL"),
            QStringLiteral("PRAGMA busy_timeout=30000"), QStringLiteral("PRAGMA foreign_keys=OFF"),
            // Enough pages to keep the task table of a large team in memory between reloads.
            QStringLiteral("PRAGMA cache_size=-32768")};
}

bool registerCollations(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* raw = *static_cast<sqlite3* const*>(handle.data());
    if (!raw)
        return false;
    return sqlite3_create_collation(raw, "UNI", SQLITE_UTF16_ALIGNED, nullptr, collateUni) == SQLITE_OK;
}

} // namespace engine::sqlite
