#pragma once

#include "frmPicker/frmPicker.h"

#include <QList>

class AppContext;
class Tdm1;
class QListWidget;
class QPushButton;

// The drop-down of the "Users" filter: every user, enabled or not, with the chosen ones checked.
class TUserPicker : public TPicker {
    Q_OBJECT
  public:
    explicit TUserPicker(AppContext& app, QWidget* parent = nullptr);

    // Fills the check list from the Users table, checking the users of filter, and runs modally.
    // Engine errors reach the caller.
    int execute(const QList<qint64>& filter);
    void fill(const QList<qint64>& filter);

    // What Ok confirms: the checked rows' ids in row order, and their names each followed by ";".
    QList<qint64> checkedIds() const;
    QString checkedCaption() const;

    // Users.ID of each row of the check list, row for row.
    QList<qint64> PickerUserIDs;

  private:
    Tdm1& m_dm;
    void setAllChecked(bool checked);

    QListWidget* CheckList = nullptr;
};
