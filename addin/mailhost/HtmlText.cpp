#include "HtmlText.h"

#include <libxml/HTMLparser.h>

#include <string>
#include <string_view>
#include <unordered_map>

// Why not a tree builder: the HTML parsers at hand (gumbo 0.10, libxml2 2.9) build a tree with
// work that grows with the square of the input for nested elements, unmatched end tags and tags
// with many attributes, and have no limit on the depth. A text needs no tree: a tokenizer that
// skips attributes, and a few counters for the elements that change how text is shown, keep
// every step constant.

namespace {

enum class Kind {
    Inline,    // shows its content and breaks nothing; also every name not listed
    Block,     // starts and ends a line
    LineBreak, // <br>
    Pre,       // a block whose blanks and line ends stay
    Template,  // its content is never shown
    Hidden,    // raw text up to its end tag, never shown: scripts, style sheets, the title
    Verbatim,  // raw text up to its end tag, shown as it is (<xmp>)
    TextArea,  // raw text with references, shown as it is
    PlainText, // everything after it is text as it is
};

Kind kindOf(std::string_view name) {
    static const std::unordered_map<std::string_view, Kind> kinds = [] {
        std::unordered_map<std::string_view, Kind> k;
        for (const char* n :
             {"address", "article",  "aside",  "blockquote", "caption", "center",   "dd",         "details",
              "dialog",  "dir",      "div",    "dl",         "dt",      "fieldset", "figcaption", "figure",
              "footer",  "form",     "h1",     "h2",         "h3",      "h4",       "h5",         "h6",
              "header",  "hgroup",   "hr",     "legend",     "li",      "main",     "menu",       "nav",
              "ol",      "optgroup", "option", "p",          "section", "summary",  "table",      "tbody",
              "td",      "tfoot",    "th",     "thead",      "tr",      "ul"})
            k.emplace(n, Kind::Block);
        k.emplace("br", Kind::LineBreak);
        k.emplace("pre", Kind::Pre);
        k.emplace("listing", Kind::Pre);
        k.emplace("template", Kind::Template);
        for (const char* n : {"script", "style", "title", "iframe", "noembed", "noframes"})
            k.emplace(n, Kind::Hidden);
        k.emplace("xmp", Kind::Verbatim);
        k.emplace("textarea", Kind::TextArea);
        k.emplace("plaintext", Kind::PlainText);
        return k;
    }();
    const auto it = kinds.find(name);
    return it == kinds.end() ? Kind::Inline : it->second;
}

// Named character references: libxml2's table of HTML's entities, and the capital forms mail
// writers use.
char32_t namedReference(const std::string& name) {
    static const std::unordered_map<std::string, char32_t> names = [] {
        std::unordered_map<std::string, char32_t> n;
        for (unsigned v = 1; v < 0x10000; ++v)
            if (const htmlEntityDesc* e = htmlEntityValueLookup(v))
                n.emplace(reinterpret_cast<const char*>(e->name), char32_t(e->value));
        for (auto [name, value] : {std::pair<const char*, char32_t>{"AMP", '&'},
                                   {"LT", '<'},
                                   {"GT", '>'},
                                   {"QUOT", '"'},
                                   {"COPY", 0xA9},
                                   {"REG", 0xAE}})
            n.emplace(name, value);
        return n;
    }();
    const auto it = names.find(name);
    return it == names.end() ? 0 : it->second;
}

// A numeric reference as a browser reads it: the C1 range as Windows-1252, and what is no
// character as the replacement character.
char32_t numericReference(char32_t v) {
    static const char16_t c1[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0xFFFD;
    if (v >= 0x80 && v <= 0x9F)
        return c1[v - 0x80];
    return v;
}

bool isSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\f' || u == '\r';
}

bool isLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAlnum(QChar c) {
    return isLetter(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

int digitValue(QChar c, bool hex) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (hex && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (hex && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

class Converter {
  public:
    explicit Converter(QStringView html) : m_in(html), m_size(html.size()) {}

    QString run() {
        while (m_pos < m_size) {
            const qsizetype lt = m_in.indexOf(u'<', m_pos);
            const qsizetype end = lt < 0 ? m_size : lt;
            text(m_in.sliced(m_pos, end - m_pos), true, m_pre > 0);
            m_pos = end;
            if (lt >= 0)
                markup();
        }
        return m_out.trimmed();
    }

  private:
    QChar at(qsizetype i) const { return i < m_size ? m_in[i] : QChar(); }

    // At a '<': a tag, a comment or declaration, or just the character.
    void markup() {
        const QChar next = at(m_pos + 1);
        if (isLetter(next)) {
            tag(m_pos + 1, false);
        } else if (next == u'/') {
            if (isLetter(at(m_pos + 2)))
                tag(m_pos + 2, true);
            else if (at(m_pos + 2) == u'>')
                m_pos += 3;
            else
                skipPast(u'>', m_pos + 2);
        } else if (next == u'!') {
            if (m_in.sliced(m_pos).startsWith(u"<!--"))
                comment();
            else
                skipPast(u'>', m_pos + 2);
        } else if (next == u'?') {
            skipPast(u'>', m_pos + 2);
        } else {
            text(m_in.sliced(m_pos, 1), false, m_pre > 0);
            ++m_pos;
        }
    }

    void skipPast(char16_t c, qsizetype from) {
        const qsizetype i = m_in.indexOf(c, from);
        m_pos = i < 0 ? m_size : i + 1;
    }

    void comment() {
        const qsizetype body = m_pos + 4;
        // "<!-->" and "<!--->" are whole comments.
        if (at(body) == u'>') {
            m_pos = body + 1;
        } else if (at(body) == u'-' && at(body + 1) == u'>') {
            m_pos = body + 2;
        } else {
            const qsizetype close = m_in.indexOf(u"-->", body);
            m_pos = close < 0 ? m_size : close + 3;
        }
    }

    // The index just past the '>' that ends a tag whose attributes start at i; -1 when the input
    // ends first, and then the tag counts for nothing.
    qsizetype tagEnd(qsizetype i) const {
        for (;;) {
            while (i < m_size && (isSpace(m_in[i]) || m_in[i] == u'/'))
                ++i;
            if (i >= m_size)
                return -1;
            if (m_in[i] == u'>')
                return i + 1;
            ++i; // an attribute's name may start with '='
            while (i < m_size && !isSpace(m_in[i]) && m_in[i] != u'/' && m_in[i] != u'>' && m_in[i] != u'=')
                ++i;
            while (i < m_size && isSpace(m_in[i]))
                ++i;
            if (i >= m_size || m_in[i] != u'=')
                continue;
            ++i;
            while (i < m_size && isSpace(m_in[i]))
                ++i;
            if (i < m_size && (m_in[i] == u'"' || m_in[i] == u'\'')) {
                const qsizetype close = m_in.indexOf(m_in[i], i + 1);
                if (close < 0)
                    return -1;
                i = close + 1;
            } else {
                while (i < m_size && !isSpace(m_in[i]) && m_in[i] != u'>')
                    ++i;
            }
        }
    }

    void tag(qsizetype nameStart, bool endTag) {
        qsizetype i = nameStart;
        while (i < m_size && !isSpace(m_in[i]) && m_in[i] != u'/' && m_in[i] != u'>')
            ++i;
        const QStringView name = m_in.sliced(nameStart, i - nameStart);
        const qsizetype end = tagEnd(i);
        m_pos = end < 0 ? m_size : end;
        if (end < 0)
            return;
        // Only short ASCII names are known ones; a longer or other name is an unknown element.
        std::string lower;
        if (name.size() <= 10)
            for (QChar c : name)
                lower += c.unicode() < 0x80 ? char(QChar::toLower(c.unicode())) : '?';
        const Kind kind = kindOf(lower);
        if (endTag)
            endOf(kind);
        else
            startOf(kind, name);
    }

    void startOf(Kind kind, QStringView name) {
        switch (kind) {
        case Kind::Inline:
            break;
        case Kind::Block:
            blockBreak();
            break;
        case Kind::LineBreak:
            lineBreak();
            break;
        case Kind::Pre:
            blockBreak();
            ++m_pre;
            m_skipNewline = true; // the line end right after <pre> is no part of its text
            break;
        case Kind::Template:
            ++m_hidden;
            break;
        case Kind::Hidden:
            rawText(name, false, false);
            break;
        case Kind::Verbatim:
            blockBreak();
            rawText(name, true, false);
            blockBreak();
            break;
        case Kind::TextArea:
            m_skipNewline = true;
            rawText(name, true, true);
            break;
        case Kind::PlainText:
            blockBreak();
            text(m_in.sliced(m_pos), false, true);
            m_pos = m_size;
            break;
        }
    }

    void endOf(Kind kind) {
        switch (kind) {
        case Kind::Block:
            blockBreak();
            break;
        case Kind::LineBreak: // browsers take </br> for <br>
            lineBreak();
            break;
        case Kind::Pre:
            if (m_pre > 0)
                --m_pre;
            blockBreak();
            break;
        case Kind::Template:
            if (m_hidden > 0)
                --m_hidden;
            break;
        default:
            break;
        }
    }

    // The content of an element that holds text only, up to its own end tag or the end of the
    // input.
    void rawText(QStringView name, bool shown, bool references) {
        qsizetype from = m_pos;
        for (;;) {
            const qsizetype close = m_in.indexOf(u"</", from);
            if (close < 0)
                break;
            const qsizetype after = close + 2 + name.size();
            if (after < m_size &&
                m_in.sliced(close + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
                (isSpace(m_in[after]) || m_in[after] == u'/' || m_in[after] == u'>')) {
                if (shown)
                    text(m_in.sliced(m_pos, close - m_pos), references, true);
                const qsizetype end = tagEnd(after);
                m_pos = end < 0 ? m_size : end;
                m_skipNewline = false;
                return;
            }
            from = close + 2;
        }
        if (shown)
            text(m_in.sliced(m_pos), references, true);
        m_pos = m_size;
        m_skipNewline = false;
    }

    void text(QStringView s, bool references, bool verbatim) {
        if (m_hidden > 0)
            return;
        for (qsizetype i = 0; i < s.size();) {
            if (references && s[i] == u'&') {
                if (const char32_t c = reference(s, i)) {
                    if (QChar::requiresSurrogates(c)) {
                        put(QChar(QChar::highSurrogate(c)), verbatim);
                        put(QChar(QChar::lowSurrogate(c)), verbatim);
                    } else {
                        put(QChar(char16_t(c)), verbatim);
                    }
                    continue;
                }
            }
            put(s[i], verbatim);
            ++i;
        }
    }

    // The character a reference at s[i] stands for, i moved past it; 0 when there is none there.
    char32_t reference(QStringView s, qsizetype& i) const {
        qsizetype j = i + 1;
        if (j < s.size() && s[j] == u'#') {
            ++j;
            const bool hex = j < s.size() && (s[j] == u'x' || s[j] == u'X');
            if (hex)
                ++j;
            const qsizetype digits = j;
            char32_t value = 0;
            for (int d; j < s.size() && (d = digitValue(s[j], hex)) >= 0; ++j)
                if (value <= 0x10FFFF) // past that it is no character, however many digits follow
                    value = value * (hex ? 16 : 10) + char32_t(d);
            if (j == digits)
                return 0;
            if (j < s.size() && s[j] == u';')
                ++j;
            i = j;
            return numericReference(value);
        }
        const qsizetype start = j;
        while (j < s.size() && j - start < 32 && isAlnum(s[j]))
            ++j;
        if (j == start)
            return 0;
        std::string name;
        for (QChar c : s.sliced(start, j - start))
            name += char(c.unicode());
        const char32_t c = namedReference(name);
        if (c == 0)
            return 0;
        // Old mail leaves out the ';' ("&nbsp "), as browsers allow.
        i = j < s.size() && s[j] == u';' ? j + 1 : j;
        return c;
    }

    void put(QChar c, bool verbatim) {
        if (verbatim) {
            const bool skip = m_skipNewline && (c == u'\n' || c == u'\r');
            const bool secondHalf = m_cr && c == u'\n';
            m_cr = c == u'\r';
            if (!skip || c == u'\n')
                m_skipNewline = false;
            if (skip || secondHalf)
                return;
            m_out += c == u'\r' ? QChar(u'\n') : c.isNull() ? QChar(QChar::ReplacementCharacter) : c;
            return;
        }
        m_skipNewline = false;
        if (isSpace(c)) {
            m_space = true;
            return;
        }
        if (m_space && !atLineStart())
            m_out += u' ';
        m_space = false;
        if (c == QChar::Nbsp)
            c = u' ';
        else if (c.isNull())
            c = QChar::ReplacementCharacter;
        m_out += c;
    }

    bool atLineStart() const { return m_out.isEmpty() || m_out.back() == u'\n'; }

    void blockBreak() {
        if (m_hidden > 0)
            return;
        m_space = false;
        if (!atLineStart())
            m_out += u'\n';
    }

    void lineBreak() {
        if (m_hidden > 0)
            return;
        m_space = false;
        m_out += u'\n';
    }

    const QStringView m_in;
    const qsizetype m_size;
    qsizetype m_pos = 0;
    QString m_out;
    bool m_space = false; // blanks seen since the last character shown
    bool m_skipNewline = false;
    bool m_cr = false;
    int m_pre = 0;    // open <pre> elements
    int m_hidden = 0; // open <template> elements
};

} // namespace

QString HtmlToText(QStringView html) {
    return Converter(html).run();
}
