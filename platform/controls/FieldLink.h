#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace engine {
class Dataset;
class Field;
} // namespace engine

namespace controls {

// Binds one widget to one field of a dataset's current record, both ways. The widget shows the
// field when refresh() is called; a change by the user writes the field, which puts a browsing
// dataset into edit. If the dataset refuses the edit, the widget goes back to the field's value.
//
// Supported widgets: QLineEdit, QPlainTextEdit, QTextEdit (plain text), QCheckBox (1/0),
// QSpinBox and ReverseSpinBox (integer), DateEdit (date-time number; no date is NULL),
// QComboBox (its text, or a key through setLookup) and TreeComboBox (its key; NULL shows as
// TreeComboBox::NoKey, and every key picked is written as it is, NoKey too).
//
// The link sets no dataset events, since the owner of the dataset already uses them: the owner
// calls refresh() (or FieldLinks::refreshAll()) from its own after-scroll, -edit, -post, -cancel
// and -insert handlers.
class FieldLink : public QObject {
    Q_OBJECT
  public:
    // Throws std::invalid_argument for a widget of another kind.
    FieldLink(engine::Dataset& ds, const QString& field, QWidget* widget, QObject* parent = nullptr);

    engine::Dataset& dataset() const { return m_ds; }
    const QString& fieldName() const { return m_field; }
    QWidget* widget() const { return m_widget; }

    // For a combo box: it lists texts and the field holds the matching key; a key not among
    // them shows no selection.
    void setLookup(const QList<qint64>& keys, const QStringList& texts);

    // A read-only link only shows the field; its widget is made read-only (or disabled, for
    // widgets that cannot be read-only).
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

  public slots:
    void refresh();

  signals:
    // Writing the field failed with this message; the widget shows the field's value again.
    void writeFailed(const QString& message);
    // The user's change is in the field now; other widgets showing it may follow.
    void written();

  private:
    enum class Kind {
        LineEdit,
        PlainTextEdit,
        TextEdit,
        CheckBox,
        SpinBox,
        DateEdit,
        ComboBox,
        TreeComboBox
    };

    engine::Field* field() const;
    void write(const QVariant& value);
    void writeDate(double number);
    void show(engine::Field* f);

    engine::Dataset& m_ds;
    QString m_field;
    QPointer<QWidget> m_widget;
    Kind m_kind;
    QList<qint64> m_keys;
    bool m_lookup = false;
    bool m_readOnly = false;
    bool m_refreshing = false; // the widget changes because the field did: nothing to write
};

// The links of one form, so its owner can refresh them all from one dataset handler.
class FieldLinks {
  public:
    FieldLink& add(engine::Dataset& ds, const QString& field, QWidget* widget);
    void refreshAll();
    FieldLink* find(const QWidget* widget) const;
    FieldLink* find(const QString& field) const;
    int size() const { return int(m_links.size()); }

  private:
    std::vector<std::unique_ptr<FieldLink>> m_links;
};

} // namespace controls
