#pragma once
// What the tests of vorrel-mail share: the stored sample mails, the login the library matches, a
// program folder holding the real add-in library, and a catcher for boxes.

#include "MailHost.h"

#include "support/TestFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

inline QByteArray storedMessage(const char* file) {
    QFile f(QStringLiteral(VORREL_MESSAGES) + QLatin1Char('/') + QLatin1String(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString realLogin() {
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// A program folder with a database whose users are given and the add-in library beside it, and
// an empty registry: the host registers the library on first use.
inline MailHostOptions hostOptionsFor(const TestFolder& folder, const QList<UserRow>& users) {
    createDatabaseWith(folder, users);
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/libVorrelMail.so"),
                folder.programFolder() + QStringLiteral("/libVorrelMail.so"));
    MailHostOptions options;
    options.registryRoot = folder.registryRoot();
    options.addinFolder = folder.programFolder();
    return options;
}

// Boxes are real windows here: any that shows is noted and closed, so that a fault fails the test
// instead of hanging it.
class BoxCatcher {
  public:
    BoxCatcher() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    texts << box->text();
                    formats << box->textFormat();
                    box->done(QMessageBox::Ok);
                }
        });
        m_timer.start(20);
    }
    QStringList texts;
    QList<Qt::TextFormat> formats;

  private:
    QTimer m_timer;
};
