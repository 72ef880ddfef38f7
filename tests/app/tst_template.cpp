/*
 * Tests the template stream that Save as Template writes and Load Template reads. The stream is a
 * 12-byte signature and version, a top-level node count, then nested chunks, each a type, a size
 * and a body. A node chunk (type 1) holds a base chunk (type 2), with the child count, row height,
 * state bits and the children, and a payload chunk (type 4) with the task fields. The helpers in
 * the anonymous namespace build such streams byte by byte for the reader's cases. The tests check
 * the written bytes, that a second save changes nothing, the reader's exact messages for broken
 * input, how tasks are renumbered and links remapped, the UTF-8 or Windows-1252 text decoding, and
 * the dates outside the calendar.
 */
#include "dm/Template.h"
#include "os/TextEncoding.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// ReadTemplateData is compared against these exact texts, and an empty string means the read
// succeeded.
const QString kNotEnoughData = QStringLiteral("Unable to load tree structure, not enough data available.");
const QString kWrongFormat = QStringLiteral("Unable to load tree structure, the format is wrong.");
const QString kUnknownVersion = QStringLiteral("Unable to load tree structure, the version is unknown.");
const QString kAnchorMissing = QStringLiteral("Stream data corrupt. A node's anchor chunk is missing.");
const QString kDataAfterEnd =
    QStringLiteral("Stream data corrupt. Unexpected data after node's end position.");

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text)); // blanks and line breaks are skipped
}

// Two projects of two tasks as Save as Template writes them, field by field: the tasks held their
// database ids 5071 and 88, and the second one links the first.
const QByteArray kTwoProjects = hex(
    // signature, version 2; two top-level nodes
    "45 20 56 00 54 00 02 00 20 00 46 20  02 00 00 00"
    // "Alpha": node chunk of 193 bytes; base chunk 17 + 101; one child, row height 18,
    // initialised | expanded | has children | visible, alignment, check state, check type, reserved
    "01 00 00 00 c1 00 00 00  02 00 00 00 76 00 00 00"
    "01 00 00 00  12 00 00 00  e1 00  00 00 00  00 00 00 00"
    // its child "Café": node chunk of 93 bytes; base chunk 17; no children; initialised | visible
    "01 00 00 00 5d 00 00 00  02 00 00 00 11 00 00 00"
    "00 00 00 00  12 00 00 00  81 00  00 00 00  00 00 00 00"
    // its payload chunk of 60 bytes: ID 1, title 5 UTF-8 bytes + zero, status 1, priority 2,
    // nobody, start none, due 45306.5, est. none, description "x", no links
    "04 00 00 00 3c 00 00 00"
    "01 00 00 00 00 00 00 00  06 00 00 00 43 61 66 c3 a9 00  01 00  02 00  ff ff ff ff"
    "00 00 00 00 00 00 00 00  00 00 00 00 50 1f e6 40  00 00 00 00 00 00 00 00"
    "02 00 00 00 78 00  00 00 00 00"
    // payload of "Alpha", 59 bytes: ID -1, status 1, priority 5, owner 3, start 45292
    "04 00 00 00 3b 00 00 00"
    "ff ff ff ff ff ff ff ff  06 00 00 00 41 6c 70 68 61 00  01 00  05 00  03 00 00 00"
    "00 00 00 00 80 1d e6 40  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
    "01 00 00 00 00  00 00 00 00"
    // "Beta": node chunk of 195 bytes; base chunk 17 + 104; one child; collapsed
    "01 00 00 00 c3 00 00 00  02 00 00 00 79 00 00 00"
    "01 00 00 00  12 00 00 00  c1 00  00 00 00  00 00 00 00"
    // its child "B": node chunk of 96 bytes
    "01 00 00 00 60 00 00 00  02 00 00 00 11 00 00 00"
    "00 00 00 00  12 00 00 00  81 00  00 00 00  00 00 00 00"
    // its payload, 63 bytes: ID 2, assigned to 7, one link: task 1
    "04 00 00 00 3f 00 00 00"
    "02 00 00 00 00 00 00 00  02 00 00 00 42 00  01 00  05 00  07 00 00 00"
    "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
    "01 00 00 00 00  01 00 00 00  01 00 00 00 00 00 00 00"
    // payload of "Beta", 58 bytes
    "04 00 00 00 3a 00 00 00"
    "ff ff ff ff ff ff ff ff  05 00 00 00 42 65 74 61 00  01 00  05 00  ff ff ff ff"
    "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
    "01 00 00 00 00  00 00 00 00");
