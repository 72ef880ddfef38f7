/*
 * Keeps a model whose first m_count rows are checkable items and whose last two rows are the
 * select-all and deselect-all commands. The combo box's list is used so that a pick toggles a
 * check state instead of choosing a current row. An event filter on the list and its viewport
 * sends clicks and Space to activate(), which toggles an item or applies a command to all items.
 * Every change of check state goes through textChanged(), which refreshes the tooltip, the
 * accessible description and the painted label. hidePopup() clears the current index and emits
 * closed() only when a visible list was shut.
 */
#include "controls/CheckComboBox.h"
#include "controls/LiteralText.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStylePainter>

#include <utility>

namespace controls {

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent) {
    setModel(&m_model);
    // Both filters are needed: mouse events arrive at the viewport, while keys arrive at the view
    // itself.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

void CheckComboBox::setItems(const QStringList& texts, const QString& selectAllText,
                             const QString& deselectAllText) {
    m_model.clear();
    for (const QString& text : texts) {
        auto* item = new QStandardItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        m_model.appendRow(item);
    }
    // Rows m_count and m_count + 1 are the commands, so every item range check compares against
    // this count rather than the model's row count.
    m_count = int(texts.size());
    for (const QString& text : {selectAllText, deselectAllText}) {
        // Ampersands are dropped because a list row has no use for them, so "&Select all" shows as
        // "Select all".
        auto* item = new QStandardItem(QString(text).remove(QLatin1Char('&')));
        item->setFlags(Qt::ItemIsEnabled);
        m_model.appendRow(item);
    }
    // With no current row, the label comes only from the checked text drawn in paintEvent.
    setCurrentIndex(-1);
    textChanged();
}

bool CheckComboBox::isChecked(int item) const {
    const QStandardItem* it = item >= 0 && item < m_count ? m_model.item(item) : nullptr;
    return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckComboBox::setChecked(int item, bool on) {
    if (item < 0 || item >= m_count)
        return;
    m_model.item(item)->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    textChanged();
}

void CheckComboBox::setAllChecked(bool on) {
    for (int i = 0; i < m_count; ++i)
        m_model.item(i)->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    textChanged();
}

QList<int> CheckComboBox::checkedItems() const {
    QList<int> items;
    for (int i = 0; i < m_count; ++i)
        if (isChecked(i))
            items << i;
    return items;
}

QString CheckComboBox::checkedText() const {
    QStringList texts;
    for (int i : checkedItems())
        texts << m_model.item(i)->text();
    return texts.join(QLatin1Char(';'));
}

void CheckComboBox::textChanged() {
    // Assistive tools read the value from here, as they would read a combo box's chosen text.
    setToolTip(literalText(checkedText()));
    setAccessibleDescription(checkedText());
    update();
}

void CheckComboBox::activate(int row) {
    if (row < 0)
        return;
    // With three items, row 3 is select-all (true) and row 4 is deselect-all (false); a release
    // below the last row gives -1 and is ignored above.
    if (row < m_count)
        setChecked(row, !isChecked(row));
    else
        setAllChecked(row == m_count);
}

void CheckComboBox::showPopup() {
    m_pressedInList = false;
    QComboBox::showPopup();
}

void CheckComboBox::hidePopup() {
    // QComboBox also calls this whenever the box itself is hidden, with the list closed.
    const bool open = view()->isVisible();
    QComboBox::hidePopup();
    // This keeps any row from becoming the box's remembered choice between openings.
    setCurrentIndex(-1);
    if (open)
        emit closed();
}

void CheckComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The label is the joined checked texts ("A;B"), and it is empty when nothing is checked.
    option.currentText = checkedText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    // Clicking an item ticks it and leaves the list open for the next one. The release of the click
    // that opened the list lands on it too, over whichever item is under the mouse: only a release
    // after a press in the list ticks.
    if (watched == view()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_pressedInList = true;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Clearing the flag here means one press ticks at most once.
            if (std::exchange(m_pressedInList, false))
                activate(view()->indexAt(mouse->position().toPoint()).row());
            return true;
        }
    }
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            activate(view()->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            hidePopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace controls
