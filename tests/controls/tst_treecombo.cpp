// The drop-down tree picker, driven offscreen as a user would.
#include "controls/TreeComboBox.h"
#include "controls/TreeGrid.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace controls;
using Items = QList<TreeComboBox::Item>;

namespace {

// "1/0/Home 2/1/Garden": key/parent/text, one item per word.
Items parse(const QString& text) {
    // Each word must have three parts split by '/', so a text can hold neither spaces nor slashes;
    // a number that does not parse becomes 0.
    Items items;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = word.split(QLatin1Char('/'));
        items.append({f.at(0).toLongLong(), f.at(1).toLongLong(), f.at(2)});
    }
    return items;
}

// Home (1) holds Garden and Kitchen, and Work (4) holds Reports. No item has key 0, so items whose
// parent is 0 are at the top.
const char* const homeAndWork = "1/0/Home 2/1/Garden 3/1/Kitchen 4/0/Work 5/4/Reports";

// A window with a line edit and the picker below it.
struct Picker {
    // Declared first, so it is destroyed last: other and combo are destroyed before it and leave
    // its children, so nothing is deleted twice.
    QWidget window;
    QLineEdit other{&window};
    TreeComboBox combo{&window};
    // Counts every keyChosen for the whole test, including any from the constructor.
    QSignalSpy chosen{&combo, &TreeComboBox::keyChosen};
    // From before the items are set, so that building the tree is checked too.
    QAbstractItemModelTester tester{combo.popupGrid()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};

    // Items are set before the key and the window is shown at once; callers still wait for it to
    // be exposed or active before sending keys.
    explicit Picker(const QString& items = {}, qint64 key = TreeComboBox::NoKey) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&other);
        layout->addWidget(&combo);
        layout->addStretch();
        combo.setItems(parse(items));
        combo.setKey(key);
        window.resize(300, 200);
        window.show();
        combo.setFocus();
    }
    TreeGrid* grid() const { return combo.popupGrid(); }
    TreeGridModel* model() const { return grid()->gridModel(); }
    QString textOf(NodeId n) const { return model()->indexOf(n).data().toString(); }
    // Walks the nodes in model order and returns the first with that text, or NoNode if none has
    // it.
    NodeId find(const QString& text) const {
        for (NodeId n = model()->firstNode(); n != NoNode; n = model()->nextNode(n))
            if (textOf(n) == text)
                return n;
        return NoNode;
    }
    // The popup's tree as "a(b c(d)) e", read through the model as a view reads it.
    QString shown(const QModelIndex& parent = {}) const {
        QStringList parts;
        const QAbstractItemModel* m = grid()->model();
        for (int row = 0; row < m->rowCount(parent); ++row) {
            const QModelIndex i = m->index(row, 0, parent);
            QString s = i.data().toString();
            if (m->rowCount(i) > 0)
                s += QLatin1Char('(') + shown(i) + QLatin1Char(')');
            parts << s;
        }
        return parts.join(QLatin1Char(' '));
    }
    // True when every node that has children is expanded in the popup.
    bool allExpanded() const {
        for (NodeId n = model()->firstNode(); n != NoNode; n = model()->nextNode(n))
            if (model()->childCount(n) > 0 && !grid()->isExpanded(model()->indexOf(n)))
                return false;
        return true;
    }
    // The unknown-key row expects this to be empty when no node is focused.
    QString focusedText() const { return textOf(grid()->focusedNode()); }
};

} // namespace

class TstTreeCombo : public QObject {
    Q_OBJECT

