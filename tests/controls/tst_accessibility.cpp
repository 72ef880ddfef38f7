// What assistive tools hear from the program's combo boxes: which field it is as the name, the
// chosen item as the selected entry of the list and as the value; and that combo boxes not the
// program's keep Qt's own interface.
#include "controls/Accessibility.h"
#include "controls/CheckComboBox.h"
#include "controls/TreeComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace controls;

namespace {
// A window with a caption and a combo box of either kind whose second item is chosen.
struct Field {
    QWidget window;
    QLabel label{&window};
    QComboBox* combo;

    explicit Field(bool tree, bool editable = false) {
        auto* layout = new QVBoxLayout(&window);
        if (tree) {
            auto* picker = new TreeComboBox(&window);
            picker->setItems(
                {{1, TreeComboBox::NoKey, QStringLiteral("Home")}, {2, 1, QStringLiteral("Garden")}});
            picker->setKey(2);
            combo = picker;
        } else {
            combo = new QComboBox(&window);
            combo->setEditable(editable);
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

// The texts of the selected entries of a list, as AT-SPI clients find the chosen item.
QStringList selectedEntries(QAccessibleInterface* list) {
    QStringList out;
    for (int i = 0; list && i < list->childCount(); ++i)
        if (QAccessibleInterface* entry = list->child(i); entry && entry->state().selected)
            out << entry->text(QAccessible::Name);
    return out;
}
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
        }
        // A plain combo box without an accessible name is not the program's (see below); the
        // program's own combo classes are, named or not.
        QTest::addRow("tree, buddy label") << true << ""
                                           << "Pro&ject"
                                           << "Project";
        // With nothing else to go by, the chosen item is better than silence.
        QTest::addRow("tree, neither") << true << ""
                                       << ""
                                       << "Garden";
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
        // Named after its items were added, as some windows do: what counts is the name it has
        // when it is shown.
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.combo);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::ComboBox);
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("Garden"));
    }

    // The chosen item is the selected entry of the list child, and follows a choice made with the
    // keyboard; an editable box also has its line edit as a child.
    void chosenItemIsTheListsSelectedEntry_data() {
        QTest::addColumn<bool>("tree");
        QTest::addColumn<bool>("editable");
        QTest::newRow("plain") << false << false;
        QTest::newRow("editable") << false << true;
        QTest::newRow("tree") << true << false;
    }
    void chosenItemIsTheListsSelectedEntry() {
        QFETCH(bool, tree);
        QFETCH(bool, editable);
        Field f(tree, editable);
        f.combo->setAccessibleName(QStringLiteral("Owner"));
        f.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.combo);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Owner"));
        QCOMPARE(a->childCount(), editable ? 2 : 1);
        QAccessibleInterface* list = a->child(0);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(a->indexOfChild(list), 0);
        QCOMPARE(selectedEntries(list), QStringList{"Garden"});
        if (editable) {
            QAccessibleInterface* edit = a->child(1);
            QVERIFY(edit);
            QCOMPARE(edit->object(), f.combo->lineEdit());
            QCOMPARE(a->indexOfChild(edit), 1);
            QCOMPARE(edit->textInterface()->text(0, edit->textInterface()->characterCount()),
                     QStringLiteral("Garden"));
        }
        if (tree)
            return; // its list holds the chosen text only; choosing happens in its popup
        f.combo->setFocus();
        QTest::keyClick(f.combo, Qt::Key_Up);
        QCOMPARE(f.combo->currentText(), QStringLiteral("Alice"));
        QCOMPARE(selectedEntries(a->child(0)), QStringList{"Alice"});
    }

    // A combo box the program did not name, as in Qt's own print dialog, keeps Qt's interface:
    // named by its chosen item even beside a label, the item list as its child.
    void foreignComboBoxIsLeftToQt() {
        Field f(false);
        f.label.setText(QStringLiteral("&Name:"));
        f.label.setBuddy(f.combo);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.combo);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::ComboBox);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Garden"));
        QVERIFY(a->actionInterface());
        QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(a->child(0));
        QCOMPARE(a->child(0)->role(), QAccessible::List);
        QCOMPARE(a->child(0)->object(), f.combo->view());

        // The program's own combo classes are its own without a name: the label names them.
        CheckComboBox checks(&f.window);
        checks.setItems({QStringLiteral("Alpha"), QStringLiteral("Beta")});
        checks.setChecked(1, true);
        f.label.setBuddy(&checks);
        QAccessibleInterface* b = QAccessible::queryAccessibleInterface(&checks);
        QVERIFY(b);
        QCOMPARE(b->text(QAccessible::Name), QStringLiteral("Name:"));
        QCOMPARE(b->text(QAccessible::Value), QStringLiteral("Beta"));
    }

    void showMenuActionOpensThePopup_data() {
        QTest::addColumn<bool>("tree");
        QTest::newRow("plain") << false;
        QTest::newRow("tree") << true;
    }
    void showMenuActionOpensThePopup() {
        QFETCH(bool, tree);
        Field f(tree);
        f.combo->setAccessibleName(QStringLiteral("Owner"));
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
