#pragma once

#include "treemodel/TreeGridModel.h"

#include <QStringList>

// A tree-grid model whose record is a name, built from and written back to a short notation:
// "a(b c(d)) e" is a and e at the top, b and c under a, d under c.
class NamedTree : public controls::TreeGridStore<QString> {
  public:
    int freed = 0;
    int freedAll = 0;

    NamedTree() : controls::TreeGridStore<QString>(2) {
        cellData = [this](controls::NodeId n, int column, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return {};
            return column == 0 ? record(n) : record(n) + QStringLiteral("#");
        };
    }

    void build(const QString& text) {
        controls::NodeId parent = controls::NoNode, last = controls::NoNode;
        QString name;
        const auto flush = [&] {
            if (name.isEmpty())
                return;
            last = addChild(parent);
            record(last) = name;
            name.clear();
        };
        for (const QChar ch : text) {
            if (ch == QLatin1Char('(')) {
                flush();
                parent = last;
            } else if (ch == QLatin1Char(')')) {
                flush();
                last = parent;
                parent = parentOf(parent);
            } else if (ch == QLatin1Char(' ')) {
                flush();
            } else {
                name += ch;
            }
        }
        flush();
    }

    // The structure in the same notation; a node whose row or parent field is wrong gets a "!".
    QString dump(controls::NodeId parent = controls::NoNode) {
        QStringList parts;
        for (int row = 0; row < childCount(parent); ++row) {
            const controls::NodeId c = childAt(parent, row);
            QString s = record(c);
            if (rowOf(c) != row || parentOf(c) != parent)
                s += QLatin1Char('!');
            if (childCount(c) > 0)
                s += QLatin1Char('(') + dump(c) + QLatin1Char(')');
            parts << s;
        }
        return parts.join(QLatin1Char(' '));
    }

    controls::NodeId find(const QString& name) {
        for (controls::NodeId n = firstNode(); n != controls::NoNode; n = nextNode(n))
            if (record(n) == name)
                return n;
        return controls::NoNode;
    }

    QStringList names(const std::vector<controls::NodeId>& nodes) {
        QStringList out;
        for (controls::NodeId n : nodes)
            out << record(n);
        return out;
    }

  protected:
    void freeRecord(controls::NodeId n) override {
        ++freed;
        TreeGridStore::freeRecord(n);
    }
    void freeAllRecords() override {
        ++freedAll;
        TreeGridStore::freeAllRecords();
    }
};