  private slots:
    // One style for every run, so sizes and popup placement do not depend on the platform's
    // default style.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void popupTree_data() {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("tree");
        // The top level sorts as archive, Home, work ignoring case; work holds Alpha and zeta, and
        // deep, listed first, still ends up under Alpha.
        QTest::newRow("nested, siblings by text ignoring case, children before parents")
            << "5/4/deep 4/1/Alpha 3/1/zeta 1/0/work 2/0/Home 6/0/archive"
            << "archive Home work(Alpha(deep) zeta)";
        QTest::newRow("equal texts keep their order") << "1/0/beta 2/0/BETA 3/0/Beta 4/0/alpha"
                                                      << "alpha beta BETA Beta";
        QTest::newRow("missing parent goes to the top") << "1/0/a 2/99/b 3/1/c"
                                                        << "a(c) b";
        QTest::newRow("an item keyed NoKey parents nothing") << "-1/-1/(none) 1/-1/Home 2/1/Garden"
                                                             << "(none) Home(Garden)";
        QTest::newRow("own parent goes to the top") << "1/1/self 2/1/child"
                                                    << "self(child)";
        // 1 and 2 name each other, so both go to the top; c stays under a and d under c.
        QTest::newRow("two-item cycle: both at the top, the rest kept below") << "1/2/a 2/1/b 3/1/c 4/3/d"
                                                                              << "a(c(d)) b";
        // a→c→b→a is a loop, so all three go to the top; d keeps its parent b.
        QTest::newRow("three-item cycle with a branch") << "1/3/a 2/1/b 3/2/c 4/2/d"
                                                        << "a b(d) c";
        // Both items keyed 1 are listed, and child goes under the first of them.
        QTest::newRow("repeated key: all listed, the first is the parent") << "1/0/first 1/0/second 2/1/child"
                                                                           << "first(child) second";
    }
    void popupTree() {
        QFETCH(QString, items);
        QFETCH(QString, tree);
        Picker p(items);
        QVERIFY(QTest::qWaitForWindowExposed(&p.window));
        p.combo.showPopup();
        QVERIFY(p.combo.isPopupVisible());
        QCOMPARE(p.shown(), tree);
        // Every item counts, including repeated keys and items moved out of a loop.
        QCOMPARE(p.combo.itemCount(), int(parse(items).size()));
        QVERIFY(p.allExpanded());
    }

    // Left collapses Home and Escape closes the popup; on reopening, every branch is expanded
    // again and focus is on the chosen item.
    void opensFullyExpandedAgain() {
        Picker p(QString::fromLatin1(homeAndWork), 1);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        p.combo.showPopup();
        QTest::keyClick(p.grid(), Qt::Key_Left); // collapses Home, the focused node
        QVERIFY(!p.grid()->isExpanded(p.model()->indexOf(p.find(QStringLiteral("Home")))));
        QTest::keyClick(p.grid(), Qt::Key_Escape);
        p.combo.showPopup();
        QVERIFY(p.allExpanded());
        QCOMPARE(p.focusedText(), QStringLiteral("Home"));
    }

    void popupFocusesTheChosenItem_data() {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("centred"); // the ends of the list cannot be
        // 10,000 items: 100 at the top, 9 under each, 10 under each of those.
        QTest::newRow("first") << qint64(1) << "P000" << false;
        // Key 5508 is c = 4507, under key 551, which is b = 450, under P050 because 450 / 9 = 50;
        // 450 % 9 = 0 and 4507 % 10 = 7 give "P050.0.7".
        QTest::newRow("deep in the middle") << qint64(1001 + 4507) << "P050.0.7" << true;
        // Key 10000 is c = 8999, under b = 899, which is under P099; 899 % 9 = 8 and 8999 % 10 = 9
        // give "P099.8.9".
        QTest::newRow("last") << qint64(10000) << "P099.8.9" << false;
        // No item has this key: the text is empty and no node is focused.
        QTest::newRow("unknown key") << qint64(20000) << "" << false;
    }
    void popupFocusesTheChosenItem() {
        QFETCH(qint64, key);
        QFETCH(QString, focused);
        QFETCH(bool, centred);
        Items items;
        for (int a = 0; a < 100; ++a)
            items.append({a + 1, TreeComboBox::NoKey, QStringLiteral("P%1").arg(a, 3, 10, QLatin1Char('0'))});
        // b / 9 is both the index of the top item in the list built so far and, plus 1, its key.
        for (int b = 0; b < 900; ++b)
            items.append({101 + b, 1 + b / 9, items.at(b / 9).text + QStringLiteral(".%1").arg(b % 9)});
        for (int c = 0; c < 9000; ++c)
            items.append(
                {1001 + c, 101 + c / 10, items.at(100 + c / 10).text + QStringLiteral(".%1").arg(c % 10)});
        // Reversed: children come before their parents, and only sorting gives the order shown.
        std::reverse(items.begin(), items.end());
        // The key is set before the 10,000 items exist, so its text must be looked up when they
        // arrive.
        Picker p(QString(), key);
        p.combo.setItems(items);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QCOMPARE(p.combo.text(), focused);

        QTest::keyClick(&p.combo, Qt::Key_F4);
        QVERIFY(p.combo.isPopupVisible());
        QCOMPARE(p.combo.itemCount(), 10000);
        QCOMPARE(p.focusedText(), focused);
        if (focused.isEmpty())
            return;
        // The chosen row must be fully in view; it counts as centred when its centre is less than
        // one row height from the viewport's centre.
        const QRect row = p.grid()->visualRect(p.grid()->currentIndex());
        const QRect viewport = p.grid()->viewport()->rect();
        QVERIFY(viewport.contains(row));
        QCOMPARE(qAbs(row.center().y() - viewport.center().y()) < row.height(), centred);
        QVERIFY(p.allExpanded());
    }

    void pickEmitsAndShows_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("click") << "click Reports"
                               << "Reports" << true;
        QTest::newRow("Down, Return") << "Down Return"
                                      << "Garden" << true;
        QTest::newRow("Down, Down, Enter") << "Down Down Enter"
                                           << "Kitchen" << true;
        QTest::newRow("typed letter, Return") << "w Return"
                                              << "Work" << true;
        QTest::newRow("the chosen item again") << "Return"
                                               << "Home" << false;
        QTest::newRow("the chosen item clicked") << "click Home"
                                                 << "Home" << false;
    }
    void pickEmitsAndShows() {
        QFETCH(QString, action);
        QFETCH(QString, picked);
        QFETCH(bool, emitted);
        Picker p(QString::fromLatin1(homeAndWork), 1);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QVERIFY(p.combo.hasFocus());
        // Alt+Down opens the popup and moves keyboard focus into its grid.
        QTest::keyClick(&p.combo, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(p.combo.isPopupVisible());
        QCOMPARE(QApplication::focusWidget(), p.grid());

        // The first word is "click" and a text, or else a list of keys and letters to type.
        const QStringList steps = action.split(QLatin1Char(' '));
        if (steps.first() == QLatin1String("click")) {
            const QModelIndex i = p.model()->indexOf(p.find(steps.at(1)));
            // Clicks the centre of that item's row inside the grid's viewport.
            QTest::mouseClick(p.grid()->viewport(), Qt::LeftButton, {}, p.grid()->visualRect(i).center());
        } else {
            for (const QString& step : steps) {
                if (step == QLatin1String("Down"))
                    QTest::keyClick(p.grid(), Qt::Key_Down);
                else if (step == QLatin1String("Return"))
                    QTest::keyClick(p.grid(), Qt::Key_Return);
                else if (step == QLatin1String("Enter"))
                    QTest::keyClick(p.grid(), Qt::Key_Enter, Qt::KeypadModifier);
                else
                    QTest::keyClicks(p.grid(), step);
            }
        }

        // After a pick the popup is closed and focus is back on the combo box.
        QVERIFY(!p.combo.isPopupVisible());
        QVERIFY(p.combo.hasFocus());
        // Looks up the expected key by text in the same list; "Home" gives 1.
        qint64 key = TreeComboBox::NoKey;
        for (const TreeComboBox::Item& item : parse(QString::fromLatin1(homeAndWork)))
            if (item.text == picked)
                key = item.key;
        // Picking the item already chosen (Home, key 1) emits nothing, though the key and text are
        // still checked.
        QCOMPARE(p.chosen.size(), emitted ? 1 : 0);
        if (emitted)
            QCOMPARE(p.chosen.at(0).at(0).value<qint64>(), key);
        QCOMPARE(p.combo.key(), key);
        QCOMPARE(p.combo.text(), picked);
        QCOMPARE(p.combo.currentText(), picked); // what is painted and read out
    }

    void closingKeepsTheKey_data() {
        QTest::addColumn<QString>("close");
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("F4") << "F4";
        QTest::newRow("Alt+Up") << "Alt+Up";
        QTest::newRow("click outside") << "outside";
        QTest::newRow("click on the combo box") << "combo";
    }
    void closingKeepsTheKey() {
        QFETCH(QString, close);
        // Key 4 is Work; a mouse click opens the popup on it.
        Picker p(QString::fromLatin1(homeAndWork), 4);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QTest::mouseClick(&p.combo, Qt::LeftButton);
        QVERIFY(p.combo.isPopupVisible());
        QCOMPARE(p.focusedText(), QStringLiteral("Work"));
        // The popup must not cover the combo box and must be at least as wide as it.
        const QRect popup = p.grid()->window()->geometry();
        const QRect combo(p.combo.mapToGlobal(QPoint(0, 0)), p.combo.size());
        QVERIFY(!popup.intersects(combo));
        QVERIFY(popup.width() >= combo.width());
        // Focus moves to Reports, but closing must not take it as the choice.
        QTest::keyClick(p.grid(), Qt::Key_Down); // a move that is never picked

        // Clicks go through the window system, which hands them to the open popup first.
        const auto clickAt = [&](QWidget* w) {
            // The point is mapped into the window, because the click is sent to the window and not
            // to the widget.
            QTest::mouseClick(p.window.windowHandle(), Qt::LeftButton, {},
                              w->mapTo(&p.window, w->rect().center()));
        };
        if (close == QLatin1String("Esc"))
            QTest::keyClick(p.grid(), Qt::Key_Escape);
        else if (close == QLatin1String("F4"))
            QTest::keyClick(p.grid(), Qt::Key_F4);
        else if (close == QLatin1String("Alt+Up"))
            QTest::keyClick(p.grid(), Qt::Key_Up, Qt::AltModifier);
        else if (close == QLatin1String("outside"))
            clickAt(&p.other);
        else
            clickAt(&p.combo);
        QCoreApplication::processEvents(); // where the closing click is replayed, it arrives now

        QVERIFY(!p.combo.isPopupVisible());
        QCOMPARE(p.chosen.size(), 0);
        // Still key 4: no way of closing picks the focused item.
        QCOMPARE(p.combo.key(), qint64(4));
        QCOMPARE(p.combo.text(), QStringLiteral("Work"));
    }

    void setKeyShowsTextSilently_data() {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("top item") << qint64(4) << "Work";
        QTest::newRow("nested item") << qint64(3) << "Kitchen";
        // Unknown keys and NoKey both show no text.
        QTest::newRow("unknown key") << qint64(99) << "";
        QTest::newRow("no key") << TreeComboBox::NoKey << "";
    }
    void setKeyShowsTextSilently() {
        QFETCH(qint64, key);
        QFETCH(QString, text);
        Picker p;
        p.combo.setKey(key); // before the items are there
        // The key is kept without items; its text appears only once setItems supplies them.
        QCOMPARE(p.combo.key(), key);
        QCOMPARE(p.combo.text(), QString());
        p.combo.setItems(parse(QString::fromLatin1(homeAndWork)));
        QCOMPARE(p.combo.key(), key);
        QCOMPARE(p.combo.text(), text);
        QCOMPARE(p.combo.currentText(), text);
        // Assistive tools read the shown text as the value, as they do for any combo box.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&p.combo);
        QVERIFY(a);
        // The value assistive tools read is the same shown text, empty for an unknown key.
        QCOMPARE(a->text(QAccessible::Value), text);
        // Moving to another key and back shows each text in turn, and setKey never emits
        // keyChosen.
        p.combo.setKey(1);
        QCOMPARE(p.combo.text(), QStringLiteral("Home"));
        p.combo.setKey(key);
        QCOMPARE(p.combo.text(), text);
        QCOMPARE(p.chosen.size(), 0);
    }

    void ownerSeesFocusLeave() {
        Picker p(QString::fromLatin1(homeAndWork), 1);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QList<Qt::FocusReason> left;
        // Records the reason of each focus-out of the combo box; returning false lets the event go
        // on as usual.
        struct Filter : QObject {
            QList<Qt::FocusReason>* left;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::FocusOut)
                    left->append(static_cast<QFocusEvent*>(e)->reason());
                return false;
            }
        } filter;
        filter.left = &left;
        p.combo.installEventFilter(&filter);

        // Opening the popup takes focus from the combo box once, with PopupFocusReason; the pick
        // gives focus back without another focus-out.
        QTest::keyClick(&p.combo, Qt::Key_F4);
        QTest::keyClick(p.grid(), Qt::Key_Down);
        QTest::keyClick(p.grid(), Qt::Key_Return);
        QCOMPARE(p.combo.key(), qint64(2));
        QVERIFY(p.combo.hasFocus());
        QCOMPARE(left, QList<Qt::FocusReason>{Qt::PopupFocusReason});

        // Shift+Tab leaves for the line edit above, the second and last focus-out recorded.
        QTest::keyClick(&p.combo, Qt::Key_Backtab);
        QVERIFY(p.other.hasFocus());
        QCOMPARE(left, (QList<Qt::FocusReason>{Qt::PopupFocusReason, Qt::BacktabFocusReason}));
    }
};

QTEST_MAIN(TstTreeCombo)
#include "tst_treecombo.moc"
