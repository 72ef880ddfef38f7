/*
 * Builds the widgets that detail panels share: captions that name their field for screen readers,
 * read-only fields, a Post/Cancel navigator with a comment line, and a history page. The history
 * page puts a RowsModel of journal rows into a read-only grid, sizes its columns from the header
 * font and sample texts, and lays out read-only fields and a scrollable plain-text label below it.
 * Choosing a grid row calls the caller's rowChosen with the row number. showFields then reads that
 * row from the same model by field name, fills the fields and hands back the change text.
 */
#include "widgets/DetailWidgets.h"

#include "controls/DateEdit.h"
#include "widgets/RowsModel.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace panel {

namespace {
// The journal's comment column.
const int kCommentSize = 80;
} // namespace

// The label of a field, which is also the field's accessible name: a combo box would otherwise
// be read out by its chosen item, and a date editor by its date.
QLabel* caption(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    QString name = text;
    // The '&' marks the mnemonic and a trailing colon is punctuation, so "&Due date:" is read out
    // as "Due date".
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    // For a DateEdit the mnemonic moves focus to its inner editor, but the accessible name goes on
    // the wrapper.
    if (auto* date = qobject_cast<controls::DateEdit*>(field)) {
        label->setBuddy(date->editor());
        date->setAccessibleName(name);
    } else {
        label->setBuddy(field);
        field->setAccessibleName(name);
    }
    return label;
}


QLineEdit* shownField(const QString& name, const QString& accessibleName) {
    // named() sets the object name, and the accessible name only when it is non-empty.
    auto* e = named(new QLineEdit, name, accessibleName);
    e->setReadOnly(true);
    return e;
}

