#pragma once

#include "support/TestFolder.h"

#include "AppStart.h"

// A program folder plus scripted dialogs, for tests that start the real windows.
class GuiFixture : public TestFolder {
  public:
    explicit GuiFixture(const QString& login = QStringLiteral("alice"));
    ~GuiFixture();
    QStringList shownTexts() const;
};
