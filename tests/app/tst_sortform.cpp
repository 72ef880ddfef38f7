/*
 * Tests the sort-settings dialog, which moves field names between an available list and a sort
 * list whose check boxes mark descending fields. The form reads entries of the form "Name=Y" or
 * "Name=N" through load. Its Add, Remove, Up and Down buttons act on the current selection. When
 * execute runs it modally and the dialog is accepted, the entries are written back into the
 * caller's list. The helpers turn each list into short strings, so one comparison checks the
 * order, which list holds which field, and the ticks together.
 */
#include "frmSort/frmSort.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// "Name+" for a ticked item, "Name-" otherwise; plain names for a list without check boxes.
QStringList shown(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        QString text = item->text();
        // Items in the available list carry no check-state data, so they show as bare names. Sort
        // items do carry it, so "Title" ticked shows as "Title+" and unticked as "Title-".
        if (item->data(Qt::CheckStateRole).isValid())
            text += item->checkState() == Qt::Checked ? QLatin1Char('+') : QLatin1Char('-');
        out << text;
    }
    return out;
}

// Buttons are found by object name. If a name is missing, QVERIFY2 records the failure with that
// name as the message and returns from this helper only.
void click(TSortForm& form, const char* buttonName) {
    auto* button = form.findChild<QPushButton*>(QLatin1String(buttonName));
    QVERIFY2(button, buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
}

void select(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    // Exactly one match is required, so a misspelt or duplicated field fails here rather than
    // silently leaving the old selection in place.
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.first());
}

QString selectedText(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    // Returns an empty string when nothing or more than one item is selected. This lets the
    // "nothing selected" move row compare against "".
    return items.size() == 1 ? items.first()->text() : QString();
}

} // namespace

class TestSortForm : public QObject {
    Q_OBJECT

  private slots:
    void layout() {
        TSortForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Sort Settings"));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(form.minimumSize(), QSize(419, 214));
        QCOMPARE(form.maximumSize(), QSize(419, 214));
        // Because Ok is the default button, Return pressed anywhere in the dialog accepts it,
        // which the Enter row of closeDialog relies on.
        QVERIFY(form.OkButton->isDefault());
        for (const char* name : {"AvailableFields", "SortFields"}) {
            auto* list = form.findChild<QListWidget*>(QLatin1String(name));
            QVERIFY2(list && !list->accessibleName().isEmpty(), name);
        }
        form.show();
        // Geometry is only settled once the window is exposed, so the containment check has to
        // wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Every control lies wholly inside the window.
        for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(form.rect().contains(w->geometry()), qPrintable(w->metaObject()->className()));
    }

