/*
 * Implements the current-record state machine that moves a dataset between Inactive, Browse, Edit
 * and Insert, leaving the storage work to the subclass's fetch, lock and write hooks. Most
 * operations first run their before-event through fire, which stops them when a hook calls abort.
 * They then refill lookup and calculated fields through recordLoaded, fire their after-events and
 * call notifyDetails so detail datasets follow. Moving away from a record goes through
 * checkBrowseMode, which posts or cancels a pending edit first. Posts and deletes run inside a
 * Database::Transaction, so a failure leaves nothing stored.
 */
#include "engine/Dataset.h"

#include "engine/TableDataset.h"

namespace engine {

Dataset::Dataset(Database& db, const QString& name) : m_db(db), m_name(name) {}
Dataset::~Dataset() = default;

// m_aborted is cleared both before and after the hook, so an abort() from one hook never stops a
// later operation; an empty event counts as a go-ahead.
bool Dataset::fire(const DatasetEvent& ev) {
    m_aborted = false;
    if (ev)
        ev(*this);
    const bool go = !m_aborted;
    m_aborted = false;
    return go;
}

void Dataset::checkActive() const {
    if (m_state == DatasetState::Inactive)
        throw EngineError(
            ErrNotOpen, QStringLiteral("Cannot perform this operation on a closed dataset (%1)").arg(m_name));
}

QList<Field*> Dataset::fields() const {
    QList<Field*> out;
    for (const auto& f : m_fields)
        out << f.get();
    return out;
}

// An exact match wins over a case-insensitive one, so with fields "Name" and "name" each is still
// reached by its own spelling.
Field* Dataset::findField(const QString& fieldName) const {
    for (const auto& f : m_fields)
        if (f->name() == fieldName)
            return f.get();
    for (const auto& f : m_fields)
        if (f->name().compare(fieldName, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(const QString& fieldName) const {
    if (Field* f = findField(fieldName))
        return *f;
    throw EngineError(ErrGeneral, QStringLiteral("%1: Field '%2' not found").arg(m_name, fieldName));
}

Field& Dataset::addField(const QString& fieldName, FieldType type, int size) {
    m_fields.push_back(std::make_unique<Field>(this, fieldName, type, FieldKind::Data, size));
    return *m_fields.back();
}

void Dataset::removeDataFields() {
    std::erase_if(m_fields, [](const std::unique_ptr<Field>& f) { return f->kind() == FieldKind::Data; });
}

Field& Dataset::addLookupField(const QString& fieldName, const QString& keyField, Dataset& lookup,
                               const QString& lookupKeyField, const QString& lookupResultField,
                               FieldType type) {
    auto f = std::make_unique<Field>(this, fieldName, type, FieldKind::Lookup);
    f->keyField = keyField;
    f->lookupDataset = &lookup;
    f->lookupKeyField = lookupKeyField;
    f->lookupResultField = lookupResultField;
    m_fields.push_back(std::move(f));
    return *m_fields.back();
}

Field& Dataset::addCalculatedField(const QString& fieldName, FieldType type) {
    m_fields.push_back(std::make_unique<Field>(this, fieldName, type, FieldKind::Calculated));
    return *m_fields.back();
}

void Dataset::clearFields() {
    for (const auto& f : m_fields) {
        f->m_value = QVariant();
        f->m_old = QVariant();
    }
}

// With changed given, only lookups whose keyField names that field, ignoring case, are asked
// again. A lookup gets a null result when there is no record, its key field is missing or null, or
// its source is not active.
void Dataset::recordLoaded(const Field* changed) {
    for (const auto& f : m_fields) {
        if (f->kind() != FieldKind::Lookup)
            continue;
        if (changed && f->keyField.compare(changed->name(), Qt::CaseInsensitive) != 0)
            continue;
        const Field* key = findField(f->keyField);
        QVariant result;
        if (m_hasRow || m_state == DatasetState::Insert)
            if (key && !key->isNull() && f->lookupDataset && f->lookupDataset->active())
                result = f->lookupDataset->lookup(f->lookupKeyField, key->value(), f->lookupResultField);
        f->m_value = f->normalized(result);
    }
    // Calculated fields, unlike lookups, are cleared and filled anew on every call.
    bool hasCalc = false;
    for (const auto& f : m_fields)
        if (f->kind() == FieldKind::Calculated) {
            f->m_value = QVariant();
            hasCalc = true;
        }
    // m_inCalc lets onCalcFields set calculated fields without starting an edit; it is reset on
    // the way out even when the hook throws.
    if (hasCalc && events.onCalcFields && (m_hasRow || m_state == DatasetState::Insert)) {
        m_inCalc = true;
        try {
            events.onCalcFields(*this);
        } catch (...) {
            m_inCalc = false;
            throw;
        }
        m_inCalc = false;
    }
}

// A calculated field set from onCalcFields only takes the value. Any other write first starts an
// edit, or an insert when there is no row. If a hook refuses, the value is dropped. Only data
// fields mark the record modified and, with auto-calc on, refresh the lookups keyed on them.
void Dataset::setFieldValue(Field& field, const QVariant& value) {
    checkActive();
    if (field.kind() == FieldKind::Calculated && m_inCalc) {
        field.m_value = value;
        return;
    }
    if (!editing()) {
        edit();
        if (!editing())
            return; // refused: the record stays as it was
    }
    field.m_value = value;
    if (field.kind() == FieldKind::Data) {
        m_modified = true;
        if (m_autoCalc)
            recordLoaded(&field);
    }
}

// While any DetailsHeld is alive nothing is told; the last hold to end calls this again.
void Dataset::notifyDetails() {
    if (m_detailsHeld > 0)
        return;
    for (TableDataset* d : m_details)
        d->masterChanged();
}

void Dataset::open() {
    if (active())
        return;
    if (!fire(events.beforeOpen))
        return;
    doOpen();
    // A lookup needs its source open, as the fields' definitions promise.
    for (const auto& f : m_fields)
        if (f->kind() == FieldKind::Lookup && f->lookupDataset && f->lookupDataset != this)
            f->lookupDataset->open();
    m_state = DatasetState::Browse;
    m_modified = false;
    clearFields();
    // The first row is loaded with bof set; eof is set as well only when there is no row.
    m_hasRow = fetchFirst();
    m_bof = true;
    m_eof = !m_hasRow;
    recordLoaded();
    fire(events.afterOpen);
    fire(events.afterScroll);
    notifyDetails();
}

void Dataset::close() {
    if (!active())
        return;
    if (!fire(events.beforeClose))
        return;
    // A pending edit is neither posted nor cancelled here: only its row lock is given back, and
    // the typed values go when the fields are cleared.
    if (editing())
        unlockCurrent();
    doClose();
    m_state = DatasetState::Inactive;
    m_hasRow = false;
    m_eof = m_bof = true;
    m_modified = false;
    clearFields();
    fire(events.afterClose);
    notifyDetails();
}

// A pending edit is settled first. When the current row can no longer be read, the next row and
// then the prior one take its place. If none is left, the fields are cleared and both bof and eof
// are set.
void Dataset::refresh() {
    checkActive();
    checkBrowseMode();
    if (m_hasRow)
        m_hasRow = fetchCurrent() || fetchNext() || fetchPrior();
    else
        m_hasRow = fetchFirst();
    if (!m_hasRow) {
        clearFields();
        m_eof = m_bof = true;
    }
    recordLoaded();
    notifyDetails();
}

// toEnd serves first and last. There a found row leaves only bof set (first) or only eof set
// (last); for example, last on a non-empty set gives bof false and eof true. An empty result
// clears the fields and sets both flags. For next and prior, a miss only sets eof or bof and
// returns before afterScroll, so neither the record nor the details change.
void Dataset::moveTo(const std::function<bool()>& fetch, bool forward, bool toEnd) {
    checkActive();
    checkBrowseMode();
    if (!fire(events.beforeScroll))
        return;
    const bool found = fetch();
    if (toEnd) {
        m_hasRow = found;
        if (!found)
            clearFields();
        m_bof = forward || !found;
        m_eof = !forward || !found;
    } else if (found) {
        m_bof = m_eof = false;
    } else {
        (forward ? m_eof : m_bof) = true;
        return; // nothing moved
    }
    recordLoaded();
    fire(events.afterScroll);
    notifyDetails();
}

void Dataset::first() {
    moveTo([this] { return fetchFirst(); }, true, true);
}
void Dataset::last() {
    moveTo([this] { return fetchLast(); }, false, true);
}
// With no row there is nothing to move from: eof is set without firing beforeScroll.
void Dataset::next() {
    if (!m_hasRow) {
        m_eof = true;
        return;
    }
    moveTo([this] { return fetchNext(); }, true, false);
}
void Dataset::prior() {
    if (!m_hasRow) {
        m_bof = true;
        return;
    }
    moveTo([this] { return fetchPrior(); }, false, false);
}

bool Dataset::locate(const QString& fieldName, const QVariant& value) {
    checkActive();
    checkBrowseMode();
    fieldByName(fieldName); // a misspelt name is an error, not "not found"
    if (!fire(events.beforeScroll))
        return false;
    // beforeScroll has already fired at this point, but afterScroll does not.
    if (!fetchLocate(fieldName, value))
        return false; // nothing was loaded: the record stays
    m_hasRow = true;
    m_bof = m_eof = false;
    recordLoaded();
    fire(events.afterScroll);
    notifyDetails();
    return true;
}

void Dataset::checkBrowseMode() {
    if (!editing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::initNewRecord() {
    for (const auto& f : m_fields)
        f->m_value = QVariant();
}

// With no row, an edit becomes an insert. When the row is locked elsewhere and onEditError is set,
// the handler gets the error and the dataset stays in browse. The lock taken here is given back
// when beforeEdit throws or aborts.
void Dataset::edit() {
    checkActive();
    if (editing())
        return;
    if (m_readOnly)
        throw EngineError(ErrReadOnly, QStringLiteral("Cannot modify a read-only dataset (%1)").arg(m_name));
    if (!m_hasRow) {
        insert();
        return;
    }
    try {
        lockCurrent();
    } catch (const EngineError& e) {
        if (e.code() == ErrRecordLocked && events.onEditError) {
            events.onEditError(*this, e);
            return;
        }
        throw;
    }
    bool go = false;
    try {
        go = fire(events.beforeEdit);
    } catch (...) {
        unlockCurrent();
        throw;
    }
    if (!go) {
        unlockCurrent();
        return;
    }
    // m_old keeps the values from before the edit; cancel restores them when the row has vanished
    // meanwhile.
    for (const auto& f : m_fields)
        f->m_old = f->m_value;
    m_state = DatasetState::Edit;
    m_modified = false;
    fire(events.afterEdit);
}

void Dataset::insert() {
    checkActive();
    if (m_readOnly)
        throw EngineError(ErrReadOnly, QStringLiteral("Cannot modify a read-only dataset (%1)").arg(m_name));
    checkBrowseMode();
    if (!fire(events.beforeInsert))
        return;
    if (!fire(events.beforeScroll))
        return;
    // The position is remembered before the fields are cleared, so that cancel can return to it.
    rememberPosition();
    initNewRecord();
    for (const auto& f : m_fields)
        f->m_old = QVariant();
    m_state = DatasetState::Insert;
    m_eof = m_bof = false;
    recordLoaded();
    fire(events.onNewRecord);
    // Values set by onNewRecord do not count as changes, so an untouched new record is cancelled
    // rather than posted by checkBrowseMode.
    m_modified = false;
    fire(events.afterInsert);
    fire(events.afterScroll);
    notifyDetails();
}

// Only data fields are checked, and a size of 0 means no limit. Length is the QString size of
// asString; with size 5, "abcdef" fails, reporting 6 and 5.
void Dataset::validateRecord() {
    for (const auto& f : m_fields) {
        if (f->kind() != FieldKind::Data)
            continue;
        if (f->required() && f->isNull())
            throw EngineError(ErrFieldRequired,
                              QStringLiteral("Field '%1' must have a value").arg(f->name()));
        if (f->size() > 0 && !f->isNull() && f->asString().size() > f->size())
            throw EngineError(
                ErrFieldTooLong,
                QStringLiteral("The value of field '%1' is too long: %2 characters, at most %3 are allowed")
                    .arg(f->name())
                    .arg(f->asString().size())
                    .arg(f->size()));
    }
}

void Dataset::post() {
    checkActive();
    if (!editing())
        return;
    if (!fire(events.beforePost))
        return;
    validateRecord();
    const bool inserting = m_state == DatasetState::Insert;
    // A copy of the typed values, restored if the write fails, since writeRecord or onWritten may
    // change the fields.
    std::vector<QVariant> typed;
    typed.reserve(m_fields.size());
    for (const auto& f : m_fields)
        typed.push_back(f->m_value);
    try {
        // The transaction nests in any the caller holds; only the outermost one really commits.
        Database::Transaction tx(m_db);
        writeRecord(inserting);
        if (events.onWritten)
            events.onWritten(*this);
        tx.commit();
    } catch (...) {
        // Nothing was stored: the record stays in edit or insert with what the user typed, its
        // row lock kept, so that a second attempt or a cancel can follow.
        for (size_t i = 0; i < m_fields.size(); ++i)
            m_fields[i]->m_value = typed[i];
        writeUndone();
        throw;
    }
    // fetchWritten reports whether the row is still there and which single field changed, so
    // recordLoaded asks only the lookups keyed on that field.
    unlockCurrent();
    m_state = DatasetState::Browse;
    m_modified = false;
    const Field* changed = nullptr;
    m_hasRow = fetchWritten(inserting, changed);
    m_eof = m_bof = false;
    recordLoaded(changed);
    fire(events.afterPost);
    notifyDetails();
}

void Dataset::cancel() {
    checkActive();
    if (!editing())
        return;
    if (!fire(events.beforeCancel))
        return;
    // A cancelled insert returns to the remembered position. A cancelled edit reads the row again,
    // and m_old is used only when the row is gone.
    const bool wasInsert = m_state == DatasetState::Insert;
    unlockCurrent();
    m_state = DatasetState::Browse;
    m_modified = false;
    if (wasInsert) {
        restorePosition();
    } else if (!fetchCurrent()) {
        // Deleted meanwhile by somebody else: show what we had.
        for (const auto& f : m_fields)
            f->m_value = f->m_old;
    }
    recordLoaded();
    fire(events.afterCancel);
    // Only a cancelled insert counts as a scroll; a cancelled edit stays on the same row.
    if (wasInsert)
        fire(events.afterScroll);
    notifyDetails();
}

void Dataset::remove() {
    checkActive();
    // Removing a new, unposted record just cancels it.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_readOnly)
        throw EngineError(ErrReadOnly, QStringLiteral("Cannot modify a read-only dataset (%1)").arg(m_name));
    if (!m_hasRow)
        throw EngineError(
            ErrGeneral, QStringLiteral("Cannot perform this operation on an empty dataset (%1)").arg(m_name));
    // In edit the row is already locked by edit(), so only in browse does remove take its own lock
    // and give it back on failure.
    const bool lockedHere = m_state == DatasetState::Browse;
    if (lockedHere)
        lockCurrent();
    bool go = false;
    try {
        go = fire(events.beforeDelete) && fire(events.beforeScroll);
    } catch (...) {
        if (lockedHere)
            unlockCurrent();
        throw;
    }
    if (!go) {
        if (lockedHere)
            unlockCurrent();
        return;
    }
    try {
        Database::Transaction tx(m_db);
        if (events.onDeleting)
            events.onDeleting(*this);
        deleteRecord();
        tx.commit();
    } catch (...) {
        // The row stays, so another session may edit it again.
        if (lockedHere)
            unlockCurrent();
        throw;
    }
    unlockCurrent();
    m_state = DatasetState::Browse;
    m_modified = false;
    // The next row takes the deleted one's place, otherwise the prior one; if neither exists, the
    // dataset is empty with bof and eof set.
    m_hasRow = fetchNext() || fetchPrior();
    if (!m_hasRow)
        clearFields();
    m_eof = m_bof = !m_hasRow;
    recordLoaded();
    fire(events.afterDelete);
    fire(events.afterScroll);
    notifyDetails();
}

} // namespace engine