// The first project ends after 16 header bytes (signature, version and top-level count) and 201
// node bytes: an 8-byte chunk header plus the 193-byte body of "Alpha". everyCutFailsCleanly
// expects a cut at exactly this point to load one root.
constexpr qsizetype kFirstProjectEnd = 16 + 201;

// The defaults of 1, 5 and -1 match the status, priority and assignee that payload() writes, so
// nodes built here and streams built by hand agree. Projects are given id -1, the id that
// isProject is tested against.
TemplateNode node(qint64 id, const QString& title, std::vector<TemplateNode> children = {}) {
    TemplateNode n;
    n.ID = id;
    n.Title = title;
    n.Status = 1;
    n.Priority = 5;
    n.AssignedTo = -1;
    n.Children = std::move(children);
    return n;
}

// The plan of kTwoProjects before numbering: "Café" holds database id 5071 and "B" holds 88, with
// a link to 5071. NumberTemplateTasks must turn these into 1, 2 and the link {1}.
std::vector<TemplateNode> twoProjectPlan() {
    TemplateNode cafe = node(5071, QStringLiteral("Café"));
    cafe.Priority = 2;
    cafe.Due = 45306.5;
    cafe.Description = QStringLiteral("x");
    TemplateNode alpha = node(-1, QStringLiteral("Alpha"), {cafe});
    alpha.AssignedTo = 3;
    alpha.StartDate = 45292;
    alpha.Expanded = true;
    TemplateNode b = node(88, QStringLiteral("B"));
    b.AssignedTo = 7;
    b.PredIDs = {5071};
    std::vector<TemplateNode> plan;
    plan.push_back(alpha);
    plan.push_back(node(-1, QStringLiteral("Beta"), {b}));
    return plan;
}

// Streams built field by field in the test, for the reader's cases.
class Bytes {
  public:
    // Appends v as its sizeof(T) little-endian bytes, whatever the host's byte order.
    template <typename T> Bytes& put(T v) {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        m_bytes.append(b, sizeof(T));
        return *this;
    }
    Bytes& u16(quint16 v) { return put(v); }
    Bytes& u32(quint32 v) { return put(v); }
    Bytes& i32(qint32 v) { return put(v); }
    Bytes& i64(qint64 v) { return put(v); }
    // The double's bit pattern is copied into a quint64, so it is written as the 8 little-endian
    // bytes of its IEEE-754 form.
    Bytes& f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        return put(bits);
    }
    // A text is written as an i32 length that counts a closing zero byte, then the bytes, then
    // that zero. "ab" becomes 3, 'a', 'b', 0.
    Bytes& text(const QByteArray& t) { return i32(qint32(t.size() + 1)).raw(t).raw(QByteArray(1, '\0')); }
    Bytes& raw(const QByteArray& b) {
        m_bytes.append(b);
        return *this;
    }
    operator QByteArray() const { return m_bytes; }

  private:
    QByteArray m_bytes;
};

// Field order follows aggregate initialisation, so {5, "Caf\xE9", "x"} sets the id, title and
// description, and leaves no links and a due date of 0.
struct PayloadFields {
    qint64 id = 1;
    QByteArray title = "T";
    QByteArray description;
    QList<qint64> links;
    double due = 0;
};

QByteArray payload(const PayloadFields& f) {
    Bytes b;
    // Field order: id i64, title, status i16, priority i16, assignee i32, start, due and estimate
    // as f64, description, then the link count i32 and each link as i64. A "T" title with no
    // description and no links takes 55 bytes.
    b.i64(f.id).text(f.title).put(qint16(1)).put(qint16(5)).i32(-1).f64(0).f64(f.due).f64(0);
    b.text(f.description).i32(qint32(f.links.size()));
    for (qint64 id : f.links)
        b.i64(id);
    return b;
}

