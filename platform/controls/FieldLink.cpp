/*
 * Binds one widget to one dataset field in both directions. The constructor picks a Kind from the
 * widget's class and connects only the widget's edit signal to write(). refresh() calls show()
 * with m_refreshing set, so the widget updates it makes are never written back. write() puts the
 * value into the field; on an exception, or when the dataset does not end up editing, it calls
 * refresh() to restore the widget, and it emits writeFailed or written. FieldLinks owns a list of
 * links so a form can refresh or find them together.
 */
#include "controls/FieldLink.h"

#include "controls/DateEdit.h"
#include "controls/TreeComboBox.h"
#include "engine/Dataset.h"
#include "engine/EngineError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <stdexcept>

namespace controls {

// The order of the casts decides the Kind, and show() later static_casts the widget by that Kind,
// so a subclass has to be tested before its base. An unsupported widget throws after no connection
// has been made.
FieldLink::FieldLink(engine::Dataset& ds, const QString& field, QWidget* widget, QObject* parent)
    : QObject(parent), m_ds(ds), m_field(field), m_widget(widget) {
    if (auto* w = qobject_cast<QLineEdit*>(widget)) {
        m_kind = Kind::LineEdit;
        connect(w, &QLineEdit::textEdited, this, [this, w](const QString& text) {
            engine::Field* f = this->field();
            // Text that fits is written as typed. For example, with a field size of 10 and 12
            // pasted characters, the max length set in show() leaves 11, which is cut to 10; the
            // widget and the field get those 10 and the message is sent.
            if (!f || f->size() <= 0 || text.size() <= f->size()) {
                write(text);
                return;
            }
            const QString cut = text.left(f->size());
            // setText does not raise textEdited, so this call does not come back into this lambda.
            w->setText(cut);
            write(cut);
            emit writeFailed(
                tr("%1 holds at most %2 characters; the rest was cut.").arg(f->name()).arg(f->size()));
        });
    } else if (auto* w = qobject_cast<QPlainTextEdit*>(widget)) {
        m_kind = Kind::PlainTextEdit;
        // textChanged also fires for setPlainText in show(); m_refreshing keeps those changes from
        // being written.
        connect(w, &QPlainTextEdit::textChanged, this, [this, w] { write(w->toPlainText()); });
    } else if (auto* w = qobject_cast<QTextEdit*>(widget)) {
        m_kind = Kind::TextEdit;
        // Keeps pasted markup out, so the widget holds what toPlainText writes back.
        w->setAcceptRichText(false);
        connect(w, &QTextEdit::textChanged, this, [this, w] { write(w->toPlainText()); });
    } else if (auto* w = qobject_cast<QCheckBox*>(widget)) {
        m_kind = Kind::CheckBox;
        // clicked comes only from the user (mouse or keyboard), never from setChecked.
        connect(w, &QCheckBox::clicked, this,
                [this](bool on) { write(QVariant::fromValue(qint64(on ? 1 : 0))); });
    } else if (auto* w = qobject_cast<QSpinBox*>(widget)) {
        m_kind = Kind::SpinBox;
        // setValue in show() emits valueChanged too; write() drops it while m_refreshing is set.
        connect(w, &QSpinBox::valueChanged, this, [this](int v) { write(QVariant::fromValue(qint64(v))); });
    } else if (auto* w = qobject_cast<DateEdit*>(widget)) {
        m_kind = Kind::DateEdit;
        connect(w, &DateEdit::dateChanged, this, &FieldLink::writeDate);
    } else if (auto* w = qobject_cast<TreeComboBox*>(widget)) { // before QComboBox, which it is too
        m_kind = Kind::TreeComboBox;
        connect(w, &TreeComboBox::keyChosen, this, [this](qint64 key) { write(QVariant::fromValue(key)); });
    } else if (auto* w = qobject_cast<QComboBox*>(widget)) {
        m_kind = Kind::ComboBox;
        // activated comes only from a user choice. In lookup mode the row index selects the key,
        // and an index outside m_keys writes NULL.
        connect(w, &QComboBox::activated, this, [this, w](int index) {
            if (m_lookup)
                write(index >= 0 && index < m_keys.size() ? QVariant::fromValue(m_keys.at(index))
                                                          : QVariant());
            else
                write(w->itemText(index));
        });
        // In an editable box each typed change is written as text; in lookup mode only a chosen
        // row counts.
        if (QLineEdit* line = w->lineEdit())
            connect(line, &QLineEdit::textEdited, this, [this](const QString& text) {
                if (!m_lookup)
                    write(text);
            });
    } else {
        throw std::invalid_argument("FieldLink: unsupported widget");
    }
}

// Only a plain combo box takes a lookup. Texts past the number of keys are dropped, so row i
// always stands for m_keys[i]; for example, 3 keys and 4 texts give 3 rows.
void FieldLink::setLookup(const QList<qint64>& keys, const QStringList& texts) {
    auto* combo = qobject_cast<QComboBox*>(m_widget.data());
    if (!combo || m_kind != Kind::ComboBox)
        return;
    m_lookup = true;
    m_keys = keys;
    // Any signal raised while the list is rebuilt writes nothing; refresh() then selects the row
    // of the field's current key.
    m_refreshing = true;
    combo->clear();
    combo->addItems(texts.mid(0, keys.size()));
    m_refreshing = false;
    refresh();
}

// m_readOnly also makes write() ignore every change, including ones from widgets that are only
// disabled.
void FieldLink::setReadOnly(bool on) {
    m_readOnly = on;
    QWidget* w = m_widget;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<QTextEdit*>(w))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<QAbstractSpinBox*>(w))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<DateEdit*>(w))
        e->setReadOnly(on);
    else if (w)
        w->setEnabled(!on);
}

