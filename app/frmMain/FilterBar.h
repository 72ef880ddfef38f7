#pragma once

#include "dm/TaskList.h"

#include <QList>
#include <QSplitter>

class AppContext;
class Tdm1;
class QDialog;
class QLineEdit;
class QToolButton;
class SettingsList;
class TProjectPicker;
class TStatusPicker;
class TUserPicker;

// The bar above the task tree: the "Projects", "Users" and "Status" boxes, each showing what its
// filter list holds and opening its picker, and the lists themselves.
class FilterBar : public QSplitter {
    Q_OBJECT
  public:
    enum class Filter { Users, Statuses, Projects };

    // The pickers are dialogs of window, as the other windows the main window opens.
    FilterBar(AppContext& app, QWidget* window);

    const TaskFilters& filters() const { return m_filters; }
    const QList<qint64>& userFilter() const { return m_filters.users; }
    const QList<qint64>& statusFilter() const { return m_filters.statuses; }
    const QList<qint64>& projectFilter() const { return m_filters.projects; }

    // Replaces the lists; the boxes keep their texts until rebuildCaptions().
    void setFilters(const TaskFilters& filters) { m_filters = filters; }
    // One list from the record. Absent, or holding an entry that is not a number (or not a status
    // code), it becomes absent, and the key is noted as unreadable in the record.
    void readFilter(const SettingsList& list, Filter which, const QList<qint64>& absent);
    void saveFilters(SettingsList& list) const;
    void saveWidths(SettingsList& list) const;
    void restoreWidths(const SettingsList& list);
    // The boxes' texts from the lists and the names the users and projects have now.
    void rebuildCaptions();
    void clearUserCaption();

  signals:
    // The user confirmed a picker; the lists hold the new choice.
    void filterChanged();

  private:
    Tdm1& m_dm;
    void chooseUsers();
    void chooseStatuses();
    void chooseProjects();
    QList<qint64>& filter(Filter which);
    void placePicker(QDialog* picker, QLineEdit* box, QWidget* button);

    TaskFilters m_filters;
    QWidget* ProjectNavPanel = nullptr;
    QWidget* Panel5 = nullptr;
    QWidget* StatusNavPanel = nullptr;
    QToolButton* Image2 = nullptr;
    QToolButton* Image3 = nullptr;
    QToolButton* Image4 = nullptr;
    QLineEdit* UsernameList = nullptr;
    QLineEdit* StatusList = nullptr;
    QLineEdit* ProjectList = nullptr;
    TUserPicker* UserPicker = nullptr;
    TStatusPicker* StatusPicker = nullptr;
    TProjectPicker* ProjectPicker = nullptr;
};
