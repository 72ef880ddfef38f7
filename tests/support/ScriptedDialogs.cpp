#include "support/ScriptedDialogs.h"

#include "support/TestEnvironment.h"

#include "controls/Dialogs.h"

#include <QtTest>

ScriptedDialogs::ScriptedDialogs() {
    controls::Dialogs::setScripted(true);
}

ScriptedDialogs::~ScriptedDialogs() {
    const QStringList unexpected = controls::Dialogs::shownTexts();
    controls::Dialogs::setScripted(false);
    // A failed check has said what went wrong already.
    if (!unexpected.isEmpty() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("Boxes the test did not expect: \"%1\"")
                                    .arg(unexpected.join(QStringLiteral("\", \"")))),
                     __FILE__, __LINE__);
}

// The environment's part that needs widgets lives here, so that tests without widgets link none.
void TestEnvironment::scriptDialogs() {
    if (!m_dialogs)
        m_dialogs = {new ScriptedDialogs, [](ScriptedDialogs* d) { delete d; }};
}

QStringList TestEnvironment::takeShown() {
    const QStringList texts = controls::Dialogs::shownTexts();
    controls::Dialogs::clearShown();
    return texts;
}
