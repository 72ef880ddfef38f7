#include "controls/DateEdit.h"
#include "os/Os.h"

#include "engine/DateTimeNumber.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>

namespace controls {

namespace {

// The editor's lowest date stands for "no date": it is day 0 of the date-time numbers, which
// means no date there too, so the two notions never disagree.
const QDate emptyMark(1899, 12, 30);

class InnerEdit : public QDateEdit {
  public:
    using QDateEdit::QDateEdit;
    void stepBy(int steps) override {
        // Stepping from no date starts at today rather than at the placeholder's day.
        if (date() == minimumDate())
            setDate(os::today());
        else
            QDateEdit::stepBy(steps);
    }

  protected:
    // Tab leaves the field, as in every other field of a form; the arrow keys move between day,
    // month and year. Walking the parts by Tab would also stop on parts an empty field hides.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

} // namespace

DateEdit::DateEdit(QWidget* parent) : QWidget(parent), m_edit(new InnerEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    m_edit->setCalendarPopup(true);
    m_edit->setMinimumDate(emptyMark);
    m_edit->setSpecialValueText(tr("(empty)"));
    m_edit->setDate(emptyMark);
    setFocusProxy(m_edit);
    setFocusPolicy(m_edit->focusPolicy());
    // The calendar is made when it first opens: building it (its buttons' pictures, month menu and
    // grid) for every editor made forms with dates slow to open.
    m_edit->installEventFilter(this);
    connect(m_edit, &QDateEdit::dateChanged, this, &DateEdit::editorChanged);
}

double DateEdit::dateTime() const {
    return m_date.isValid() ? engine::toDateTimeNumber(m_date) : 0;
}

void DateEdit::setDateTime(double number) {
    setDate(engine::dateFromNumber(number));
}

void DateEdit::setDate(const QDate& date) {
    const QDate value = date.isValid() && date > emptyMark ? date : QDate();
    display(value);
    if (value == m_date)
        return;
    m_date = value;
    emit dateChanged(dateTime());
}

void DateEdit::display(const QDate& date) {
    const QDate shown = date.isValid() ? date : emptyMark;
    m_showing = true;
    // A value other than the one picked (a pick the record refused) closes an open calendar: it
    // would otherwise turn to that value's month under the user's pointer, for an empty one the
    // placeholder's month in 1899.
    if (m_calendar && m_calendar->isVisible() && shown != m_edit->date()) {
        // One click picks twice (as a selection, then as a click); the second must not ask again.
        m_refusedPick = m_edit->date();
        QTimer::singleShot(0, this, [this] { m_refusedPick = QDate(); });
        m_calendar->window()->close();
    }
    m_edit->setDate(shown);
    m_showing = false;
}

void DateEdit::editorChanged(const QDate& shown) {
    if (m_showing)
        return;
    if (m_refusedPick.isValid() && shown == m_refusedPick) {
        display(m_date);
        return;
    }
    const QDate value = shown > emptyMark ? shown : QDate();
    if (value == m_date)
        return;
    m_date = value;
    emit dateChanged(dateTime());
}

bool DateEdit::isReadOnly() const {
    return m_edit->isReadOnly();
}

void DateEdit::setReadOnly(bool on) {
    m_edit->setReadOnly(on);
}

QString DateEdit::text() const {
    return m_edit->text();
}

void DateEdit::setAccessibleName(const QString& name) {
    QWidget::setAccessibleName(name);
    m_edit->setAccessibleName(name);
}

bool DateEdit::clearKey(QKeyEvent* event) {
    if ((event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace) || isReadOnly())
        return false;
    setDate(QDate());
    return true;
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    if (!clearKey(event))
        QWidget::keyPressEvent(event);
}

void DateEdit::watchCalendar() {
    if (m_calendar)
        return;
    m_calendar = m_edit->calendarWidget();
    m_calendar->installEventFilter(this);
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress && clearKey(static_cast<QKeyEvent*>(event)))
        return true;
    // Whatever opens the popup (a click on the arrow, F4, Alt+Down) reaches the editor first.
    if (watched == m_edit && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        watchCalendar();
    // An empty editor would open its calendar on the placeholder's day in 1899. Turning it to
    // today is no pick: unannounced, it neither writes today's date nor counts as a choice when
    // the calendar is closed with Esc.
    if (watched == m_calendar && event->type() == QEvent::Show && isEmpty()) {
        const QSignalBlocker quiet(m_calendar);
        static_cast<QCalendarWidget*>(m_calendar)->setSelectedDate(os::today());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace controls