QToolButton* navigatorButton(const QString& name, const QString& text, const QString& hint,
                             QStyle::StandardPixmap icon) {
    auto* b = named(new QToolButton, name, text);
    b->setIcon(QApplication::style()->standardIcon(icon));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QHBoxLayout* Navigator::build(const QString& prefix, const QString& commentName) {
    post = navigatorButton(prefix + QStringLiteral("Post"), QStringLiteral("Post"),
                           QStringLiteral("Save Changes (<Enter>)"), QStyle::SP_DialogApplyButton);
    cancel = navigatorButton(prefix + QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                             QStringLiteral("Cancel Changes (<Esc>)"), QStyle::SP_DialogCancelButton);
    // The object name is the caption without spaces, so "Journal comment" becomes
    // "Journalcomment"; the accessible name keeps the caption as written.
    comment = named(new QLineEdit, QString(commentName).remove(QLatin1Char(' ')), commentName);
    comment->setPlaceholderText(commentName);
    comment->setToolTip(commentName);
    // Longer text is cut at the journal's comment column size of 80 characters.
    comment->setMaxLength(kCommentSize);
    comment->setEnabled(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(post);
    bar->addWidget(cancel);
    bar->addWidget(comment, 1);
    return bar;
}

// Journal time stamps are stored as local time with milliseconds.
QString stampText(const QVariant& stamp) {
    QDateTime t = stamp.toDateTime();
    // Stamps that arrive as text have a space between date and time; it becomes ISO's 'T' so the
    // millisecond ISO parse can read them.
    if (!t.isValid())
        t = QDateTime::fromString(stamp.toString().replace(QLatin1Char(' '), QLatin1Char('T')),
                                  Qt::ISODateWithMs);
    // Text that still is not a date is shown as it is rather than as an empty cell.
    if (!t.isValid())
        return stamp.toString();
    return QLocale::system().toString(t, QLocale::ShortFormat);
}

QTableView* grid(const QString& name, const QString& accessibleName, RowsModel* model) {
    auto* g = named(new QTableView, name, accessibleName);
    g->setModel(model);
    // The grid is read-only and selects one whole row at a time, which gives a single current row
    // for the history page's currentRowChanged.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(17);
    g->horizontalHeader()->setHighlightSections(false);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setWordWrap(false);
    return g;
}

RowsModel* historyModel(QObject* parent) {
    return new RowsModel(
        {QStringLiteral("ChangeDate"), QStringLiteral("ChangeDesc"), QStringLiteral("DisplayName"),
         QStringLiteral("Comment"), QStringLiteral("Changes")},
        {{QStringLiteral("Date"), [](const QVariantList& r) { return stampText(r.at(0)); }},
         {QStringLiteral("Action"), [](const QVariantList& r) { return r.at(1).toString(); }},
         {QStringLiteral("User"), [](const QVariantList& r) { return r.at(2).toString(); }},
         {QStringLiteral("Comment"), [](const QVariantList& r) { return r.at(3).toString(); }}},
        parent);
}

// At least wide enough for the column's title.
void setWidths(QTableView* g, const QList<int>& widths) {
    // Each column gets the larger of its given width and its title's width plus 14 pixels, e.g. a
    // given 53 against a 60-pixel title gives 74.
    const QFontMetrics fm(g->horizontalHeader()->font());
    int col = 0;
    for (int w : widths) {
        const QString title = g->model()->headerData(col, Qt::Horizontal).toString();
        g->horizontalHeader()->resizeSection(col++, std::max(w, fm.horizontalAdvance(title) + 14));
    }
}

// Date, action, user and comment; the action and date columns fit their texts in this font.
QList<int> historyWidths(const QWidget& w) {
    const QFontMetrics fm(w.font());
    // A sample stamp whose parts all have two digits, so the column fits the widest short-format
    // stamps the locale writes.
    const QString stamp =
        QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    // Date and action get 12 pixels of padding, and the action column is never narrower than 53;
    // user is 100 and comment 300.
    return {fm.horizontalAdvance(stamp) + 12,
            std::max(53, fm.horizontalAdvance(QStringLiteral("Changed")) + 12), 100, 300};
}

QWidget* HistoryPane::build(QObject* owner, const QString& pageName, const QString& gridName,
                            const QString& changesName, std::function<void(int row)> rowChosen) {
    auto* page = named(new QWidget, pageName);
    fill(page, owner, gridName, changesName, std::move(rowChosen));
    return page;
}

void HistoryPane::fill(QWidget* page, QObject* owner, const QString& gridName, const QString& changesName,
                       std::function<void(int row)> rowChosen) {
    // Grid, fields and change text are stacked; the grid and the scroll area both stretch by 1, so
    // they share spare height equally.
    auto* l = new QVBoxLayout(page);
    // The model's parent is owner, not the page, so it lives as long as owner does.
    rows = historyModel(owner);
    grid = panel::grid(gridName, QStringLiteral("History"), rows);
    setWidths(grid, historyWidths(*grid));
    l->addWidget(grid, 1);
    auto* fields = new QGridLayout;
    action = shownField(gridName + QStringLiteral("Action"), QStringLiteral("Action"));
    date = shownField(gridName + QStringLiteral("Date"), QStringLiteral("Date"));
    user = shownField(gridName + QStringLiteral("User"), QStringLiteral("User"));
    comment = shownField(gridName + QStringLiteral("Comment"), QStringLiteral("Comment"));
    fields->addWidget(action, 0, 0);
    fields->addWidget(user, 0, 1);
    // Action and user share the first row, with the user column taking the spare width; date and
    // comment each span both columns.
    fields->addWidget(date, 1, 0, 1, 2);
    fields->addWidget(comment, 2, 0, 1, 2);
    fields->setColumnStretch(1, 1);
    // The action field is capped at the action column's width measured in its own font, plus 16
    // pixels.
    action->setMaximumWidth(historyWidths(*action).at(1) + 16);
    l->addLayout(fields);
    changes = named(new QLabel, changesName, QStringLiteral("Changes"));
    // Plain text, so change text is shown literally and never read as markup.
    changes->setTextFormat(Qt::PlainText);
    changes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    changes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(changes);
    l->addWidget(scroll, 1);
    // With owner as context the connection ends when owner is destroyed; a cleared current index
    // reaches rowChosen as -1.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, owner,
                     [rowChosen](const QModelIndex& current) { rowChosen(current.row()); });
}

QString HistoryPane::showFields(int row) {
    // Fields are looked up by name, so their order in historyModel does not matter here.
    action->setText(rows->value(row, QStringLiteral("ChangeDesc")).toString());
    date->setText(stampText(rows->value(row, QStringLiteral("ChangeDate"))));
    user->setText(rows->value(row, QStringLiteral("DisplayName")).toString());
    comment->setText(rows->value(row, QStringLiteral("Comment")).toString());
    return rows->value(row, QStringLiteral("Changes")).toString();
}

} // namespace panel
