// libFuzzer target: any bytes through the path from a mail message to the task's subject and text
// (GMime's parse, the choice of the body part, charset conversion, HTML turned into text).
#include "MailMessage.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // HTML needs fonts and so an application; one for the whole run.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto message =
        ParseMailMessage(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (message) {
        // What the add-in then does with the text must hold for whatever came out.
        (void)message->subject.toUtf8();
        (void)message->body.toUtf8();
    }
    return 0;
}
