/*
 * Writes and reads the template form of a scratchpad tree, all little-endian: six 16-bit header
 * units, a root count, then each node as a chunk holding a base chunk and a payload chunk. The
 * base chunk holds the child count, row height, state bits and then the children's chunks.
 * writeNode leaves each size zero and patches it once the content behind it is known.
 * ReadTemplateData checks the header and hands the rest to a TreeReader, whose Cursor never reads
 * past its bytes, then drops links that name no single other task.
 */
#include "dm/Template.h"

#include "os/TextEncoding.h"

#include <QHash>
#include <QSet>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Units 0 to 2 and 5 must match on reading; unit 3 is written from here and read back as the
// version, and unit 4 is not compared.
constexpr quint16 kSignature[6] = {0x2045, 0x0056, 0x0054, 2, 0x0020, 0x2046};
constexpr quint16 kVersion = 2;

// Chunk types; a reader skips any type other than base and payload by its stated size.
constexpr quint32 kNodeChunk = 1;
constexpr quint32 kBaseChunk = 2;
constexpr quint32 kPayloadChunk = 4;
// Base chunk body: 4 bytes child count, 4 row height, 2 state bits, three single bytes and 4 more,
// 17 in all; older streams hold 12 bytes, of which only the first 8 are read.
constexpr int kBaseBodySize = 17;
constexpr int kBaseBodySizeV1 = 12;

// State bits of the base chunk: writing always sets the first and last and the others as the node
// has them; reading takes back only kExpanded.
constexpr quint16 kInitialised = 0x0001;
constexpr quint16 kExpanded = 0x0020;
constexpr quint16 kHasChildren = 0x0040;
constexpr quint16 kVisible = 0x0080;

// Hostile data must not nest deeper than the stack (and every later walk of the tree) can take, nor
// hold more nodes than a plan ever has.
constexpr int kMaxDepth = 256;
// Counted over the whole stream by one TreeReader, roots and descendants alike; either limit ends
// the load with the data-after-end message.
constexpr int kMaxNodes = 250000;

// Days from 30 December 1899 to 1 January of the years 1 and 10000.
constexpr double kFirstDay = -693593;
constexpr double kEndDay = 2958466;

const char* const kNotEnoughData = "Unable to load tree structure, not enough data available.";
const char* const kWrongFormat = "Unable to load tree structure, the format is wrong.";
const char* const kUnknownVersion = "Unable to load tree structure, the version is unknown.";
const char* const kAnchorMissing = "Stream data corrupt. A node's anchor chunk is missing.";
const char* const kDataAfterEnd = "Stream data corrupt. Unexpected data after node's end position.";

template <typename T> void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void putDouble(QByteArray& out, double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put(out, bits);
}

void putText(QByteArray& out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    put(out, qint32(bytes.size() + 1));
    out.append(bytes);
    out.append('\0');
}

void patch32(QByteArray& out, qsizetype at, quint32 value) {
    qToLittleEndian(value, out.data() + at);
}

// Layout from start: node type, node size at start+4, base type at start+8, base size at start+12,
// base body from start+16, children inside the base chunk after the body. Each size counts the
// bytes after its own field. For a leaf with a 20-byte payload, the base size is 17 and the
// payload size field sits at 37 with value 20. The node size is 61 - 8 = 53.
void writeNode(QByteArray& out, const TemplateNode& node, quint32 rowHeight) {
    const qsizetype start = out.size();
    put(out, kNodeChunk);
    put(out, quint32(0));
    put(out, kBaseChunk);
    put(out, quint32(0));
    put(out, quint32(node.Children.size()));
    put(out, rowHeight);
    quint16 states = kInitialised | kVisible;
    if (!node.Children.empty())
        states |= kHasChildren;
    if (node.Expanded)
        states |= kExpanded;
    put(out, states);
    put(out, quint8(0)); // line alignment
    put(out, quint8(0)); // check state
    put(out, quint8(0)); // check type
    put(out, quint32(0));
    for (const TemplateNode& child : node.Children)
        writeNode(out, child, rowHeight);
    patch32(out, start + 12, quint32(out.size() - (start + 16)));

    put(out, kPayloadChunk);
    const qsizetype payloadSizeAt = out.size();
    put(out, quint32(0));
    ScratchTreeSaveNode(out, node);
    patch32(out, payloadSizeAt, quint32(out.size() - (payloadSizeAt + 4)));
    // Patched last, once the payload is appended, so the node size spans the base and payload
    // chunks.
    patch32(out, start + 4, quint32(out.size() - (start + 8)));
}

// Little-endian reads that never pass the end of their bytes.
class Cursor {
  public:
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    // skip does not check the bound; each caller first makes sure remaining() covers n.
    void skip(qsizetype n) { m_pos += n; }

