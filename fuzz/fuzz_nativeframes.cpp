// libFuzzer target: any bytes on the native messaging host's input (Thunderbird's side of
// "Send to Vorrel..."): the frames, the JSON of each request and its base64 message. Whatever comes
// in, what goes out must be whole frames of JSON objects, one per request read.
#include "NativeHost.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer input;
    input.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    input.open(QIODevice::ReadOnly);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QString errText;
    QTextStream err(&errText);
    int requests = 0;
    const int code = ServeNativeFrames(input, output, err, [&](const QByteArray& frame) {
        ++requests;
        QString why;
        const QByteArray raw = NativeRequestMessage(frame, &why);
        if (!why.isEmpty())
            return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("task"), raw.size()}};
    });
    if (code != 0 && code != 1)
        std::abort();
    // Every answer a whole frame holding an object: one per request, and one more for a broken frame.
    const QByteArray out = output.data();
    int answers = 0;
    for (qsizetype at = 0; at < out.size(); ++answers) {
        quint32 length = 0;
        if (out.size() - at < qsizetype(sizeof length))
            std::abort();
        std::memcpy(&length, out.constData() + at, sizeof length);
        at += qsizetype(sizeof length);
        if (out.size() - at < qsizetype(length) || !QJsonDocument::fromJson(out.mid(at, length)).isObject())
            std::abort();
        at += length;
    }
    if (answers != requests + (code == 1 ? 1 : 0))
        std::abort();
    return 0;
}
