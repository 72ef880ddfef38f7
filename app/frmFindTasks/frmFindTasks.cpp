/*
 * A search dialog over all tasks. Each keystroke restarts a single-shot timer, and its timeout
 * runs search(). search() queries TaskSearch::find, fills the tree with one row per found task,
 * and keeps the earlier selection by ID. The spans of found words are stored per cell under
 * kMarksRole and drawn in bold by the MarkedText delegate. m_searched holds the last text
 * searched, so repeat runs are skipped until showEvent clears it; choose() stores the current
 * row's ID in m_chosen and accepts.
 */
#include "frmFindTasks/frmFindTasks.h"

#include "dm/AppContext.h"
#include "dm/TaskSearch.h"
#include "dm/dm.h"
#include "engine/EngineError.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order matches both the header labels and the QStringList each row is built from.
enum Column { ColTitle, ColStatus, ColProject, ColAssignee, ColContext };
// Roles above Qt::UserRole so they do not clash with Qt's own.
constexpr int kMarksRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
// How long typing may pause before the list follows.
constexpr int kPauseMs = 250;

// Each (start, length) pair is packed as QPoint(start, length); for example, {(4,3)} becomes
// [QPoint(4,3)].
QVariant marksValue(const TaskSearch::Marks& marks) {
    QVariantList list;
    for (const auto& [start, length] : marks)
        list << QPoint(start, length);
    return list;
}

// Draws a cell's text with the found words in bold; the text itself stays plain for every reader.
class MarkedText : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A cell with no marks is painted the default way. Otherwise the style first paints the cell
    // without its text, and the text is then drawn in runs from left to right: plain before each
    // mark, bold inside it. Example: "fix login bug" with mark (4,5) draws "fix " plain, "login"
    // bold and " bug" plain.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QVariantList marks = index.data(kMarksRole).toList();
        if (marks.isEmpty()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // Clearing the text makes the style paint the cell but not its text, which the runs below
        // draw.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        const QRect area = opt.widget->style()
                               ->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget)
                               .adjusted(2, 0, -2, 0);
        QFont bold = opt.font;
        bold.setBold(true);
        p->save();
        p->setClipRect(area);
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                       : QPalette::Text));
        int x = area.left();
        int at = 0;
        auto run = [&](int from, int to, const QFont& font) {
            if (to <= from)
                return;
            const QString piece = text.mid(from, to - from);
            p->setFont(font);
            p->drawText(QRect(x, area.top(), area.right() - x + 1, area.height()),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
            // The width comes from the font the piece was drawn in, so bold pieces advance by
            // their own, wider width.
            x += QFontMetrics(font).horizontalAdvance(piece);
        };
        for (const QVariant& m : marks) {
            const QPoint span = m.toPoint();
            run(at, span.x(), opt.font);
            run(span.x(), span.x() + span.y(), bold);
            at = span.x() + span.y();
        }
        // The plain tail after the last mark; a run whose end does not pass its start draws
        // nothing.
        run(at, int(text.size()), opt.font);
        p->restore();
    }
};

} // namespace

TFindTasks::TFindTasks(AppContext& app, QWidget* parent) : QDialog(parent), m_dm(app.data()) {
    setObjectName(QStringLiteral("FindTasks"));
    setWindowTitle(QStringLiteral("Find Tasks"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Words:"), this);
    FindWords = new QLineEdit(this);
    FindWords->setObjectName(QStringLiteral("FindWords"));
    FindWords->setAccessibleName(QStringLiteral("Words"));
    FindWords->setClearButtonEnabled(true);
    // Qt's clear button has no name a screen reader could read.
    for (QToolButton* clear : FindWords->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Clear Words"));
    FindWords->setPlaceholderText(QStringLiteral("Words in titles, descriptions and comments"));
    label->setBuddy(FindWords);
    FindResults = new QTreeWidget(this);
    FindResults->setObjectName(QStringLiteral("FindResults"));
    FindResults->setAccessibleName(QStringLiteral("Found Tasks"));
    FindResults->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Status"),
                                  QStringLiteral("Project"), QStringLiteral("Assigned To"),
                                  QStringLiteral("Found In")});
    FindResults->setRootIsDecorated(false);
    FindResults->setUniformRowHeights(true);
    FindResults->setAlternatingRowColors(true);
    FindResults->setAllColumnsShowFocus(true);
    FindResults->setItemDelegate(new MarkedText(FindResults));
    FindResults->header()->setStretchLastSection(true);
    FindResults->setColumnWidth(ColTitle, 260);
    FindResults->setColumnWidth(ColStatus, 90);
    FindResults->setColumnWidth(ColProject, 150);
    FindResults->setColumnWidth(ColAssignee, 110);
    FindStatus = new QLabel(this);
    FindStatus->setObjectName(QStringLiteral("FindStatus"));
    FindStatus->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(this);
    ShowTask = buttons->addButton(QStringLiteral("&Show Task"), QDialogButtonBox::AcceptRole);
    ShowTask->setObjectName(QStringLiteral("ShowTask"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("Close"));
    layout->addWidget(label);
    layout->addWidget(FindWords);
    layout->addWidget(FindResults, 1);
    layout->addWidget(FindStatus);
    layout->addWidget(buttons);
    resize(860, 420);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    // Every textChanged restarts the timer, so the search runs 250 ms after the last keystroke.
    connect(m_pause, &QTimer::timeout, this, &TFindTasks::search);
    connect(FindWords, &QLineEdit::textChanged, m_pause, qOverload<>(&QTimer::start));
    connect(FindResults, &QTreeWidget::itemActivated, this, &TFindTasks::choose);
    connect(ShowTask, &QPushButton::clicked, this, &TFindTasks::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FindResults, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ShowTask->setEnabled(item != nullptr); });
    // The filter handles Enter and the down keys in the words field.
    FindWords->installEventFilter(this);
    ShowTask->setEnabled(false);
    // -1 shows the opening prompt.
    showCount(-1, false);
}

void TFindTasks::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each show clears the choice and the remembered text, so the same words are searched again.
    m_chosen = 0;
    FindWords->setFocus();
    FindWords->selectAll();
    // Tasks may have changed since the last time.
    m_searched.clear();
    search();
}