engine::Field* FieldLink::field() const {
    // Null while the dataset is inactive or has no field of that name.
    return m_ds.active() ? m_ds.findField(m_field) : nullptr;
}

void FieldLink::refresh() {
    // The QPointer is null once the widget has been destroyed, and refresh then does nothing.
    if (!m_widget)
        return;
    m_refreshing = true;
    show(m_ds.hasRecord() ? field() : nullptr);
    m_refreshing = false;
}

// With no field (closed dataset, no record) the widget shows nothing.
void FieldLink::show(engine::Field* f) {
    QWidget* w = m_widget;
    switch (m_kind) {
    case Kind::LineEdit: {
        auto* e = static_cast<QLineEdit*>(w);
        // One character more than the field holds, so that an overflow (a paste above all, which
        // the edit would cut without a word) reaches write() and is told.
        // Only when it changes: setting it lays out the text again and drops the selection.
        if (f && f->size() > 0 && e->maxLength() != f->size() + 1)
            e->setMaxLength(f->size() + 1);
        // With no field the text is empty, and the max length keeps its last value.
        const QString text = f ? f->asString() : QString();
        if (e->text() != text) // keeps the cursor where it is while the user types
            e->setText(text);
        break;
    }
    case Kind::PlainTextEdit: {
        auto* e = static_cast<QPlainTextEdit*>(w);
        const QString text = f ? f->asString() : QString();
        if (e->toPlainText() != text)
            e->setPlainText(text);
        break;
    }
    case Kind::TextEdit: {
        auto* e = static_cast<QTextEdit*>(w);
        const QString text = f ? f->asString() : QString();
        if (e->toPlainText() != text)
            e->setPlainText(text);
        break;
    }
    case Kind::CheckBox:
        // Only 1 is on, as the tree and the rights checks read these fields; a box ticked for
        // another number would show, and pass on to the tree, a state nothing else sees.
        static_cast<QCheckBox*>(w)->setChecked(f && f->asInteger() == 1);
        break;
    case Kind::SpinBox:
        static_cast<QSpinBox*>(w)->setValue(f ? int(f->asInteger()) : 0);
        break;
    case Kind::DateEdit:
        // 0 stands for no field, the same number that writeDate turns into NULL.
        static_cast<DateEdit*>(w)->setDateTime(f ? f->asDateTime() : 0);
        break;
    case Kind::ComboBox: {
        auto* c = static_cast<QComboBox*>(w);
        if (m_lookup) {
            // Keys {5, 7, 9} with a field value of 7 give row 1; a key not in the list gives -1,
            // which means no selection.
            c->setCurrentIndex(f && !f->isNull() ? int(m_keys.indexOf(f->asInteger())) : -1);
        } else {
            const QString text = f ? f->asString() : QString();
            // A text not among the items gives -1 and clears the selection; an editable box then
            // shows the text itself.
            const int index = c->findText(text);
            c->setCurrentIndex(index);
            if (index < 0 && c->isEditable())
                c->setEditText(text);
        }
        break;
    }
    case Kind::TreeComboBox:
        // A NULL field shows as NoKey.
        static_cast<TreeComboBox*>(w)->setKey(f && !f->isNull() ? f->asInteger() : TreeComboBox::NoKey);
        break;
    }
}

void FieldLink::writeDate(double number) {
    // A date number of 0 is written as NULL, and any other number as it is.
    write(number == 0 ? QVariant() : QVariant(number));
}

void FieldLink::write(const QVariant& value) {
    // Changes made by show(), or arriving while the link is read-only, never reach the field.
    if (m_refreshing || m_readOnly)
        return;
    engine::Field* f = field();
    if (!f)
        return;
    try {
        f->setValue(value);
    } catch (const engine::EngineError& e) {
        refresh();
        emit writeFailed(e.message());
        return;
    } catch (const std::exception& e) {
        // An exception must not cross Qt's signal delivery; the owner hears of it instead.
        refresh();
        emit writeFailed(QString::fromLocal8Bit(e.what()));
        return;
    }
    // setValue succeeded but the dataset is not in edit, so the value did not take: the widget is
    // restored, and neither signal is emitted.
    if (!m_ds.editing()) {
        refresh(); // the edit was refused (the row is locked by another user, or a hook said no)
        return;
    }
    emit written();
}

FieldLink& FieldLinks::add(engine::Dataset& ds, const QString& field, QWidget* widget) {
    // The link has no QObject parent; the vector owns it. The returned reference stays valid
    // because push_back moves only the unique_ptr, never the link.
    m_links.push_back(std::make_unique<FieldLink>(ds, field, widget));
    return *m_links.back();
}

void FieldLinks::refreshAll() {
    for (const auto& link : m_links)
        link->refresh();
}

// Returns the first match. A link whose widget has been destroyed reports null and matches a null
// argument.
FieldLink* FieldLinks::find(const QWidget* widget) const {
    for (const auto& link : m_links)
        if (link->widget() == widget)
            return link.get();
    return nullptr;
}

// Names are compared ignoring case; the first match is returned.
FieldLink* FieldLinks::find(const QString& field) const {
    for (const auto& link : m_links)
        if (link->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return link.get();
    return nullptr;
}

} // namespace controls