    void load_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("sortFields");
        QTest::addColumn<QStringList>("available");
        // Fields not in the sort list stay in the available list, in the order of SortFieldNames.
        // Here that order is taken from the seven names with Priority and Title dropped.
        QTest::newRow("default") << QStringList{"Priority=N", "Title=N"} << QStringList{"Priority-", "Title-"}
                                 << QStringList{"Status", "Assigned To", "Due Date", "Date Completed",
                                                "Est. Compl. Date"};
        // Only exactly "Y" ticks an item, so "Status=y" loads unticked. The entries keep their
        // given order rather than being resorted.
        QTest::newRow("ticks and order kept")
            << QStringList{"Due Date=Y", "Status=y", "Title=N"}
            << QStringList{"Due Date+", "Status-", "Title-"}
            << QStringList{"Priority", "Assigned To", "Date Completed", "Est. Compl. Date"};
        // An empty list leaves all seven names available.
        QTest::newRow("empty") << QStringList{} << QStringList{}
                               << QStringList{"Title",    "Priority",       "Status",          "Assigned To",
                                              "Due Date", "Date Completed", "Est. Compl. Date"};
    }
    void load() {
        QFETCH(QStringList, list);
        QFETCH(QStringList, sortFields);
        QFETCH(QStringList, available);
        TSortForm form;
        // A second load starts from empty lists.
        form.load({"Assigned To=Y", "Est. Compl. Date=N"});
        form.load(list);
        // Neither Assigned To nor Est. Compl. Date may linger from the first load in either list.
        QCOMPARE(shown(form.SortFields), sortFields);
        QCOMPARE(shown(form.AvailableFields), available);
    }

    void addAndRemove() {
        TSortForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.load({"Priority=N", "Title=Y"});

        select(form.AvailableFields, "Due Date");
        // Add appends the selected field unticked at the end of the sort list and takes it out of
        // the available list.
        click(form, "AddButton");
        QCOMPARE(shown(form.SortFields), (QStringList{"Priority-", "Title+", "Due Date-"}));
        QCOMPARE(shown(form.AvailableFields),
                 (QStringList{"Status", "Assigned To", "Date Completed", "Est. Compl. Date"}));

        select(form.SortFields, "Title");
        // Remove appends the field at the end of the available list, not back at its old place,
        // which is why Title now follows Est. Compl. Date.
        click(form, "RemoveButton");
        QCOMPARE(shown(form.SortFields), (QStringList{"Priority-", "Due Date-"}));
        QCOMPARE(shown(form.AvailableFields),
                 (QStringList{"Status", "Assigned To", "Date Completed", "Est. Compl. Date", "Title"}));

        // Back again it comes unticked: removing loses the tick.
        select(form.AvailableFields, "Title");
        click(form, "AddButton");
        QCOMPARE(shown(form.SortFields), (QStringList{"Priority-", "Due Date-", "Title-"}));

        // Without a selection both do nothing.
        form.AvailableFields->clearSelection();
        form.SortFields->clearSelection();
        // With both selections cleared, the four available fields and three sort fields stay
        // exactly as they were.
        click(form, "AddButton");
        click(form, "RemoveButton");
        QCOMPARE(shown(form.SortFields), (QStringList{"Priority-", "Due Date-", "Title-"}));
        QCOMPARE(form.AvailableFields->count(), 4);
    }

    void move_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("expected");
        // Up on the first item and Down on the last leave the order as it is. In every row Title
        // keeps its tick wherever it moves.
        QTest::newRow("up at the top") << "Priority"
                                       << "UpButton" << QStringList{"Priority-", "Title+", "Status-"};
        QTest::newRow("up") << "Title"
                            << "UpButton" << QStringList{"Title+", "Priority-", "Status-"};
        QTest::newRow("down") << "Title"
                              << "DownButton" << QStringList{"Priority-", "Status-", "Title+"};
        QTest::newRow("down at the bottom") << "Status"
                                            << "DownButton" << QStringList{"Priority-", "Title+", "Status-"};
        // An empty name clears the selection instead of selecting, and selectedText then yields ""
        // to match it.
        QTest::newRow("nothing selected") << ""
                                          << "UpButton" << QStringList{"Priority-", "Title+", "Status-"};
    }
    void move() {
        QFETCH(QString, selected);
        QFETCH(QString, button);
        QFETCH(QStringList, expected);
        TSortForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.load({"Priority=N", "Title=Y", "Status=N"});
        if (selected.isEmpty())
            form.SortFields->clearSelection();
        else
            select(form.SortFields, selected);
        click(form, qPrintable(button));
        QCOMPARE(shown(form.SortFields), expected);
        // The selection moves with the item.
        QCOMPARE(selectedText(form.SortFields), selected);
    }

    // Ok, Enter, Cancel and Esc on the running dialog; only the first two write the list back.
    void closeDialog_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Ok") << "OkButton" << true;
        QTest::newRow("Enter") << "Enter" << true;
        QTest::newRow("Cancel") << "CancelButton" << false;
        QTest::newRow("Esc") << "Esc" << false;
    }
    void closeDialog() {
        QFETCH(QString, action);
        QFETCH(bool, accepted);
        TSortForm form;
        const QStringList before{"Priority=N", "Title=N"};
        QStringList list = before;
        bool ran = false;
        // Runs once exec() has started its event loop.
        QTimer::singleShot(0, &form, [&] {
            ran = true;
            // Adding Status appends it at index 2, which is why item(2) is the one ticked. Up on
            // Title then gives Title, Priority, Status.
            select(form.AvailableFields, "Status");
            click(form, "AddButton");
            form.SortFields->item(2)->setCheckState(Qt::Checked);
            select(form.SortFields, "Title");
            click(form, "UpButton");
            // Return sent to the sort list reaches the default Ok button, and Escape rejects the
            // dialog.
            if (action == QLatin1String("Enter"))
                QTest::keyClick(form.SortFields, Qt::Key_Return);
            else if (action == QLatin1String("Esc"))
                QTest::keyClick(form.SortFields, Qt::Key_Escape);
            else
                click(form, qPrintable(action));
        });
        // execute blocks in the dialog's event loop until the timer's actions close it, then
        // returns the dialog code.
        const int code = form.execute(list);
        QVERIFY(ran);
        QCOMPARE(code, accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Ticked entries are written as "=Y" and unticked as "=N", in the sort list's order. A
        // rejected dialog leaves the caller's list untouched.
        const QStringList changed{"Title=N", "Priority=N", "Status=Y"};
        QCOMPARE(list, accepted ? changed : before);
    }
};

QTEST_MAIN(TestSortForm)
#include "tst_sortform.moc"