bool TFindTasks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FindWords && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter searches at once, skipping the pause, and chooses the current row if there is one;
        // returning true keeps the key from reaching the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            if (FindResults->topLevelItemCount() > 0)
                choose();
            return true;
        }
        // Down and PageDown move focus to the list only when it has rows.
        if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && FindResults->topLevelItemCount() > 0) {
            FindResults->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFindTasks::search() {
    // Stopping the timer keeps a pending timeout from running again; if the text is unchanged, the
    // call returns early.
    m_pause->stop();
    const QString typed = FindWords->text();
    if (typed == m_searched)
        return;
    m_searched = typed;
    const qint64 current =
        FindResults->currentItem() ? FindResults->currentItem()->data(0, kIdRole).toLongLong() : 0;
    FindResults->clear();
    TaskSearch::Result result;
    try {
        result = TaskSearch::find(m_dm.EDBDatabase1, typed);
    } catch (const engine::EngineError& e) {
        FindStatus->setText(e.message());
        // m_searched is already set, so the same text is not retried until it changes or the
        // dialog shows again.
        return;
    }
    QList<QTreeWidgetItem*> items;
    QTreeWidgetItem* keep = nullptr;
    for (const TaskSearch::Found& f : result.tasks) {
        auto* item =
            new QTreeWidgetItem(QStringList{f.title, f.statusText, f.projectTitle, f.assignee, f.context});
        item->setData(0, kIdRole, f.id);
        item->setData(ColTitle, kMarksRole, marksValue(f.titleMarks));
        item->setData(ColContext, kMarksRole, marksValue(f.contextMarks));
        for (int c = ColTitle; c <= ColContext; ++c)
            item->setToolTip(c, item->text(c));
        if (f.id == current)
            keep = item;
        items << item;
    }
    FindResults->addTopLevelItems(items);
    if (!items.isEmpty())
        FindResults->setCurrentItem(keep ? keep : items.first());
    // Text with no words, such as spaces only, gives -1 and so the prompt rather than "No task
    // holds these words."
    showCount(TaskSearch::words(typed).isEmpty() ? -1 : int(items.size()), result.more);
}

// Example: count 25 with more set gives "The best 25 matches of more are listed; more words narrow
// them."
void TFindTasks::showCount(int count, bool more) {
    if (count < 0)
        FindStatus->setText(
            QStringLiteral("Type words to search every task, completed and deleted ones included."));
    else if (count == 0)
        FindStatus->setText(QStringLiteral("No task holds these words."));
    else if (more)
        FindStatus->setText(
            QStringLiteral("The best %1 matches of more are listed; more words narrow them.").arg(count));
    else
        FindStatus->setText(count == 1 ? QStringLiteral("1 task found.")
                                       : QStringLiteral("%1 tasks found.").arg(count));
}

void TFindTasks::choose() {
    QTreeWidgetItem* item = FindResults->currentItem();
    if (!item)
        return;
    // The ID is kept for chosenTask() after accept().
    m_chosen = item->data(0, kIdRole).toLongLong();
    accept();
}
