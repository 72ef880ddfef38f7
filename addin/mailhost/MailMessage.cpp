#include "MailMessage.h"

#include "HtmlText.h"

#include <QFile>

#include <gmime/gmime.h>

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {
void initGMime() {
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(done);
}

template <class T> struct Unref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, Unref<T>>;

struct Body {
    enum Kind { None, Plain, Html } kind = None;
    QString text;
    bool cut = false; // longer than kMaxTextBytes, and only that much was read
};

// Past this a body is no task description any more; reading on would only cost memory and time.
constexpr qsizetype kMaxTextBytes = 16 * 1024 * 1024;

bool isAttachment(GMimeObject* part) {
    GMimeContentDisposition* d = g_mime_object_get_content_disposition(part);
    return d && g_mime_content_disposition_is_attachment(d);
}

// The part's text, decoded and converted from its character set to UTF-8 (a part without one is
// taken as UTF-8), as far as kMaxTextBytes.
Body partText(GMimeTextPart* part, Body::Kind kind) {
    Body out{kind, {}, false};
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    GMimeStream* raw = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!raw)
        return out;
    g_mime_stream_reset(raw);
    GPtr<GMimeStream> decoded(g_mime_stream_filter_new(raw));
    auto filter = [&](GMimeFilter* f) {
        if (f) {
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(decoded.get()), f);
            g_object_unref(f);
        }
    };
    switch (g_mime_data_wrapper_get_encoding(content)) {
    case GMIME_CONTENT_ENCODING_BASE64:
    case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE:
    case GMIME_CONTENT_ENCODING_UUENCODE:
        filter(g_mime_filter_basic_new(g_mime_data_wrapper_get_encoding(content), FALSE));
        break;
    default:
        break;
    }
    const char* charset = g_mime_text_part_get_charset(part);
    if (charset && g_ascii_strcasecmp(charset, "utf-8") != 0 && g_ascii_strcasecmp(charset, "us-ascii") != 0)
        filter(g_mime_filter_charset_new(charset, "utf-8")); // an unknown one leaves the bytes as they are

    QByteArray bytes;
    std::vector<char> block(64 * 1024);
    for (;;) {
        const ssize_t n = g_mime_stream_read(decoded.get(), block.data(), block.size());
        if (n <= 0)
            break;
        if (bytes.size() + n > kMaxTextBytes) {
            bytes.append(block.data(), kMaxTextBytes - bytes.size());
            out.cut = true;
            break;
        }
        bytes.append(block.data(), n);
    }
    g_mime_stream_reset(raw);
    out.text = QString::fromUtf8(bytes);
    // A character split by the cut is no character.
    if (out.cut && out.text.endsWith(QChar::ReplacementCharacter))
        out.text.chop(1);
    return out;
}

Body findBody(GMimeObject* part, int depth);

Body textOf(GMimeObject* part) {
    if (!GMIME_IS_TEXT_PART(part) || isAttachment(part))
        return {};
    GMimeContentType* type = g_mime_object_get_content_type(part);
    if (g_mime_content_type_is_type(type, "text", "plain"))
        return partText(GMIME_TEXT_PART(part), Body::Plain);
    if (g_mime_content_type_is_type(type, "text", "html"))
        return partText(GMIME_TEXT_PART(part), Body::Html);
    return {};
}

Body findBody(GMimeObject* part, int depth) {
    // Deeper nesting than any mail client writes is not searched.
    if (!part || depth > 32)
        return {};
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multi = GMIME_MULTIPART(part);
        const int n = g_mime_multipart_get_count(multi);
        GMimeContentType* type = g_mime_object_get_content_type(part);
        if (g_mime_content_type_is_type(type, "multipart", "alternative")) {
            Body html;
            for (int i = 0; i < n; ++i) {
                Body b = findBody(g_mime_multipart_get_part(multi, i), depth + 1);
                if (b.kind == Body::Plain)
                    return b;
                if (b.kind == Body::Html && html.kind == Body::None)
                    html = b;
            }
            return html;
        }
        if (g_mime_content_type_is_type(type, "multipart", "encrypted"))
            return {};
        for (int i = 0; i < n; ++i) {
            Body b = findBody(g_mime_multipart_get_part(multi, i), depth + 1);
            if (b.kind != Body::None)
                return b;
        }
        return {};
    }
    // An attached message is an attachment, not the body.
    if (GMIME_IS_MESSAGE_PART(part))
        return {};
    return textOf(part);
}

std::optional<MailMessage> fromStream(GMimeStream* stream, QString* error) {
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        if (error)
            *error = QStringLiteral("no mail message could be read from it");
        return std::nullopt;
    }
    MailMessage out;
    if (const char* subject = g_mime_message_get_subject(message.get()))
        out.subject = QString::fromUtf8(subject).simplified();
    const Body body = findBody(g_mime_message_get_mime_part(message.get()), 0);
    out.body = body.kind == Body::Html ? HtmlToText(body.text) : body.text;
    out.body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The line end that closes the last line is no part of the text.
    while (!out.body.isEmpty() && out.body.back().isSpace())
        out.body.chop(1);
    if (body.cut)
        out.body +=
            QStringLiteral("\n\n(The rest of this message is not shown: its text is longer than %1 MB.)")
                .arg(kMaxTextBytes / (1024 * 1024));
    return out;
}

bool blank(const char* data, qsizetype size) {
    return std::all_of(data, data + size, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}
} // namespace

std::optional<MailMessage> ParseMailMessage(const QByteArray& raw, QString* error) {
    if (blank(raw.constData(), raw.size())) {
        if (error)
            *error = QStringLiteral("the message is empty");
        return std::nullopt;
    }
    initGMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size())));
    return fromStream(stream.get(), error);
}

std::optional<MailMessage> ParseMailFile(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::optional<MailMessage>();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read it: ") + file.errorString());
    // A look at the start is enough to tell an empty file; the parser reads the rest itself.
    const QByteArray head = file.peek(4096);
    if (blank(head.constData(), head.size()) && (file.size() <= head.size()))
        return fail(QStringLiteral("the message is empty"));
    initGMime();
    // The stream starts where the descriptor stands, and the look moved it.
    const int fd = ::dup(file.handle());
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        if (fd >= 0)
            ::close(fd);
        return fail(QStringLiteral("cannot read it"));
    }
    // Parts stay in the file until they are asked for: an attachment is never copied. Mapped, the
    // file is read without a system call for every block.
    GMimeStream* mapped = g_mime_stream_mmap_new(fd, PROT_READ, MAP_PRIVATE);
    GPtr<GMimeStream> stream(mapped ? mapped : g_mime_stream_fs_new(fd));
    return fromStream(stream.get(), error);
}
