#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class QTextStream;
struct MailHostOptions;

// The host's side of Thunderbird's "Send to Vorrel...": native messaging, each frame a 32-bit
// length in the machine's byte order and that many bytes of UTF-8 JSON. A request is
// {"message": "<the raw message in base64>"}; the answer {"ok": true, "task": ID} or
// {"ok": false, "error": TEXT}, with "cancelled": true when the user closed the dialog and
// "shown": true when a window has shown TEXT already.
inline constexpr char kNativeHostName[] = "vorrel_mail";
inline constexpr char kThunderbirdExtensionId[] = "send-to-vorrel@vorrel.app";

// A message larger than this is refused: no mail server passes one.
inline constexpr qsizetype kMaxNativeMessageBytes = 64 * 1024 * 1024;

// Answers requests from input on frames, one dialog after the other, until input ends (0) or can
// no longer be read frame by frame (1).
int RunNativeHost(const MailHostOptions& options, QIODevice& input, QIODevice& frames, QTextStream& err);

// The parts of it that read: the frame loop, with answer turning each whole frame into its answer,
// and the raw message a request's frame holds (empty, with why set, when it holds none).
int ServeNativeFrames(QIODevice& input, QIODevice& frames, QTextStream& err,
                      const std::function<QJsonObject(const QByteArray& frame)>& answer);
QByteArray NativeRequestMessage(const QByteArray& frame, QString* why);

// Whether these arguments are the ones Thunderbird starts a native host with: the path of its
// manifest and the extension's id.
bool StartedByThunderbird(const QStringList& arguments);

// The host manifest that lets the extension start program.
QByteArray ThunderbirdHostManifest(const QString& program);
// Writes it into the current user's ~/.mozilla/native-messaging-hosts; an exit code.
int InstallThunderbirdHost(const QString& program, QTextStream& out, QTextStream& err);