QByteArray payloadOf(qint64 id, const QByteArray& title, const QList<qint64>& links = {}) {
    PayloadFields f;
    f.id = id;
    f.title = title;
    f.links = links;
    return payload(f);
}

// A chunk is a u32 type and a u32 body size, followed by the body. Its total length is the size
// plus 8.
QByteArray chunk(quint32 type, const QByteArray& body) {
    return Bytes().u32(type).u32(quint32(body.size())).raw(body);
}

// The base body is the child count, a row height of 18, the u16 state bits, 3 zero bytes and a u32
// 0, which makes 17 bytes, followed by the children's node chunks. The default states 0x81 are
// those of a leaf, and 0xE1 those of an expanded parent, as in kTwoProjects.
QByteArray nodeChunk(const QByteArray& payloadBytes, const QList<QByteArray>& children = {},
                     quint16 states = 0x81) {
    QByteArray kids;
    for (const QByteArray& c : children)
        kids += c;
    const QByteArray base =
        Bytes().u32(quint32(children.size())).u32(18).u16(states).raw(QByteArray(3, '\0')).u32(0).raw(kids);
    return chunk(1, chunk(2, base) + chunk(4, payloadBytes));
}

QByteArray stream(const QList<QByteArray>& nodes) {
    Bytes b;
    // Writes the same signature units and version 2 as kTwoProjects, then the top-level count
    // taken from the list.
    b.u16(0x2045).u16(0x0056).u16(0x0054).u16(2).u16(0x0020).u16(0x2046).u32(quint32(nodes.size()));
    for (const QByteArray& n : nodes)
        b.raw(n);
    return b;
}

// Overwrites 4 bytes at offset `at` with a little-endian value. Used to corrupt a size or count
// field in an otherwise valid stream.
QByteArray withU32(QByteArray bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}

// Numbers the tasks before writing, which is the order writesTwoProjectsExactly also uses.
QByteArray saved(std::vector<TemplateNode> roots) {
    NumberTemplateTasks(roots);
    return WriteTemplateData(roots);
}

// Load Template followed by Save as Template.
QByteArray loadAndSave(const QByteArray& data) {
    std::vector<TemplateNode> roots;
    const QString error = ReadTemplateData(data, roots);
    if (!error.isEmpty())
        return "<" + error.toUtf8() + ">";
    return saved(std::move(roots));
}

