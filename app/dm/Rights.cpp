/*
 * Reads a user's Administrator or ProjectAdmin flag from their Users row each time it is asked.
 * require checks it inside an open transaction and throws a Refusal, carrying the right's refusal
 * text, when the flag is not set. isRefusal tells such refusals apart from other engine errors.
 */
#include "dm/Rights.h"

#include "dm/UserRules.h"
#include "engine/Database.h"

const char* const Rights::kProjectAdminsOnly = "Only project administrators may maintain projects.";

Refusal::Refusal(const QString& text) : engine::EngineError(engine::ErrConstraint, text) {}

QString Rights::refusalText(Right right) {
    return QString::fromLatin1(right == Right::Administrator ? UserRules::kAdministratorsOnly
                                                             : kProjectAdminsOnly);
}

bool Rights::holds(engine::Database& db, qint64 userId, Right right) {
    // The column name is the program's own, never the user's.
    const QString sql = right == Right::Administrator
                            ? QStringLiteral("SELECT Administrator FROM Users WHERE ID = ?")
                            : QStringLiteral("SELECT ProjectAdmin FROM Users WHERE ID = ?");
    // A missing row or NULL counts as not set.
    const QVariant flag = db.scalar(sql, {userId});
    // Only a stored 1 grants the right; any other value, such as 2, does not.
    return !flag.isNull() && flag.toLongLong() == 1;
}

void Rights::require(engine::Database& db, qint64 userId, Right right) {
    // This is a general error, not a Refusal, so isRefusal reports it as false.
    if (db.transactionDepth() == 0)
        throw engine::EngineError(
            engine::ErrGeneral, QStringLiteral("A right was checked outside the transaction of its command"));
    if (!holds(db, userId, right))
        throw Refusal(refusalText(right));
}

bool Rights::isRefusal(const engine::EngineError& e) {
    return dynamic_cast<const Refusal*>(&e) != nullptr;
}
