// vorrel-mail: adds a Vorrel task from one mail message through the VorrelMail add-in.
#include "MailHost.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorrel-mail"));
    // A terminal is no message: without a file argument the host says so instead of waiting.
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    QFile standardInput;
    QIODevice* input = &nothing;
    if (!isatty(STDIN_FILENO) && standardInput.open(stdin, QIODevice::ReadOnly))
        input = &standardInput;
    QTextStream out(stdout);
    QTextStream err(stderr);
    return MailHostMain(QApplication::arguments(), *input, out, err);
}
