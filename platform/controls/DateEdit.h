#pragma once

#include <QDate>
#include <QWidget>

class QDateEdit;

namespace controls {

// A date editor that can also hold no date, shown as "(empty)". Values are date-time numbers
// (days since 30 December 1899); 0 is no date, as an invalid QDate is.
class DateEdit : public QWidget {
    Q_OBJECT
  public:
    explicit DateEdit(QWidget* parent = nullptr);

    double dateTime() const;
    void setDateTime(double number);
    QDate date() const { return m_date; } // invalid when empty
    void setDate(const QDate& date);
    bool isEmpty() const { return !m_date.isValid(); }
    void clear() { setDate(QDate()); }

    bool isReadOnly() const;
    void setReadOnly(bool on);
    QString text() const; // what the editor shows
    // The inner editor takes the focus, so it carries the name for assistive tools as well.
    void setAccessibleName(const QString& name);
    QDateEdit* editor() const { return m_edit; }

  signals:
    // Emitted whenever the value really changes, whether by the user or by a setter; setting
    // the value it already has emits nothing.
    void dateChanged(double number);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void display(const QDate& date);
    void editorChanged(const QDate& shown);
    bool clearKey(QKeyEvent* event);
    void watchCalendar();

    QDateEdit* m_edit;
    QWidget* m_calendar = nullptr;
    QDate m_refusedPick; // for the rest of the click that picked it
    QDate m_date;
    bool m_showing = false;
};

} // namespace controls
