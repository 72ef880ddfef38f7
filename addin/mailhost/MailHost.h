#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
class QTextStream;

// A mail client's part for one message: it presents the message as an opened item, loads the
// add-ins registered with "LoadBehavior" 3 from the registry stand-in as the client would (the
// registered server library, loaded into this process), and clicks "Send to Vorrel..." in the
// item's window.
struct MailHostOptions {
    QString registryRoot; // empty: the standard registry
    QString addinFolder;  // where libVorrelMail.so lies when it must first be registered
    QString messageFile;  // empty: the message comes from the input
};

// What became of one message.
struct SendResult {
    int code = 0;           // as RunMailHost's exit codes
    qint64 task = -1;       // the task stored from it; -1 when none was
    QString error;          // why none was, in the words the user was shown; empty when stored
    bool cancelled = false; // the user closed the dialog without storing
    bool shown = false;     // error was shown in a window
};

// Sends one message, raw or from options.messageFile. Whatever keeps it from becoming a task is
// shown in a window (the add-in shows its own) and written to err.
SendResult SendMail(const MailHostOptions& options, const QByteArray& raw, QTextStream& err);

// Exit codes: 0 the command ran (whether a task was stored is the user's choice in the dialog),
// 1 the add-in could not be loaded or offered no command, 2 no message could be read,
// 3 wrong arguments.
int RunMailHost(const MailHostOptions& options, QIODevice& input, QTextStream& err);

// The command line: vorrel-mail [--registry FOLDER] [--native | --install-thunderbird | MESSAGE-FILE].
// With --native, frames is where the answers go; the caller keeps anything else off it.
int MailHostMain(const QStringList& arguments, QIODevice& input, QIODevice& frames, QTextStream& out,
                 QTextStream& err);
