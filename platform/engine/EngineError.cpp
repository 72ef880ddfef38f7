#include "engine/EngineError.h"

#include <QSqlError>

#include <sqlite3.h>

namespace engine {

EngineError::EngineError(int code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message) {}

EngineError EngineError::fromSql(const QSqlError& error, const QString& statement) {
    Q_UNUSED(statement);
    bool ok = false;
    const int native = error.nativeErrorCode().toInt(&ok);
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return fromSqlite(ok ? native : SQLITE_ERROR, text);
}

EngineError EngineError::fromSqlite(int resultCode, const QString& text) {
    const int primary = resultCode & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return EngineError(ErrLocked, text);
    if (text.startsWith(QLatin1String("no such table"), Qt::CaseInsensitive))
        return EngineError(ErrNoSuchTable, text);
    return EngineError(1000 + primary, text);
}

} // namespace engine
