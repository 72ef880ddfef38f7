/*
 * Finds a table's column or a catalog's table by name, ignoring case, and returns null when none
 * matches.
 */
#include "engine/Schema.h"

namespace engine {

const ColumnDef* TableDef::column(const QString& columnName) const {
    for (const ColumnDef& c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const TableDef* Catalog::table(const QString& name) const {
    for (const TableDef& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace engine
