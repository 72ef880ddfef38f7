#pragma once

// The pieces the detail panels of several windows share: captions that name their fields,
// navigator buttons, and the history page of a task or project.

#include <QString>
#include <QStyle>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class QVariant;
class RowsModel;

namespace panel {

template <class W> W* named(W* w, const QString& name, const QString& accessibleName = {}) {
    w->setObjectName(name);
    if (!accessibleName.isEmpty())
        w->setAccessibleName(accessibleName);
    return w;
}

// The label of a field, which is also the field's accessible name.
QLabel* caption(const QString& text, QWidget* field);
QLineEdit* shownField(const QString& name, const QString& accessibleName);
QToolButton* navigatorButton(const QString& name, const QString& text, const QString& hint,
                             QStyle::StandardPixmap icon);
// The navigator of a detail page: save, discard, and the comment the journal gets with the change.
struct Navigator {
    QToolButton* post = nullptr;
    QToolButton* cancel = nullptr;
    QLineEdit* comment = nullptr;

    // The buttons are named prefix + "Post" and "Cancel"; the comment after its caption, which it shows
    // while empty. It takes text only while an edit runs.
    QHBoxLayout* build(const QString& prefix, const QString& commentName);
};
// A journal time stamp as the user's locale writes it.
QString stampText(const QVariant& stamp);
QTableView* grid(const QString& name, const QString& accessibleName, RowsModel* model);
RowsModel* historyModel(QObject* parent);
void setWidths(QTableView* g, const QList<int>& widths);
QList<int> historyWidths(const QWidget& w);

// A history page: the journal rows, the chosen row's fields and its change text.
struct HistoryPane {
    QTableView* grid = nullptr;
    QLineEdit* action = nullptr;
    QLineEdit* date = nullptr;
    QLineEdit* user = nullptr;
    QLineEdit* comment = nullptr;
    QLabel* changes = nullptr;
    RowsModel* rows = nullptr;

    // The page; choosing a row calls rowChosen with it.
    QWidget* build(QObject* owner, const QString& pageName, const QString& gridName,
                   const QString& changesName, std::function<void(int row)> rowChosen);
    // The same on a page the caller made.
    void fill(QWidget* page, QObject* owner, const QString& gridName, const QString& changesName,
              std::function<void(int row)> rowChosen);
    // Shows the row's fields; returns its change text, which the owner shows its own way.
    QString showFields(int row);
};

} // namespace panel
