#include "support/GuiFixture.h"

#include "controls/Dialogs.h"
#include "frmSplash/frmSplash.h"

GuiFixture::GuiFixture(const QString& login) : TestFolder(login) {
    controls::Dialogs::setScripted(true);
    TSplash::setTimerIntervalForTesting(10);
}

GuiFixture::~GuiFixture() {
    controls::Dialogs::setScripted(false);
}

QStringList GuiFixture::shownTexts() const {
    return controls::Dialogs::shownTexts();
}
