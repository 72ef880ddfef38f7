#include "MailMessage.h"

#include "HtmlText.h"

#include <QFile>

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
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
QByteArray charsetOf(GMimeObject* part);

Body partText(GMimePart* part, Body::Kind kind) {
    Body out{kind, {}, false};
    GMimeDataWrapper* content = g_mime_part_get_content(part);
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
    const QByteArray charsetName = charsetOf(GMIME_OBJECT(part));
    const char* charset = charsetName.isEmpty() ? nullptr : charsetName.constData();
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

Body findBody(GMimeObject* part, int depth, bool attachedMessages);

// RFC 2045: a type written without both of its halves ("text" alone, "text/", ";;") is read as
// plain text. GMime takes such a type for application/octet-stream and drops its parameters.
bool unreadableType(GMimeObject* part) {
    const char* written = g_mime_object_get_header(part, "Content-Type");
    if (!written)
        return false;
    const QByteArray type = QByteArray(written).split(';').first().trimmed();
    const qsizetype slash = type.indexOf('/');
    return slash <= 0 || slash == type.size() - 1;
}

// The part's character set, also from a type that GMime could not read.
QByteArray charsetOf(GMimeObject* part) {
    if (const char* c = g_mime_content_type_get_parameter(g_mime_object_get_content_type(part), "charset"))
        return c;
    const char* written = g_mime_object_get_header(part, "Content-Type");
    const char* params = written ? std::strchr(written, ';') : nullptr;
    if (!params)
        return {};
    GMimeParamList* list = g_mime_param_list_parse(nullptr, params + 1);
    if (!list)
        return {};
    QByteArray out;
    for (int i = 0; i < g_mime_param_list_length(list); ++i) {
        GMimeParam* param = g_mime_param_list_get_parameter_at(list, i);
        if (g_ascii_strcasecmp(g_mime_param_get_name(param), "charset") == 0)
            out = g_mime_param_get_value(param);
    }
    g_object_unref(list);
    return out;
}

Body textOf(GMimeObject* part) {
    if (!GMIME_IS_PART(part) || isAttachment(part))
        return {};
    GMimeContentType* type = g_mime_object_get_content_type(part);
    if (g_mime_content_type_is_type(type, "text", "html"))
        return partText(GMIME_PART(part), Body::Html);
    if (g_mime_content_type_is_type(type, "text", "plain") || unreadableType(part))
        return partText(GMIME_PART(part), Body::Plain);
    return {};
}

Body findBody(GMimeObject* part, int depth, bool attachedMessages) {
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
                Body b = findBody(g_mime_multipart_get_part(multi, i), depth + 1, attachedMessages);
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
            Body b = findBody(g_mime_multipart_get_part(multi, i), depth + 1, attachedMessages);
            if (b.kind != Body::None)
                return b;
        }
        return {};
    }
    // A forwarded message is read where it stands; one attached as a file only when the mail
    // has no text of its own.
    if (GMIME_IS_MESSAGE_PART(part)) {
        if (isAttachment(part) && !attachedMessages)
            return {};
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        return inner ? findBody(g_mime_message_get_mime_part(inner), depth + 1, attachedMessages) : Body{};
    }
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
    GMimeObject* root = g_mime_message_get_mime_part(message.get());
    Body body = findBody(root, 0, false);
    if (body.kind == Body::None)
        body = findBody(root, 0, true);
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
