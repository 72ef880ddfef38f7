#pragma once

#include <QComboBox>
#include <QStandardItemModel>

namespace controls {

// A drop-down list with a check box per item, showing the checked items' texts joined by ";".
// Its list stays open while items are ticked (by click or Space) and ends with two commands that
// tick or clear them all. closed() tells the owner that the user has left the list.
class CheckComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit CheckComboBox(QWidget* parent = nullptr);

    // The checkable items; the two commands follow them.
    void setItems(const QStringList& texts, const QString& selectAllText = tr("&Select all"),
                  const QString& deselectAllText = tr("&Deselect all"));
    int itemCount() const { return m_count; }
    bool isChecked(int item) const;
    void setChecked(int item, bool on);
    void setAllChecked(bool on);
    QList<int> checkedItems() const;
    QString checkedText() const; // "A;B"

    void showPopup() override;
    void hidePopup() override;

  signals:
    void closed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void activate(int row); // an item toggles, a command applies to all
    void textChanged();

    QStandardItemModel m_model;
    int m_count = 0;
    bool m_pressedInList = false;
};

} // namespace controls
