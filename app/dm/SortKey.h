#pragma once

#include "dm/TaskNodeData.h"

#include <QString>
#include <QStringList>

#include <vector>

// The order of the task tree. Every task gets a text key once, when the tree is loaded; the tree is
// then sorted by plain code-by-code comparison of those keys.

// The key of one task for the given sort list. Each entry is "Name=Y" (descending) or "Name=N"
// (ascending; anything but exactly "Y" is ascending); names other than SortFieldNames() add nothing.
QString SortStr(const QStringList& sortFieldList, const QString& title, int priority, int status,
                const QString& assignedName, double due, double dateComplete, double estComplDate);

// The sort list read once, so that keys for a whole tree are built without parsing it per task.
class SortKeyBuilder {
  public:
    explicit SortKeyBuilder(const QStringList& sortFieldList);
    // The key as SortStr builds it; with upper, a..z already changed to A..Z.
    QString key(const QString& title, int priority, int status, const QString& assignedName, double due,
                double dateComplete, double estComplDate, bool upper) const;
    // The same written into out, which holds at least maxLength() characters; returns the length.
    int write(QChar* out, const QString& title, int priority, int status, const QString& assignedName,
              double due, double dateComplete, double estComplDate, bool upper) const;
    int maxLength() const { return m_maxLength; }

  private:
    enum class Piece { Title, Status, Priority, AssignedTo, Due, DateComplete, EstComplDate };
    struct Entry {
        Piece piece;
        bool descending;
    };
    std::vector<Entry> m_entries;
    int m_maxLength = 0;
};

// Four characters of a key from position `from` packed into one number whose order is the keys'
// order wherever two such numbers differ (and all before them are equal).
quint64 SortKeyPrefix(const QString& key, int from = 0);
// Sets the SortKey field and the prefixes that go with it.
void SetSortKey(TaskNodeData& node, QString key);

// Changes only a..z to A..Z; the SortKey field holds the key in this form.
QString UpperSortKey(const QString& key);

// Negative when a comes before b. The "Unassigned Tasks" node comes first, then the projects by title,
// then the tasks by their SortKey fields.
int CompareTaskNodes(const TaskNodeData& a, const TaskNodeData& b);

// {"Priority=N", "Title=N"}
QStringList DefaultSortFieldList();
// The names a sort list may use, in the order the sort settings offer them.
QStringList SortFieldNames();
