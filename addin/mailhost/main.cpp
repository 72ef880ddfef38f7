// vorrel-mail: adds a Vorrel task from one mail message through the VorrelMail add-in.
#include "MailHost.h"
#include "NativeHost.h"
#include "ProgramIcon.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {
bool nativeCall(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args.contains(QLatin1String("--native")) || StartedByThunderbird(args);
}
} // namespace

int main(int argc, char** argv) {
    // For a native host standard output carries frames and nothing else: whatever a library
    // prints there goes to standard error instead.
    QFile frames;
    const bool native = nativeCall(argc, argv);
    if (native) {
        const int fd = ::dup(STDOUT_FILENO);
        if (fd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0 ||
            !frames.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            std::perror("vorrel-mail");
            return 1;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorrel-mail"));
    QApplication::setWindowIcon(programIcon());
    // A terminal is no message: without a file argument the host says so instead of waiting.
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    QFile standardInput;
    QIODevice* input = &nothing;
    if ((native || !isatty(STDIN_FILENO)) &&
        standardInput.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered))
        input = &standardInput;
    QTextStream out(stdout);
    QTextStream err(stderr);
    return MailHostMain(QApplication::arguments(), *input, frames, out, err);
}
