/*
 * Serves the browser native messaging protocol for the add-in: each request is a 32-bit length in
 * native byte order followed by that many bytes of JSON whose "message" holds the mail in base64.
 * ServeNativeFrames reads frames until the input ends, and RunNativeHost answers each one by
 * passing the decoded mail to SendMail, returning {"ok":true,"task":n} or a failure carrying
 * error, cancelled and shown. A broken frame ends the loop with one failure answer and exit code
 * 1. InstallThunderbirdHost writes the manifest that lets the mail client start this program.
 */
#include "NativeHost.h"

#include "MailHost.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

#include <cstring>

namespace {
// Base64 of the largest message, with room for the JSON around it.
constexpr qint64 kMaxFrameBytes = (kMaxNativeMessageBytes + 2) / 3 * 4 + 4096;
// Thunderbird takes no answer over 1 MB; an error text needs far less.
constexpr qsizetype kMaxErrorChars = 4000;

// Reads exactly size bytes unless the input ends first; returns how many it read.
qint64 readFully(QIODevice& input, char* into, qint64 size) {
    qint64 got = 0;
    while (got < size) {
        // A read may deliver fewer bytes than asked, as a pipe does, so it is repeated; 0 or -1
        // stops the loop and the short count tells the caller.
        const qint64 n = input.read(into + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

void writeFrame(QIODevice& frames, const QJsonObject& answer) {
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    const quint32 length = quint32(json.size());
    // The length goes out as the raw bytes of a quint32, the native byte order the protocol
    // expects.
    frames.write(reinterpret_cast<const char*>(&length), sizeof length);
    frames.write(json);
    // A file device is flushed so each answer reaches the reader before the next request is
    // awaited.
    if (auto* file = qobject_cast<QFileDevice*>(&frames))
        file->flush();
}

QJsonObject failure(QString text) {
    // A text over 4000 characters keeps its first 4000 and gains "...", 4003 in all.
    if (text.size() > kMaxErrorChars)
        text = text.left(kMaxErrorChars) + QStringLiteral("...");
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
}

} // namespace

QByteArray NativeRequestMessage(const QByteArray& frame, QString* why) {
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(frame, &parsed);
    const QJsonValue message = doc.object().value(QStringLiteral("message"));
    // doc.object() is empty for a document that is no object, so the value can be taken before the
    // checks; why must not be null.
    if (parsed.error != QJsonParseError::NoError || !doc.isObject() || !message.isString()) {
        *why = QStringLiteral("The request is not understood: it holds no message.");
        return {};
    }
    // Characters outside Latin-1 become '?' and, with AbortOnBase64DecodingErrors, fail decoding
    // rather than being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(message.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *why = QStringLiteral("The request is not understood: its message is not in base64.");
        return {};
    }
    if (decoded.decoded.size() > kMaxNativeMessageBytes) {
        *why = QStringLiteral("The mail is larger than %1 MB.").arg(kMaxNativeMessageBytes / (1024 * 1024));
        return {};
    }
    return decoded.decoded;
}

namespace {
QJsonObject answerFor(const MailHostOptions& options, const QByteArray& frame, QTextStream& err) {
    QString why;
    const QByteArray raw = NativeRequestMessage(frame, &why);
    // Success is told by an empty why, not an empty result, since a message may decode to no
    // bytes; why starts empty here.
    if (!why.isEmpty())
        return failure(why);
    const SendResult sent = SendMail(options, raw, err);
    if (sent.task < 0) {
        // The extension tells the user only what no window has told them yet.
        QJsonObject answer = failure(sent.error);
        if (sent.cancelled)
            answer.insert(QStringLiteral("cancelled"), true);
        if (sent.shown)
            answer.insert(QStringLiteral("shown"), true);
        return answer;
    }
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("task"), sent.task}};
}
} // namespace

int RunNativeHost(const MailHostOptions& options, QIODevice& input, QIODevice& frames, QTextStream& err) {
    // A request names its message; no file of the command line is read.
    MailHostOptions one = options;
    // The lambda captures this copy by reference and lives only for the serving call.
    one.messageFile.clear();
    return ServeNativeFrames(input, frames, err,
                             [&](const QByteArray& frame) { return answerFor(one, frame, err); });
}

int ServeNativeFrames(QIODevice& input, QIODevice& frames, QTextStream& err,
                      const std::function<QJsonObject(const QByteArray& frame)>& answer) {
    for (;;) {
        quint32 length = 0;
        const qint64 head = readFully(input, reinterpret_cast<char*>(&length), sizeof length);
        // Input that ends cleanly between frames ends the loop with 0; a partial length is a
        // fault.
        if (head == 0)
            return 0;
        QString fault;
        if (head < qint64(sizeof length))
            fault = QStringLiteral("The request ended inside its length.");
        else if (length > kMaxFrameBytes)
            fault = QStringLiteral("The mail is larger than %1 MB.").arg(kMaxNativeMessageBytes / (1024 * 1024));
        QByteArray frame;
        if (fault.isEmpty()) {
            frame.resize(length);
            if (const qint64 got = readFully(input, frame.data(), length); got < length)
                fault = QStringLiteral("The request ended after %1 of its %2 bytes.").arg(got).arg(length);
        }
        // Past a broken frame the input cannot be read in step any more.
        if (!fault.isEmpty()) {
            err << "vorrel-mail: " << fault << Qt::endl;
            writeFrame(frames, failure(fault));
            return 1;
        }
        writeFrame(frames, answer(frame));
    }
}

bool StartedByThunderbird(const QStringList& arguments) {
    return arguments.size() == 2 && arguments.at(0).endsWith(QLatin1String(".json")) &&
           arguments.at(1) == QLatin1String(kThunderbirdExtensionId);
}

QByteArray ThunderbirdHostManifest(const QString& program) {
    const QJsonObject manifest{
        {QStringLiteral("name"), QLatin1String(kNativeHostName)},
        {QStringLiteral("description"), QStringLiteral("Vorrel: adds a task from a mail")},
        {QStringLiteral("path"), program},
        {QStringLiteral("type"), QStringLiteral("stdio")},
        {QStringLiteral("allowed_extensions"), QJsonArray{QLatin1String(kThunderbirdExtensionId)}},
    };
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

int InstallThunderbirdHost(const QString& program, QTextStream& out, QTextStream& err) {
    const QString home = QDir::homePath();
    const QString folder = home + QStringLiteral("/.mozilla/native-messaging-hosts");
    const QString path = folder + QLatin1Char('/') + QLatin1String(kNativeHostName) + QStringLiteral(".json");
    // Thunderbird starts the program by this path whatever its working folder.
    const QString absolute = QFileInfo(program).canonicalFilePath();
    QSaveFile file(path);
    // QSaveFile replaces the manifest only on commit, so a failed write leaves the old one; an
    // empty canonical path means the program file was not found.
    if (absolute.isEmpty() || !QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        file.write(ThunderbirdHostManifest(absolute)) < 0 || !file.commit()) {
        err << "vorrel-mail: cannot write " << path << ": "
            << (absolute.isEmpty() ? QStringLiteral("%1 is not found").arg(program) : file.errorString())
            << Qt::endl;
        return 1;
    }
    out << "Wrote " << path << ": Thunderbird's \"Send to Vorrel...\" now starts " << absolute << ".\n";
    return 0;
}
