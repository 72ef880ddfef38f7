#include "controls/Accessibility.h"
#include "controls/CheckComboBox.h"

#include "controls/TreeComboBox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace controls {
namespace {

// The program's combo boxes all carry their caption as accessible name; its own combo classes are
// its by kind. Every other combo box, such as those of Qt's print and file dialogs, keeps Qt's
// own interface and what its users are used to hearing.
bool isOurs(const QComboBox* combo) {
    return !combo->accessibleName().isEmpty() || qobject_cast<const CheckComboBox*>(combo) ||
           qobject_cast<const TreeComboBox*>(combo);
}

// The list's selection marks the chosen item. Qt selects it only as the popup opens; AT-SPI clients
// read the selected entry of a closed box too, and hear it change.
void selectChosen(QComboBox* combo) {
    QItemSelectionModel* selection = combo->view()->selectionModel();
    if (!selection)
        return;
    const QModelIndex chosen =
        combo->model()->index(combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex());
    if (chosen.isValid())
        selection->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect);
    else
        selection->clear();
}

class ComboBoxAccessible : public QAccessibleWidget {
  public:
    explicit ComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {
        // A list of check boxes has no one chosen item: its ticks say what is chosen.
        if (qobject_cast<CheckComboBox*>(combo))
            return;
        selectChosen(combo);
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] { selectChosen(combo); });
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            // A list of check boxes shows what is ticked, not one chosen item.
            if (auto* checks = qobject_cast<const CheckComboBox*>(combo()))
                return checks->checkedText();
            return combo()->currentText();
        }
        const QString text = QAccessibleWidget::text(t);
        // Without a name or a label, the chosen text is all there is to go by.
        if (t == QAccessible::Name && text.isEmpty())
            return combo()->currentText();
        return text;
    }

    // The children Qt's own combo box has: its list, where AT-SPI clients read the chosen item as
    // the selected entry, and the line edit of an editable box.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        if (combo()->isEditable() && combo()->lineEdit()->rect().contains(x, y))
            return child(1);
        return nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = popupOpen();
        s.editable = combo()->isEditable();
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name != showMenuAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (popupOpen())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

  private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    bool popupOpen() const {
        if (const auto* tree = qobject_cast<const TreeComboBox*>(combo()))
            return tree->isPopupVisible();
        return combo()->view() && combo()->view()->isVisible();
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    // Asked from the object's own class up to QObject; this answers at the QComboBox level, for
    // every class derived from it as well.
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType()) {
        auto* combo = static_cast<QComboBox*>(object);
        return isOurs(combo) ? new ComboBoxAccessible(combo) : nullptr;
    }
    // A plain widget shown as a dialog window would otherwise be announced as a mere filler.
    if (className == QLatin1String("QWidget") && object && object->isWidgetType()) {
        auto* w = static_cast<QWidget*>(object);
        if (w->isWindow() && w->windowType() == Qt::Dialog && !qobject_cast<QDialog*>(w))
            return new QAccessibleWidget(w, QAccessible::Dialog);
    }
    return nullptr;
}

// Qt makes a widget's interface at the first accessibility event about it, and keeps it. A combo
// box that gets items before its name has Qt's interface by then; as it is polished or shown, one
// of ours gets the program's interface in its place.
class LateNamedComboBoxes : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Polish && event->type() != QEvent::Show)
            return false;
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!combo || !isOurs(combo))
            return false;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(combo);
        if (a && !dynamic_cast<ComboBoxAccessible*>(a))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
        return false;
    }
};

} // namespace

void installAccessibility() {
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    // The factories installed last are asked first, so this one comes before the standard one.
    QAccessible::installFactory(factory);
    QCoreApplication::instance()->installEventFilter(new LateNamedComboBoxes(QCoreApplication::instance()));
}

} // namespace controls
