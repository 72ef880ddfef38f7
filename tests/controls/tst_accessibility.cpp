// What assistive tools hear from the program's combo boxes: which field it is as the name, the
// chosen item as the value.
#include "controls/Accessibility.h"
#include "controls/TreeComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace controls;

namespace {
// A window with a caption and a combo box of either kind whose second item is chosen.
struct Field {
    QWidget window;
    QLabel label{&window};
    QComboBox* combo;

    explicit Field(bool tree) {
        auto* layout = new QVBoxLayout(&window);
        if (tree) {
            auto* picker = new TreeComboBox(&window);
            picker->setItems(
                {{1, TreeComboBox::NoKey, QStringLiteral("Home")}, {2, 1, QStringLiteral("Garden")}});
            picker->setKey(2);
            combo = picker;
        } else {
            combo = new QComboBox(&window);
            combo->addItems({QStringLiteral("Alice"), QStringLiteral("Garden")});
            combo->setCurrentIndex(1);
        }
        layout->addWidget(&label);
        layout->addWidget(combo);
        window.resize(300, 200);
    }
    bool popupOpen() const {
        if (auto* tree = qobject_cast<TreeComboBox*>(combo))
            return tree->isPopupVisible();
        return combo->view()->isVisible();
    }
};
} // namespace

class TstAccessibility : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { installAccessibility(); }

    void comboBoxIsNamedByItsField_data() {
        QTest::addColumn<bool>("tree");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QString>("caption"); // the text of its buddy label; empty: no buddy
        QTest::addColumn<QString>("name");
        for (const bool tree : {false, true}) {
            const char* kind = tree ? "tree, " : "plain, ";
            QTest::addRow("%saccessible name", kind) << tree << "Owner"
                                                     << ""
                                                     << "Owner";
            QTest::addRow("%saccessible name before the label", kind) << tree << "Owner"
                                                                      << "Boss"
                                                                      << "Owner";
            QTest::addRow("%sbuddy label", kind) << tree << ""
                                                 << "Pro&ject"
                                                 << "Project";
            // With nothing else to go by, the chosen item is better than silence.
            QTest::addRow("%sneither", kind) << tree << ""
                                             << ""
                                             << "Garden";
        }
    }
    void comboBoxIsNamedByItsField() {
        QFETCH(bool, tree);
        QFETCH(QString, accessibleName);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        Field f(tree);
        f.combo->setAccessibleName(accessibleName);
        f.label.setText(caption);
        if (!caption.isEmpty())
            f.label.setBuddy(f.combo);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.combo);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::ComboBox);
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("Garden"));
    }

    void showMenuActionOpensThePopup_data() {
        QTest::addColumn<bool>("tree");
        QTest::newRow("plain") << false;
        QTest::newRow("tree") << true;
    }
    void showMenuActionOpensThePopup() {
        QFETCH(bool, tree);
        Field f(tree);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.combo);
        QVERIFY(a && a->actionInterface());
        QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        QVERIFY(a->state().expandable);
        QVERIFY(!a->state().expanded);

        a->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(f.popupOpen());
        QVERIFY(a->state().expanded);
        a->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(!f.popupOpen());
        QVERIFY(!a->state().expanded);
    }
};

QTEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
