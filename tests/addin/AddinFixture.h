#pragma once

#include "support/TestFolder.h"

#include "controls/Dialogs.h"

// The test environment with the add-in's library in its program folder (as far as the add-in can
// tell) and a database beside it: alice (1, "Alice A.") and bob (2, "Bob B."), the projects Alpha
// (1) with its sub-project Beta (2), and Gamma (3). Message boxes are scripted; a box the test did
// not take fails it when the fixture goes.
class AddinFixture : public TestEnvironment {
  public:
    explicit AddinFixture(const QString& login = QStringLiteral("alice"), bool withDatabase = true);
    QList<controls::Dialogs::Shown> takeBoxes();
};

// The rows of a table as text, oldest first: the columns joined by "|", NULL as "<null>".
QStringList rowsOf(const TestFolder& f, const QString& table, const QStringList& columns);
