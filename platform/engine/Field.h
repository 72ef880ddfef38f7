#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

namespace engine {

class Dataset;

enum class FieldType { Integer, Float, Text, Memo, Blob, Date, DateTime, Unknown };
enum class FieldKind { Data, Lookup, Calculated };

// One column of a dataset's current record. Values are held as qlonglong, double, QString,
// QByteArray, QDate or QDateTime; a null QVariant is SQL NULL.
class Field {
  public:
    Field(Dataset* owner, const QString& name, FieldType type, FieldKind kind = FieldKind::Data,
          int size = 0);

    const QString& name() const { return m_name; }
    FieldType type() const { return m_type; }
    FieldKind kind() const { return m_kind; }
    int size() const { return m_size; }
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }

    QVariant value() const { return m_value; }
    QVariant oldValue() const { return m_old; }
    bool isNull() const { return m_value.isNull(); }

    QString asString() const;
    qint64 asInteger() const; // 0 for NULL
    double asFloat() const;
    double asDateTime() const; // days since 30 December 1899; 0 for NULL
    QDate asDate() const;
    QByteArray asBytes() const;

    // Setting a value of a record in browse state first puts the dataset into edit,
    // as a data-aware control does.
    void setValue(const QVariant& value);
    void setAsString(const QString& text) { setValue(text); }
    void setAsInteger(qint64 v) { setValue(QVariant::fromValue(v)); }
    void setAsDateTime(double number);
    void clear() { setValue(QVariant()); }

    // Lookup definition: this field shows lookupResultField of the row of lookupDataset whose
    // lookupKeyField equals this dataset's keyField.
    QString keyField;
    Dataset* lookupDataset = nullptr;
    QString lookupKeyField;
    QString lookupResultField;

    QVariant normalized(const QVariant& value) const;

  private:
    friend class Dataset;
    friend class TableDataset;
    friend class QueryDataset;
    Dataset* m_owner;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    bool m_required = false;
    QVariant m_value;
    QVariant m_old;
};

} // namespace engine
