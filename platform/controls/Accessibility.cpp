#include "controls/Accessibility.h"
#include "controls/CheckComboBox.h"

#include "controls/TreeComboBox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDialog>

namespace controls {
namespace {

class ComboBoxAccessible : public QAccessibleWidget {
  public:
    explicit ComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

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
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new ComboBoxAccessible(static_cast<QComboBox*>(object));
    // A plain widget shown as a dialog window would otherwise be announced as a mere filler.
    if (className == QLatin1String("QWidget") && object && object->isWidgetType()) {
        auto* w = static_cast<QWidget*>(object);
        if (w->isWindow() && w->windowType() == Qt::Dialog && !qobject_cast<QDialog*>(w))
            return new QAccessibleWidget(w, QAccessible::Dialog);
    }
    return nullptr;
}

} // namespace

void installAccessibility() {
    // The factories installed last are asked first, so this one comes before the standard one.
    QAccessible::installFactory(factory);
}

} // namespace controls
