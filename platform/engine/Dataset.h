#pragma once

#include "engine/Database.h"
#include "engine/Field.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

enum class DatasetState { Inactive, Browse, Edit, Insert };

class Dataset;
using DatasetEvent = std::function<void(Dataset&)>;

// The hooks that carry the record rules. A before-hook may call Dataset::abort() to end the
// operation silently; an exception from a hook ends it too and reaches the caller.
struct DatasetEvents {
    DatasetEvent beforeOpen, afterOpen, beforeClose, afterClose;
    DatasetEvent beforeInsert, afterInsert, onNewRecord;
    DatasetEvent beforeEdit, afterEdit;
    DatasetEvent beforePost, afterPost;
    DatasetEvent beforeCancel, afterCancel;
    DatasetEvent beforeDelete, afterDelete;
    DatasetEvent beforeScroll, afterScroll;
    DatasetEvent onCalcFields;
    // The row could not be locked for editing; without a handler the error reaches the caller.
    std::function<void(Dataset&, const EngineError&)> onEditError;
    // Inside the write transaction, after the row is stored and before it commits. If it throws,
    // nothing is stored, the record stays in edit or insert, and the error reaches the caller.
    DatasetEvent onWritten;
    // Inside the delete's transaction, while the row is still there. If it throws, nothing of the
    // delete is kept, its own writes included, and the error reaches the caller.
    DatasetEvent onDeleting;
};

// A current record over a table or a query, with the states, events, lookup and calculated
// fields of a data-aware framework.
class Dataset {
  public:
    Dataset(Database& db, const QString& name);
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const QString& name() const { return m_name; }
    Database& database() { return m_db; }
    DatasetState state() const { return m_state; }
    bool active() const { return m_state != DatasetState::Inactive; }
    bool editing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }
    bool modified() const { return m_modified; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    void open();
    void close();
    void refresh(); // reads the current record again

    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return !m_hasRow && m_state != DatasetState::Insert; }
    bool hasRecord() const { return m_hasRow || m_state == DatasetState::Insert; }
    virtual int recordCount() = 0;
    // Moves to the first record, in the dataset's order, whose field equals value.
    bool locate(const QString& fieldName, const QVariant& value);
    // The value of resultField in the first record whose keyField equals key; the current
    // record does not move.
    virtual QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) = 0;

    void edit();
    void insert();
    void post();
    void cancel();
    void remove();
    // Posts a modified record and cancels an untouched one, as leaving a record does.
    void checkBrowseMode();

    QList<Field*> fields() const;
    Field* findField(const QString& fieldName) const;
    Field& fieldByName(const QString& fieldName) const;
    Field& addLookupField(const QString& fieldName, const QString& keyField, Dataset& lookup,
                          const QString& lookupKeyField, const QString& lookupResultField,
                          FieldType type = FieldType::Text);
    Field& addCalculatedField(const QString& fieldName, FieldType type);
    void setAutoCalcFields(bool on) { m_autoCalc = on; }
    bool autoCalcFields() const { return m_autoCalc; }

    DatasetEvents events;
    // From a before-hook: end the operation in progress without an error.
    void abort() { m_aborted = true; }

    // Detail datasets follow this one's current record.
    void addDetail(class TableDataset* detail) { m_details.push_back(detail); }
    // While held, details do not follow: bulk work moving through many records need not read
    // theirs each time. They catch up when the last hold ends.
    bool detailsHeld() const { return m_detailsHeld > 0; }
    class DetailsHeld {
      public:
        explicit DetailsHeld(Dataset& ds) : m_ds(ds) { ++m_ds.m_detailsHeld; }
        ~DetailsHeld() {
            if (--m_ds.m_detailsHeld == 0)
                try {
                    m_ds.notifyDetails();
                } catch (...) {
                    // They follow again at the next move.
                }
        }
        DetailsHeld(const DetailsHeld&) = delete;
        DetailsHeld& operator=(const DetailsHeld&) = delete;

      private:
        Dataset& m_ds;
    };

  protected:
    friend class Field;
    // Subclasses load the record into the fields and return whether one was found.
    virtual bool fetchFirst() = 0;
    virtual bool fetchLast() = 0;
    virtual bool fetchNext() = 0;
    virtual bool fetchPrior() = 0;
    virtual bool fetchLocate(const QString& fieldName, const QVariant& value) = 0;
    virtual bool fetchCurrent() = 0; // again, from the store
    // After a write: whether the record is still there. `changed` names the one field that
    // differs from what the fields held before the write, when the record was not read again.
    virtual bool fetchWritten(bool inserting, const Field*& changed) {
        (void)inserting;
        changed = nullptr;
        return fetchCurrent();
    }
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Writing; query datasets refuse.
    virtual void lockCurrent() {}
    virtual void unlockCurrent() {}
    virtual void initNewRecord();
    virtual void writeRecord(bool inserting) = 0;
    // The transaction of a write was rolled back: forget what writeRecord learnt.
    virtual void writeUndone() {}
    virtual void deleteRecord() = 0;
    virtual void rememberPosition() {}
    virtual void restorePosition() {}

    void setFieldValue(Field& field, const QVariant& value);
    // Fills the lookup and calculated fields; after one field changed, only the lookups keyed
    // on it need asking again.
    void recordLoaded(const Field* changed = nullptr);
    void clearFields();
    Field& addField(const QString& fieldName, FieldType type, int size = 0);
    void removeDataFields();
    void validateRecord();
    void checkActive() const;
    bool fire(const DatasetEvent& ev);
    void notifyDetails();
    void moveTo(const std::function<bool()>& fetch, bool forward, bool toEnd);

    Database& m_db;
    QString m_name;
    DatasetState m_state = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<class TableDataset*> m_details;
    bool m_hasRow = false;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_autoCalc = true;
    bool m_aborted = false;
    bool m_inCalc = false;
    int m_detailsHeld = 0;
};

} // namespace engine