// Lists every node in pre-order: each parent before its children, and siblings in order. The
// pointers stay valid only while roots is left unchanged.
std::vector<const TemplateNode*> inTreeOrder(const std::vector<TemplateNode>& roots) {
    std::vector<const TemplateNode*> out;
    for (const TemplateNode& n : roots) {
        out.push_back(&n);
        const auto below = inTreeOrder(n.Children);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// Builds depth levels of node chunks: the task "leaf" innermost, and a project with states 0xE1
// around it at each outer level.
QByteArray nested(int depth) {
    QByteArray n = nodeChunk(payloadOf(1, "leaf"));
    for (int i = 1; i < depth; ++i)
        n = nodeChunk(payloadOf(-1, "p"), {n}, 0xE1);
    return n;
}

} // namespace

class TestTemplate : public QObject {
    Q_OBJECT

  private slots:
    void writesTwoProjectsExactly() {
        std::vector<TemplateNode> plan = twoProjectPlan();
        NumberTemplateTasks(plan);
        // Both sides are compared as spaced hex, so a failure prints bytes that can be lined up
        // against the annotated constant.
        QCOMPARE(WriteTemplateData(plan).toHex(' '), kTwoProjects.toHex(' '));
        // The numbers stay in the records; the link follows its task to its new number.
        QCOMPARE(plan[0].Children[0].ID, 1);
        QCOMPARE(plan[1].Children[0].ID, 2);
        QCOMPARE(plan[1].Children[0].PredIDs, QList<qint64>{1});
    }

    void readsTwoProjects() {
        std::vector<TemplateNode> roots;
        QCOMPARE(ReadTemplateData(kTwoProjects, roots), QString());
        QCOMPARE(roots.size(), 2u);
        const TemplateNode& alpha = roots[0];
        QVERIFY(alpha.isProject());
        QCOMPARE(alpha.Title, QStringLiteral("Alpha"));
        QCOMPARE(alpha.AssignedTo, 3);
        QCOMPARE(alpha.StartDate, 45292.0);
        QVERIFY(alpha.Expanded);
        QCOMPARE(alpha.Children.size(), 1u);
        const TemplateNode& cafe = alpha.Children[0];
        QCOMPARE(cafe.ID, 1);
        QCOMPARE(cafe.Title, QStringLiteral("Café"));
        QCOMPARE(cafe.Priority, 2);
        QCOMPARE(cafe.Due, 45306.5);
        QCOMPARE(cafe.Description, QStringLiteral("x"));
        QVERIFY(!roots[1].Expanded);
        const TemplateNode& b = roots[1].Children[0];
        QCOMPARE(b.Title, QStringLiteral("B"));
        QCOMPARE(b.AssignedTo, 7);
        QCOMPARE(b.PredIDs, QList<qint64>{1});
    }

    void loadAndSaveKeepsTheBytes() {
        QByteArray data = kTwoProjects;
        // Three rounds show that a loaded and saved stream loads and saves again to the same
        // bytes.
        for (int round = 0; round < 3; ++round) {
            data = loadAndSave(data);
            QCOMPARE(data.toHex(' '), kTwoProjects.toHex(' '));
        }
    }

    // Whatever a template held, the first save settles it: the next load and save changes nothing.
    void secondSaveIsStable_data() {
        QTest::addColumn<QByteArray>("data");
        // Titles in Windows-1252 bytes. After the first save they are UTF-8, and the second save
        // must keep them that way.
        QTest::newRow("Windows-1252 text") << stream({nodeChunk(payload({5, "Caf\xE9", "na\xEFve \x80"}))});
        QTest::newRow("database ids and repeated ids")
            << stream({nodeChunk(payloadOf(-1, "P"),
                                 {nodeChunk(payloadOf(70, "a")), nodeChunk(payloadOf(70, "b", {70})),
                                  nodeChunk(payloadOf(9, "c", {70, 70}))},
                                 0xE1)});
        // An unknown chunk of type 7 comes before the base. The base has no children, all state
        // bits set and seven 0x55 filler bytes, and the payload carries 4 extra bytes. The first
        // save drops or normalises all of this.
        QTest::newRow("unknown chunk, payload longer than its fields") << stream({chunk(
            1, chunk(7, "xyz") + chunk(2, Bytes().u32(0).u32(30).u16(0xFFFF).raw(QByteArray(7, '\x55'))) +
                   chunk(4, payloadOf(3, "t") + "tail"))});
        QTest::newRow("a node without payload") << stream({chunk(1, {})});
        QTest::newRow("byte-order mark in a title") << stream({nodeChunk(payloadOf(1, "\xEF\xBB\xBFx"))});
    }
    void secondSaveIsStable() {
        QFETCH(QByteArray, data);
        const QByteArray once = loadAndSave(data);
        QVERIFY2(!once.startsWith('<'), once.constData());
        QCOMPARE(loadAndSave(once).toHex(' '), once.toHex(' '));
    }

    void readerMessages_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const QByteArray good = stream({nodeChunk(payloadOf(1, "t"))});
        // Offsets into good: node is where the first node chunk starts, after the 16-byte header.
        // payloadAt skips the node header, the base header and the 17-byte base body. fields is
        // the first payload byte, so fields + 8 is the title length, right after the i64 id.
        const qsizetype node = 16, payloadAt = node + 8 + 8 + 17, fields = payloadAt + 8;

        QTest::newRow("empty") << QByteArray() << kNotEnoughData;
        QTest::newRow("11 bytes") << good.left(11) << kNotEnoughData;
        QTest::newRow("no top-level count") << good.left(14) << kNotEnoughData;
        // Changing byte 0, 3, 4 or 11 of the signature is rejected. Changing byte 8 is not, and
        // that row expects success.
        QTest::newRow("signature unit 1") << QByteArray(good).replace(0, 1, "\x46") << kWrongFormat;
        QTest::newRow("signature unit 2") << QByteArray(good).replace(3, 1, "\x01") << kWrongFormat;
        QTest::newRow("signature unit 3") << QByteArray(good).replace(4, 1, "\x55") << kWrongFormat;
        QTest::newRow("signature unit 6") << QByteArray(good).replace(11, 1, "\x21") << kWrongFormat;
        QTest::newRow("signature unit 5 is not checked")
            << QByteArray(good).replace(8, 1, "\x21") << QString();
        QTest::newRow("version 3") << QByteArray(good).replace(6, 1, "\x03") << kUnknownVersion;
        QTest::newRow("version 0xFFFF") << QByteArray(good).replace(6, 2, "\xFF\xFF") << kUnknownVersion;
        // Four bytes are shorter than the header, so the shortness is reported before any format
        // check.
        QTest::newRow("short signature of a wrong format") << QByteArray("PK\x03\x04") << kNotEnoughData;

        QTest::newRow("top-level chunk is no node")
            << QByteArray(good).replace(node, 1, "\x02") << kAnchorMissing;
        QTest::newRow("child chunk is no node")
            << stream({chunk(1, chunk(2, Bytes().u32(1).u32(18).u16(0xC1).raw(QByteArray(7, '\0'))) +
                                    chunk(4, payloadOf(1, "t")))})
            << kAnchorMissing;
        // A node size one byte short ends the node inside its payload and gives kDataAfterEnd. A
        // node size 8 bytes past the end of the blob gives kNotEnoughData.
        QTest::newRow("node ends inside its payload")
            << withU32(good, node + 4, quint32(good.size() - node - 8 - 1)) << kDataAfterEnd;
        QTest::newRow("node claims more than the blob holds")
            << withU32(good, node + 4, quint32(good.size() - node - 8 + 8)) << kNotEnoughData;
        QTest::newRow("payload chunk past the blob") << withU32(good, payloadAt + 4, 1000) << kNotEnoughData;
        QTest::newRow("unknown chunk is skipped")
            << stream({chunk(1, chunk(9, "skip me") + chunk(4, payloadOf(1, "t")))}) << QString();
        QTest::newRow("unknown chunk past the blob")
            << stream({chunk(1, Bytes().u32(9).u32(0xFFFFFFF0))}) << kNotEnoughData;
        QTest::newRow("chunk header cut") << stream({chunk(1, Bytes().u32(9))}) << kNotEnoughData;
        QTest::newRow("payload of size 0 is none") << stream({chunk(1, chunk(4, {}))}) << QString();

        // Every text holds at least its zero byte, so a length of 0 is as invalid as a negative
        // one or one that runs past the payload.
        QTest::newRow("title length 0") << withU32(good, fields + 8, 0) << kDataAfterEnd;
        QTest::newRow("title length negative") << withU32(good, fields + 8, 0xFFFFFFFF) << kDataAfterEnd;
        QTest::newRow("title longer than the payload") << withU32(good, fields + 8, 60) << kDataAfterEnd;
        // good has no links, so its last 4 bytes are the link count.
        const qsizetype linkCount = good.size() - 4;
        QTest::newRow("link count negative") << withU32(good, linkCount, 0x80000000) << kDataAfterEnd;
        QTest::newRow("link count past the payload") << withU32(good, linkCount, 1) << kDataAfterEnd;
        QTest::newRow("payload one byte short of its fields")
            << stream({chunk(1, chunk(4, payloadOf(1, "").chopped(1)))}) << kDataAfterEnd;

        // Nesting 100 deep reads, and 300 deep is refused, as is a stream of 300000 top-level
        // nodes.
        QTest::newRow("nested 100 deep") << stream({nested(100)}) << QString();
        QTest::newRow("nested 300 deep") << stream({nested(300)}) << kDataAfterEnd;
        QByteArray many = stream({});
        for (int i = 0; i < 300000; ++i)
            many += chunk(1, {});
        QTest::newRow("more nodes than any plan") << withU32(many, 12, 300000) << kDataAfterEnd;
    }
    void readerMessages() {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        std::vector<TemplateNode> roots;
        QCOMPARE(ReadTemplateData(data, roots), message);
        // Any failed read must leave roots empty, with nothing kept of a partly read tree.
        if (!message.isEmpty())
            QVERIFY(roots.empty());
    }

    // Top-level nodes are read while data remains: a blob cut between them loads the first ones.
    void everyCutFailsCleanly() {
        // Every prefix of kTwoProjects is tried. A length of 16 is the header with the count and
        // no node, so it reads zero roots. kFirstProjectEnd reads one root. Every other length
        // must fail with one of the two messages and never crash.
        for (qsizetype length = 0; length < kTwoProjects.size(); ++length) {
            std::vector<TemplateNode> roots;
            const QString message = ReadTemplateData(QByteArrayView(kTwoProjects).first(length), roots);
            if (length == 16 || length == kFirstProjectEnd) {
                QCOMPARE(message, QString());
                QCOMPARE(roots.size(), length == 16 ? 0u : 1u);
            } else {
                QVERIFY2(message == kNotEnoughData || message == kDataAfterEnd,
                         qPrintable(QStringLiteral("%1 bytes: \"%2\"").arg(length).arg(message)));
            }
        }
    }

    // The version 1 stream holds "P" with tasks a and b, where b links a, followed by "Q". The
    // test expects the structure and the link to load the same as in version 2.
    void version1Stream() {
        // No top-level count; a 12-byte base body with one byte of state bits.
        auto v1Node = [](const QByteArray& body, const QList<QByteArray>& children) {
            QByteArray kids;
            for (const QByteArray& c : children)
                kids += c;
            const QByteArray base =
                Bytes().u32(quint32(children.size())).u32(18).raw(QByteArray("\xFF\0\0\0", 4)).raw(kids);
            return chunk(1, chunk(2, base) + chunk(4, body));
        };
        const QByteArray data = Bytes()
                                    .u16(0x2045)
                                    .u16(0x0056)
                                    .u16(0x0054)
                                    .u16(1)
                                    .u16(0x0020)
                                    .u16(0x2046)
                                    .raw(v1Node(payloadOf(-1, "P"), {v1Node(payloadOf(1, "a"), {}),
                                                                     v1Node(payloadOf(2, "b", {1}), {})}))
                                    .raw(v1Node(payloadOf(-1, "Q"), {}));
        std::vector<TemplateNode> roots;
        QCOMPARE(ReadTemplateData(data, roots), QString());
        QCOMPARE(roots.size(), 2u);
        QCOMPARE(roots[0].Children.size(), 2u);
        QCOMPARE(roots[0].Children[1].Title, QStringLiteral("b"));
        QCOMPARE(roots[0].Children[1].PredIDs, QList<qint64>{1});
        QCOMPARE(roots[1].Title, QStringLiteral("Q"));
        // The state byte is written as 0xFF, yet the root is expected to load collapsed.
        QVERIFY(!roots[0].Expanded);
    }

    // Tasks under one project, in tree order: their stored ids and links, and the links kept.
    void linksAfterLoading_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QList<QList<qint64>>>("links");
        QTest::addColumn<QList<QList<qint64>>>("kept");
        using L = QList<QList<qint64>>;
        QTest::newRow("number of no node") << QList<qint64>{1, 2} << L{{}, {7, 1}} << L{{}, {1}};
        QTest::newRow("the projects' -1") << QList<qint64>{1, 2} << L{{-1}, {}} << L{{}, {}};
        QTest::newRow("itself") << QList<qint64>{1, 2} << L{{1, 2}, {}} << L{{2}, {}};
        QTest::newRow("the same task twice")
            << QList<qint64>{1, 2, 3} << L{{}, {}, {1, 2, 1}} << L{{}, {}, {1, 2}};
        QTest::newRow("repeated id names the first holder")
            << QList<qint64>{4, 4, 5} << L{{}, {4}, {4}} << L{{}, {4}, {4}};
        QTest::newRow("first holder of a repeated id links itself")
            << QList<qint64>{4, 4} << L{{4}, {}} << L{{}, {}};
        QTest::newRow("order kept") << QList<qint64>{1, 2, 3, 4} << L{{}, {}, {}, {3, 1, 2}}
                                    << L{{}, {}, {}, {3, 1, 2}};
    }
    void linksAfterLoading() {
        QFETCH(QList<qint64>, ids);
        QFETCH(QList<QList<qint64>>, links);
        QFETCH(QList<QList<qint64>>, kept);
        QList<QByteArray> tasks;
        for (qsizetype i = 0; i < ids.size(); ++i)
            tasks.append(nodeChunk(payloadOf(ids[i], "t", links[i])));
        // A project's links are never kept.
        std::vector<TemplateNode> roots;
        // The project links ids[0], and that link must be dropped.
        QCOMPARE(ReadTemplateData(stream({nodeChunk(payloadOf(-1, "P", {ids[0]}), tasks, 0xE1)}), roots),
                 QString());
        QVERIFY(roots[0].PredIDs.isEmpty());
        QList<QList<qint64>> actual;
        for (const TemplateNode& t : roots[0].Children)
            actual.append(t.PredIDs);
        QCOMPARE(actual, kept);
    }

    // Trace: tasks are given 1, 2, 3 in tree order. deep (300) becomes 1, own (12) becomes 2,
    // other (7) becomes 3, and projects keep -1. Links are remapped through the old ids: {12, 999}
    // becomes {2}, {300} becomes {1}, {12, 300} becomes {2, 1}.
    void numbersTasksInTreeOrder() {
        // Depth first, parents before children: a sub-project's task comes before its parent's own task.
        TemplateNode deep = node(300, QStringLiteral("deep"));
        deep.PredIDs = {12, 999};
        TemplateNode own = node(12, QStringLiteral("own"));
        own.PredIDs = {300};
        TemplateNode other = node(7, QStringLiteral("other"));
        other.PredIDs = {12, 300};
        std::vector<TemplateNode> plan;
        plan.push_back(node(-1, QStringLiteral("P1"), {node(-1, QStringLiteral("S"), {deep}), own}));
        plan.push_back(node(-1, QStringLiteral("P2"), {other}));
        NumberTemplateTasks(plan);

        const auto order = inTreeOrder(plan);
        QList<qint64> ids;
        for (const TemplateNode* n : order)
            ids.append(n->ID);
        QCOMPARE(ids, (QList<qint64>{-1, -1, 1, 2, -1, 3}));
        QCOMPARE(order[2]->PredIDs, (QList<qint64>{2})); // 999 named no task
        QCOMPARE(order[3]->PredIDs, (QList<qint64>{1}));
        QCOMPARE(order[5]->PredIDs, (QList<qint64>{2, 1}));
    }

    // An empty title and description are a length of 1 and a zero byte; three links in link order.
    void payloadLayout() {
        TemplateNode t = node(3, QString());
        t.PredIDs = {2, 9, 1};
        QByteArray bytes;
        // Appends the payload bytes of a single node, without any chunk header.
        ScratchTreeSaveNode(bytes, t);
        QCOMPARE(bytes.toHex(' '),
                 hex("03 00 00 00 00 00 00 00  01 00 00 00 00  01 00  05 00  ff ff ff ff"
                     "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
                     "01 00 00 00 00  03 00 00 00"
                     "02 00 00 00 00 00 00 00  09 00 00 00 00 00 00 00  01 00 00 00 00 00 00 00")
                     .toHex(' '));
        TemplateNode back;
        back.Title = QStringLiteral("stale");
        // Loading must overwrite the existing "stale" title, not keep it when the stored title is
        // empty.
        QVERIFY(ScratchTreeLoadNode(bytes, back));
        QCOMPARE(back.Title, QString());
        QCOMPARE(back.Description, QString());
        QCOMPARE(back.PredIDs, t.PredIDs);
        // Without links the fields take 54 bytes, so 53 bytes stop before the link count and the
        // load fails.
        QVERIFY(!ScratchTreeLoadNode(QByteArrayView(bytes).first(53), back));
    }

    // 0xE9 and 0x80 are decoded as Windows-1252, and 0x81, which has no Windows-1252 character,
    // keeps its value as U+0081.
    void windows1252Text() {
        std::vector<TemplateNode> roots;
        QCOMPARE(ReadTemplateData(stream({nodeChunk(payload({1, "Caf\xE9 \x80\x81", "na\xEFve"}))}), roots),
                 QString());
        QCOMPARE(roots[0].Title, QStringLiteral(u"Café €\u0081"));
        QCOMPARE(roots[0].Description, QStringLiteral(u"naïve"));
        // Saved again as UTF-8, and read back as the same text.
        const QByteArray once = saved(roots);
        // The saved title is 11 UTF-8 bytes plus the zero byte, which gives the length 0x0C before
        // it.
        QVERIFY(once.contains(QByteArray("\x0C\0\0\0Caf\xC3\xA9 \xE2\x82\xAC\xC2\x81\0", 16)));
        QCOMPARE(ReadTemplateData(once, roots), QString());
        QCOMPARE(roots[0].Title, QStringLiteral(u"Café €\u0081"));
    }

    // A due date that is NaN, infinite, huge, before 1 January 1 or from 1 January 10000 onwards
    // is read as 0. The last day of the calendar's range, with a time of day, is kept as stored.
    void datesOutsideTheCalendar_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("read");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("infinity") << inf << 0.0;
        QTest::newRow("minus infinity") << -inf << 0.0;
        QTest::newRow("huge") << 1e300 << 0.0;
        QTest::newRow("before the year 1") << -693593.5 << 0.0;
        QTest::newRow("1 January 10000") << 2958466.0 << 0.0;
        QTest::newRow("1 January 1") << -693593.0 << -693593.0;
        QTest::newRow("31 December 9999, evening") << 2958465.75 << 2958465.75;
        QTest::newRow("an afternoon") << 45306.5 << 45306.5;
    }
    void datesOutsideTheCalendar() {
        QFETCH(double, stored);
        QFETCH(double, read);
        PayloadFields f;
        f.due = stored;
        TemplateNode n;
        QVERIFY(ScratchTreeLoadNode(payload(f), n));
        QCOMPARE(n.Due, read);
    }

    // Expected results: input that is well-formed UTF-8 throughout decodes as UTF-8, byte-order
    // mark and zero bytes included. Any malformed sequence, whether overlong, a surrogate, above
    // U+10FFFF, cut off or a stray continuation byte, turns the whole input into Windows-1252,
    // with one code point per byte.
    void decodeText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("plain") << QStringLiteral("plain");
        QTest::newRow("UTF-8, two to four bytes")
            << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << QStringLiteral(u"é€😀");
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral(u"\uFEFFx");
        QTest::newRow("zero byte inside") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("Windows-1252 accents")
            << QByteArray("Caf\xE9 na\xEFve") << QStringLiteral(u"Café naïve");
        QTest::newRow("Windows-1252 0x80..0x9F")
            << QByteArray(
                   "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98"
                   "\x99\x9A\x9B\x9C\x9E\x9F")
            << QStringLiteral(u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
        QTest::newRow("unassigned bytes keep their value")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << QStringLiteral(u"À¯");
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << QStringLiteral(u"à€¯");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral(u"í\u00A0€");
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral(u"ô\u0090€€");
        QTest::newRow("sequence cut at the end") << QByteArray("ok\xC3") << QStringLiteral(u"okÃ");
        QTest::newRow("lone continuation byte") << QByteArray("\xA9") << QStringLiteral(u"©");
        QTest::newRow("one bad byte makes all Windows-1252")
            << QByteArray("\xC3\xA9\xE9") << QStringLiteral(u"Ã©é");
        QTest::newRow("highest code points")
            << QByteArray("\xEF\xBF\xBF\xF4\x8F\xBF\xBF") << QString::fromUcs4(U"\uFFFF\U0010FFFF", 2);
    }
    void decodeText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString decoded = os::decodeUtf8OrCp1252(bytes);
        QCOMPARE(decoded, text);
        // isWellFormedUtf8 must agree with whether the decoded text encodes back to exactly the
        // input bytes. For the Windows-1252 rows, both sides are false.
        QCOMPARE(os::isWellFormedUtf8(bytes), decoded.toUtf8() == bytes);
    }
};

// No QApplication is created, because these tests only read and write bytes.
QTEST_APPLESS_MAIN(TestTemplate)
#include "tst_template.moc"
