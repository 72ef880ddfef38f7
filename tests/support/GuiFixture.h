#pragma once

#include "support/TestFolder.h"

#include "AppStart.h"

class QObject;

// A program folder plus scripted dialogs, for tests that start the real windows. A test takes
// the boxes it expects with takeShown() and checks their texts; a box it never took fails it
// when the fixture goes.
class GuiFixture : public TestFolder {
  public:
    explicit GuiFixture(const QString& login = QStringLiteral("alice"));
    ~GuiFixture();
    // The texts of the boxes shown since the last call, oldest first; they count as expected.
    QStringList takeShown();
};

// Puts a QAbstractItemModelTester on every model of the program's own shown under root (the
// tree-grids' node stores, the row grids), from now on and for as long as each model lives.
void testModels(const QObject* root);