    template <typename T> bool read(T& value) {
        if (remaining() < qsizetype(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return true;
    }
    bool readDouble(double& value) {
        quint64 bits;
        if (!read(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool readDate(double& value) {
        if (!readDouble(value))
            return false;
        // The scratchpad turns dates into calendar days; these would not survive that.
        if (!std::isfinite(value) || value < kFirstDay || value >= kEndDay)
            value = 0;
        return true;
    }
    // Stored length N: N - 1 bytes of text, then the terminating zero byte.
    bool readText(QString& text) {
        qint32 length;
        // A length below 1 cannot hold the terminating byte; the text is the first N - 1 bytes,
        // and the cursor moves past all N.
        if (!read(length) || length < 1 || remaining() < length)
            return false;
        text = os::decodeUtf8OrCp1252(m_bytes.sliced(m_pos, length - 1).toByteArray());
        m_pos += length;
        return true;
    }

  private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

class TreeReader {
  public:
    // m_in runs over the whole data, not a slice, so its positions index m_data directly when a
    // payload is sliced out.
    TreeReader(QByteArrayView data, quint16 version) : m_data(data), m_in(data), m_version(version) {}

    Cursor& in() { return m_in; }
    const char* error() const { return m_error; }

    bool readNode(TemplateNode& node, int depth) {
        if (depth > kMaxDepth || ++m_nodes > kMaxNodes)
            return fail(kDataAfterEnd);
        quint32 type, size;
        if (!m_in.read(type) || !m_in.read(size))
            return fail(kNotEnoughData);
        if (type != kNodeChunk)
            return fail(kAnchorMissing);
        // Chunks are read until the position reaches end; one that runs past it leaves pos unequal
        // to end and fails the node.
        const qint64 end = qint64(m_in.pos()) + size;
        while (m_in.pos() < end) {
            if (!m_in.read(type) || !m_in.read(size))
                return fail(kNotEnoughData);
            // The base chunk's extent is consumed by reading its body and then its children, not
            // by its stated size. Other chunks are checked against the remaining bytes and skipped
            // by size, the payload after being parsed.
            if (type == kBaseChunk) {
                if (!readBase(node, depth))
                    return false;
            } else {
                if (m_in.remaining() < qint64(size))
                    return fail(kNotEnoughData);
                // A payload of size 0 is never written; read as none, the node keeps its zero record.
                if (type == kPayloadChunk && size > 0 &&
                    !ScratchTreeLoadNode(m_data.sliced(m_in.pos(), size), node))
                    return fail(kDataAfterEnd);
                m_in.skip(size);
            }
        }
        if (m_in.pos() != end)
            return fail(kDataAfterEnd);
        return true;
    }

  private:
    bool readBase(TemplateNode& node, int depth) {
        quint32 childCount, rowHeight;
        if (!m_in.read(childCount) || !m_in.read(rowHeight))
            return fail(kNotEnoughData);
        // Version 2 reads the 10 bytes up to and including the state word and skips the other 7 of
        // 17; version 1 reads 8 and skips 4 of 12.
        if (m_version >= 2) {
            quint16 states;
            if (!m_in.read(states) || m_in.remaining() < kBaseBodySize - 10)
                return fail(kNotEnoughData);
            m_in.skip(kBaseBodySize - 10);
            node.Expanded = states & kExpanded;
        } else {
            // Older streams number their state bits differently; their nodes load collapsed.
            if (m_in.remaining() < kBaseBodySizeV1 - 8)
                return fail(kNotEnoughData);
            m_in.skip(kBaseBodySizeV1 - 8);
        }
        // childCount comes from the data; each child needs at least a node header, so a count
        // larger than the data ends on kNotEnoughData or on the node limit.
        for (quint32 i = 0; i < childCount; ++i) {
            TemplateNode child;
            if (!readNode(child, depth + 1))
                return false;
            node.Children.push_back(std::move(child));
        }
        return true;
    }

    bool fail(const char* message) {
        if (!m_error)
            m_error = message;
        return false;
    }

    QByteArrayView m_data;
    Cursor m_in;
    quint16 m_version;
    int m_nodes = 0;
    const char* m_error = nullptr;
};

void forEachNode(std::vector<TemplateNode>& nodes, const std::function<void(TemplateNode&)>& visit) {
    for (TemplateNode& node : nodes) {
        visit(node);
        forEachNode(node.Children, visit);
    }
}

// After loading, every link must name another task of the tree, once: the first task in tree order
// that holds the ID, as the scratchpad resolves them.
void keepResolvableLinks(std::vector<TemplateNode>& roots) {
    // The pointers stay valid because the second walk changes only PredIDs, never the vectors
    // holding the nodes.
    QHash<qint64, const TemplateNode*> firstTask;
    forEachNode(roots, [&](TemplateNode& node) {
        if (!node.isProject() && !firstTask.contains(node.ID))
            firstTask.insert(node.ID, &node);
    });
    forEachNode(roots, [&](TemplateNode& node) {
        // A task whose PredIDs are {5, 5, 9, its own ID}, with no task holding 9 and the task
        // itself the first holder of its ID, keeps {5}. A later task that shares an ID still links
        // to that ID's first holder.
        if (node.isProject() || node.PredIDs.isEmpty()) {
            node.PredIDs.clear();
            return;
        }
        QSet<qint64> seen;
        QList<qint64> kept;
        for (qint64 id : std::as_const(node.PredIDs)) {
            const auto it = firstTask.constFind(id);
            if (it != firstTask.cend() && *it != &node && !seen.contains(id)) {
                seen.insert(id);
                kept.append(id);
            }
        }
        node.PredIDs = kept;
    });
}

} // namespace

// Two passes: all numbers are handed out first so that a link can name a task later in tree order.
// Tasks holding 40, 7, 40 become 1, 2, 3; a link to 40 becomes 1, the first holder, and a link to
// 12 is dropped. Projects take no number, but their links are remapped too.
void NumberTemplateTasks(std::vector<TemplateNode>& roots) {
    QHash<qint64, qint64> renumbered;
    qint64 number = 0;
    forEachNode(roots, [&](TemplateNode& node) {
        if (node.isProject())
            return;
        ++number;
        if (!renumbered.contains(node.ID))
            renumbered.insert(node.ID, number);
        node.ID = number;
    });
    forEachNode(roots, [&](TemplateNode& node) {
        QList<qint64> links;
        for (qint64 id : std::as_const(node.PredIDs)) {
            const auto it = renumbered.constFind(id);
            if (it != renumbered.cend())
                links.append(*it);
        }
        node.PredIDs = links;
    });
}

QByteArray WriteTemplateData(const std::vector<TemplateNode>& roots, quint32 rowHeight) {
    QByteArray out;
    for (quint16 unit : kSignature)
        put(out, unit);
    put(out, quint32(roots.size()));
    for (const TemplateNode& node : roots)
        writeNode(out, node, rowHeight);
    return out;
}

void ScratchTreeSaveNode(QByteArray& out, const TemplateNode& node) {
    put(out, node.ID);
    putText(out, node.Title);
    put(out, node.Status);
    put(out, node.Priority);
    put(out, node.AssignedTo);
    putDouble(out, node.StartDate);
    putDouble(out, node.Due);
    putDouble(out, node.EstComplDate);
    putText(out, node.Description);
    put(out, qint32(node.PredIDs.size()));
    for (qint64 id : node.PredIDs)
        put(out, id);
}

// Dividing remaining by 8 makes room for every ID without multiplying links, so the unchecked
// reads below cannot fail. Bytes after the last ID are ignored.
bool ScratchTreeLoadNode(QByteArrayView payload, TemplateNode& node) {
    Cursor in(payload);
    qint32 links;
    if (!in.read(node.ID) || !in.readText(node.Title) || !in.read(node.Status) || !in.read(node.Priority) ||
        !in.read(node.AssignedTo) || !in.readDate(node.StartDate) || !in.readDate(node.Due) ||
        !in.readDate(node.EstComplDate) || !in.readText(node.Description) || !in.read(links) || links < 0 ||
        in.remaining() / 8 < links)
        return false;
    node.PredIDs.clear();
    node.PredIDs.reserve(links);
    for (qint32 i = 0; i < links; ++i) {
        qint64 id;
        in.read(id);
        node.PredIDs.append(id);
    }
    return true;
}

QString ReadTemplateData(QByteArrayView data, std::vector<TemplateNode>& roots) {
    roots.clear();
    Cursor header(data);
    quint16 units[6];
    for (quint16& unit : units)
        if (!header.read(unit))
            return QString::fromLatin1(kNotEnoughData);
    if (units[0] != kSignature[0] || units[1] != kSignature[1] || units[2] != kSignature[2] ||
        units[5] != kSignature[5])
        return QString::fromLatin1(kWrongFormat);
    // Any version up to kVersion is read; below 2 the stream has no root count and base chunks
    // take the 12-byte form.
    const quint16 version = units[3];
    if (version > kVersion)
        return QString::fromLatin1(kUnknownVersion);

    TreeReader reader(data, version);
    reader.in().skip(header.pos());
    quint32 count = 0;
    if (version >= 2 && !reader.in().read(count))
        return QString::fromLatin1(kNotEnoughData);
    // Version 1 streams carry no count and are read to their end.
    while (reader.in().remaining() > 0 && (version < 2 || count > 0)) {
        TemplateNode node;
        if (!reader.readNode(node, 1)) {
            roots.clear();
            return QString::fromLatin1(reader.error());
        }
        roots.push_back(std::move(node));
        --count;
    }
    keepResolvableLinks(roots);
    return {};
}
