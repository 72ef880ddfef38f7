/*
 * Builds the sort dialog at fixed positions and moves entries between its two lists. load splits
 * each "Name=Y" or "Name=N" entry into a Sort Fields item whose tick means descending, and puts
 * every name from SortFieldNames() not already used into Available Fields. The buttons move the
 * selected item between the lists or up and down, and result() writes the items back as entries.
 * execute() runs load, then the modal dialog, then the write-back, which happens only on Ok.
 */
#include "frmSort/frmSort.h"

#include "dm/SortKey.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Not auto-default, so a focused button never takes Enter away from the default Ok button.
QPushButton* makeButton(QWidget* parent, const QString& text, const QString& name, const QRect& geometry) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setGeometry(geometry);
    return b;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

// Single selection, so selectedItem() below has at most one item to return.
QListWidget* makeList(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setGeometry(geometry);
    return list;
}

// The selected item of a single-selection list, or nullptr.
QListWidgetItem* selectedItem(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// The tick is the descending flag: checked writes "=Y" in result(), unchecked writes "=N".
QListWidgetItem* newSortItem(const QString& name, bool descending) {
    auto* item = new QListWidgetItem(name);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(descending ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

TSortForm::TSortForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sort Settings"));
    // A fixed dialog border: no resizing, no help button.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(419, 214);

    // Fixed positions, since the window has a fixed size: two lists of equal width with their
    // buttons beside them and Ok / Cancel along the bottom.
    AvailableFields = makeList(this, QStringLiteral("AvailableFields"), QRect(8, 26, 150, 144));
    AvailableFields->setAccessibleName(QStringLiteral("Available Fields"));
    makeLabel(this, QStringLiteral("Available Fields"), QRect(8, 6, 150, 18))->setBuddy(AvailableFields);

    SortFields = makeList(this, QStringLiteral("SortFields"), QRect(214, 26, 150, 144));
    SortFields->setAccessibleName(QStringLiteral("Sort Fields"));
    SortFields->setAccessibleDescription(QStringLiteral("Ticked fields sort descending"));
    // "Desc?" stands over the check boxes, the list's name over the field names.
    makeLabel(this, QStringLiteral("Desc?"), QRect(214, 6, 40, 18));
    makeLabel(this, QStringLiteral("Sort Fields"), QRect(256, 6, 108, 18))->setBuddy(SortFields);

    AddButton = makeButton(this, QStringLiteral(">>"), QStringLiteral("AddButton"), QRect(166, 66, 40, 26));
    RemoveButton =
        makeButton(this, QStringLiteral("<<"), QStringLiteral("RemoveButton"), QRect(166, 102, 40, 26));
    UpButton = makeButton(this, QStringLiteral("Up"), QStringLiteral("UpButton"), QRect(372, 66, 40, 26));
    DownButton =
        makeButton(this, QStringLiteral("Dn"), QStringLiteral("DownButton"), QRect(372, 102, 40, 26));
    AddButton->setAccessibleName(QStringLiteral("Add to sort fields"));
    RemoveButton->setAccessibleName(QStringLiteral("Remove from sort fields"));
    UpButton->setAccessibleName(QStringLiteral("Move up"));
    DownButton->setAccessibleName(QStringLiteral("Move down"));

    OkButton = makeButton(this, QStringLiteral("Ok"), QStringLiteral("OkButton"), QRect(256, 180, 75, 26));
    CancelButton =
        makeButton(this, QStringLiteral("Cancel"), QStringLiteral("CancelButton"), QRect(337, 180, 75, 26));
    // Enter presses Ok wherever the focus is; Esc rejects through QDialog.
    OkButton->setDefault(true);

    connect(AddButton, &QPushButton::clicked, this, &TSortForm::addField);
    connect(RemoveButton, &QPushButton::clicked, this, &TSortForm::removeField);
    connect(UpButton, &QPushButton::clicked, this, [this] { moveField(-1); });
    connect(DownButton, &QPushButton::clicked, this, [this] { moveField(1); });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Tab order follows the layout: the left list, its buttons, the right list, its buttons, then
    // Ok and Cancel.
    setTabOrder(AvailableFields, AddButton);
    setTabOrder(AddButton, RemoveButton);
    setTabOrder(RemoveButton, SortFields);
    setTabOrder(SortFields, UpButton);
    setTabOrder(UpButton, DownButton);
    setTabOrder(DownButton, OkButton);
    setTabOrder(OkButton, CancelButton);
}

// On Cancel or Esc the caller's list is left exactly as it was.
int TSortForm::execute(QStringList& sortFieldList) {
    load(sortFieldList);
    const int code = exec();
    if (code == QDialog::Accepted)
        sortFieldList = result();
    return code;
}

// Both lists are cleared first, so calling load again replaces rather than adds. A name given
// twice in the list shows twice in Sort Fields, and a name unknown to SortFieldNames() is still
// shown there.
void TSortForm::load(const QStringList& sortFieldList) {
    AvailableFields->clear();
    SortFields->clear();
    QStringList used;
    for (const QString& entry : sortFieldList) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? entry : entry.left(eq);
        // The tick needs exactly an upper-case "Y" after the first '=': "Due=Y" gives "Due"
        // ticked, while "Due=y", "Due=N" and a bare "Due" give "Due" unticked.
        SortFields->addItem(newSortItem(name, eq >= 0 && entry.mid(eq + 1) == QLatin1String("Y")));
        used << name;
    }
    for (const QString& name : SortFieldNames())
        if (!used.contains(name))
            AvailableFields->addItem(name);
}

QStringList TSortForm::result() const {
    QStringList list;
    // Every item is written with a suffix, so a bare "Due" that was loaded comes back as "Due=N".
    for (int i = 0; i < SortFields->count(); ++i) {
        const QListWidgetItem* item = SortFields->item(i);
        list << item->text() +
                    (item->checkState() == Qt::Checked ? QStringLiteral("=Y") : QStringLiteral("=N"));
    }
    return list;
}

void TSortForm::addField() {
    QListWidgetItem* item = selectedItem(AvailableFields);
    if (!item)
        return;
    // Appended last, so a new field has the lowest priority, and it starts ascending.
    SortFields->addItem(newSortItem(item->text(), false));
    // takeItem() hands the item to the caller, which deletes it; only its text moved over.
    delete AvailableFields->takeItem(AvailableFields->row(item));
}

void TSortForm::removeField() {
    QListWidgetItem* item = selectedItem(SortFields);
    if (!item)
        return;
    // The field goes to the end of Available Fields, not back to its old place, and its tick is
    // dropped.
    AvailableFields->addItem(item->text());
    delete SortFields->takeItem(SortFields->row(item));
}

void TSortForm::moveField(int step) {
    QListWidgetItem* item = selectedItem(SortFields);
    if (!item)
        return;
    const int row = SortFields->row(item);
    const int target = row + step;
    // Up on the first row or Dn on the last does nothing.
    if (target < 0 || target >= SortFields->count())
        return;
    // Taking and re-inserting moves the item whole, tick included.
    SortFields->takeItem(row);
    // The taken item is not deleted but put back at target; making it current again lets further
    // clicks keep moving the same item.
    SortFields->insertItem(target, item);
    SortFields->setCurrentItem(item);
}
