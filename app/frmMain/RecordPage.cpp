/*
 * A base page for editing one record. A subclass lays out its widgets and calls navigatorBar for
 * the post and cancel buttons and the comment box. It calls bindFields once its dataset is open,
 * and reportLeaving for the widgets whose loss of focus should emit fieldLeft. Button clicks and
 * writes the dataset refuses come out as this page's own signals, so owners connect to the page,
 * not to its parts.
 */
#include "frmMain/RecordPage.h"

#include "controls/FieldLink.h"
#include "engine/TableDataset.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

RecordPage::RecordPage(Tdm1& dm, QWidget* parent) : QWidget(parent), m_dm(dm) {}

RecordPage::~RecordPage() = default;

QHBoxLayout* RecordPage::navigatorBar(const QString& prefix, const QString& commentName) {
    QHBoxLayout* bar = m_navigator.build(prefix, commentName);
    // The buttons exist only once build has run, so these connections must follow it.
    connect(m_navigator.post, &QToolButton::clicked, this, &RecordPage::postClicked);
    connect(m_navigator.cancel, &QToolButton::clicked, this, &RecordPage::cancelClicked);
    return bar;
}

void RecordPage::bindFields(engine::TableDataset& ds,
                            std::initializer_list<std::pair<const char*, QWidget*>> fields) {
    // Assigning a new set destroys any earlier one along with its links, so each call binds from
    // scratch.
    m_links = std::make_unique<controls::FieldLinks>();
    for (const auto& [field, w] : fields)
        connect(&m_links->add(ds, QString::fromLatin1(field), w), &controls::FieldLink::writeFailed, this,
                &RecordPage::writeFailed);
}

void RecordPage::reportLeaving(std::initializer_list<QWidget*> widgets) {
    // The page watches each widget's events without taking ownership; eventFilter below does the
    // work.
    for (QWidget* w : widgets)
        w->installEventFilter(this);
}

QString RecordPage::comment() const {
    return m_navigator.comment->text();
}

void RecordPage::setCommentEnabled(bool enabled) {
    // The text is cleared whether the box is being enabled or disabled, so a comment does not
    // carry over from one edit to the next.
    m_navigator.comment->clear();
    m_navigator.comment->setEnabled(enabled);
}

void RecordPage::setEditing(bool editing) {
    m_navigator.post->setEnabled(editing);
    m_navigator.cancel->setEnabled(editing);
}

bool RecordPage::eventFilter(QObject* watched, QEvent* event) {
    // A pick from a drop-down list takes the focus to its popup for a moment: that is not leaving.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        emit fieldLeft();
    // The filter only observes: each event is passed on through the base filter, so the widgets
    // still get their focus events.
    return QWidget::eventFilter(watched, event);
}
