#pragma once

// A recording page surface, a small task tree and the report input over it, shared by the tests
// of the printed task report.

#include "dm/ReportLayout.h"
#include "engine/DateTimeNumber.h"
#include "report/PrintReport.h"
#include "report/PrinterSurface.h"
#include "support/TestEnvironment.h"
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace reportfixture {

using controls::NodeId;
using controls::NoNode;

struct Drawn {
    enum Kind { Text, Line, Symbol } kind = Text;
    int page = 0;
    ReportFont font;
    int x = 0, y = 0;
    QString text;
    QRect clip;
    QLine line;
    ReportSymbol symbol = ReportSymbol::Cross;
    QRect box;
};

// A page of 8.5 by 11 inches at 100 dots per inch. A character is as many dots wide as its point
// size, and a line twice as high, so every position can be worked out by hand.
class RecordingSurface : public PageSurface {
  public:
    int dpiX() const override { return 100; }
    int dpiY() const override { return 100; }
    int pageWidth() const override { return 850; }
    int pageHeight() const override { return 1100; }

    bool beginPage() override {
        if (refusePage == pages + 1)
            return false;
        ++pages;
        return true;
    }
    bool finish() override {
        finished = true;
        return !refuseFinish;
    }
    void abort() override { aborted = true; }

    void setFont(const ReportFont& f) override { font = f; }
    int textWidth(const QString& text) const override { return int(text.size()) * font.pointSize; }
    int textHeight(const QString&) const override { return 2 * font.pointSize; }
    void drawText(int x, int y, const QString& text, const QRect& clip) override {
        Drawn d;
        d.kind = Drawn::Text;
        d.x = x;
        d.y = y;
        d.text = text;
        d.clip = clip;
        record(d);
    }
    void drawLine(int x1, int y1, int x2, int y2) override {
        Drawn d;
        d.kind = Drawn::Line;
        d.line = QLine(x1, y1, x2, y2);
        record(d);
    }
    void drawSymbol(ReportSymbol symbol, const QRect& box, const QRect& clip) override {
        Drawn d;
        d.kind = Drawn::Symbol;
        d.symbol = symbol;
        d.box = box;
        d.clip = clip;
        record(d);
    }

    QList<Drawn> of(Drawn::Kind kind, int page = 0) const {
        QList<Drawn> out;
        for (const Drawn& d : drawn)
            if (d.kind == kind && (page == 0 || d.page == page))
                out << d;
        return out;
    }
    // The first text drawn that reads exactly so; the test fails when there is none.
    Drawn text(const QString& s) const {
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::Text && d.text == s)
                return d;
        qWarning() << "never drawn:" << s;
        return Drawn{Drawn::Text, -1};
    }
    int count(const QString& s) const {
        int n = 0;
        for (const Drawn& d : drawn)
            n += d.kind == Drawn::Text && d.text == s;
        return n;
    }
    QList<Drawn> textsAtY(int page, int y) const {
        QList<Drawn> out;
        for (const Drawn& d : of(Drawn::Text, page))
            if (d.y == y)
                out << d;
        return out;
    }
    // Titles of node lines (and link lines): 10-point texts with a clip box.
    QStringList clippedTitles() const {
        QStringList out;
        for (const Drawn& d : of(Drawn::Text))
            if (!d.clip.isNull() && d.font == ReportFont{10, false})
                out << d.text;
        return out;
    }

    int refusePage = 0;
    bool refuseFinish = false; // the device cannot complete the document
    int pages = 0;
    bool finished = false;
    bool aborted = false;
    ReportFont font;
    std::vector<Drawn> drawn;

  private:
    void record(Drawn d) {
        d.page = pages;
        d.font = font;
        drawn.push_back(d);
    }
};

// The tree's columns in design order with the design widths, each at its own position.
inline std::vector<ReportScreenColumn> designColumns() {
    std::vector<ReportScreenColumn> columns;
    for (int i = 0; i < 8; ++i)
        columns.push_back({i, i == 0 ? 100 : 50, i, true});
    return columns;
}

class Tree {
  public:
    Tree() : store(8) {}
    NodeId group(NodeId parent, const QString& title, qint32 project, bool expanded) {
        const NodeId n = store.addChild(parent);
        TaskNodeData& r = store.record(n);
        r.ID = -1;
        r.Title = title;
        r.Project = project;
        r.setProjectParent(-1);
        pendingExpanded.push_back({n, expanded});
        return n;
    }
    NodeId task(NodeId parent, const QString& title, qint16 status = 1) {
        const NodeId n = store.addChild(parent);
        TaskNodeData& r = store.record(n);
        r.ID = ++lastId;
        r.Title = title;
        r.Status = status;
        r.Priority = 5;
        r.Project = -1;
        r.AssignedTo = -1;
        return n;
    }
    NodeId byTitle(const QString& title) const {
        for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
            if (store.record(n).Title == title)
                return n;
        return NoNode;
    }
    // Expansion is set once the children are there, as the task list load does.
    const TaskTreeStore& done() {
        for (auto [node, expanded] : pendingExpanded)
            store.setExpanded(node, expanded);
        return store;
    }

    TaskTreeStore store;
    qint64 lastId = 0;
    std::vector<std::pair<NodeId, bool>> pendingExpanded;
};

inline const QLocale British(QLocale::English, QLocale::UnitedKingdom);

inline ReportInput inputFor(const TaskTreeStore& tree, bool projectView = false) {
    ReportInput in;
    in.tree = &tree;
    in.projectView = projectView;
    in.columns = designColumns();
    in.locale = British;
    return in;
}

// Runs a program and returns what it printed; empty when it could not run.
inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace reportfixture
