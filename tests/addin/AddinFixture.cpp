/*
 * Prepares the test environment for the add-in tests: scripted message boxes and, unless asked not
 * to, a database holding two users and three projects. rowsOf reads a table back as text.
 */
#include "AddinFixture.h"

#include <QtTest>

AddinFixture::AddinFixture(const QString& login, bool withDatabase) : TestEnvironment(login) {
    scriptDialogs();
    if (!withDatabase)
        return;
    createDatabaseWith(*this, {UserRow{QStringLiteral("alice")}, UserRow{QStringLiteral("bob")}});
    // The two updates address the users by ids 1 and 2, the ids alice and bob are expected to get
    // in the order given.
    execOn(*this, QStringLiteral("UPDATE Users SET DisplayName = 'Alice A.' WHERE ID = 1"));
    execOn(*this, QStringLiteral("UPDATE Users SET DisplayName = 'Bob B.' WHERE ID = 2"));
    execOn(*this,
           QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (1, 'Alpha', -1, 1)"));
    // Parent 1 makes Beta a sub-project of Alpha; -1 puts a project at the top level.
    execOn(*this,
           QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (2, 'Beta', 1, 1)"));
    execOn(*this,
           QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (3, 'Gamma', -1, 1)"));
}

QList<controls::Dialogs::Shown> AddinFixture::takeBoxes() {
    // Copied and then cleared, so each box is reported once.
    const auto shown = controls::Dialogs::shown();
    controls::Dialogs::clearShown();
    return shown;
}

QStringList rowsOf(const TestFolder& f, const QString& table, const QStringList& columns) {
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("ifnull(%1, '<null>')").arg(c);
    return columnOn(f, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                           .arg(parts.join(QStringLiteral(" || '|' || ")), table));
}
