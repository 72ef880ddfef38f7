#pragma once

#include "dm/ScratchNodeData.h"

#include <QWidget>

class AppContext;
class Tdm1;
class LinkStrip;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class RowsModel;
class TShadow;
namespace controls {
class DateEdit;
class ReverseSpinBox;
class TreeGrid;
enum class DropPosition;
} // namespace controls

// The project scratchpad: a plan of projects and tasks with their details and links, drafted in
// a tree, stored as a template and turned into real projects and tasks. It is created once and
// shown modally; every way of opening it starts from an empty tree.
class TScratchPad : public QWidget {
    Q_OBJECT
  public:
    explicit TScratchPad(AppContext& app, QWidget* parent = nullptr);
    ~TScratchPad() override;

    // Empties the plan and shows the window, one new project focused.
    void OpenEmpty();
    // Empties the plan, copies the project with everything below it and the links between its
    // tasks, and shows the window, nothing focused. False, and nothing shown, when the current
    // user may not maintain projects or the copy failed (its error has been shown).
    bool CopyProjectToScratchpad(qint64 projectId);

    // The fixed file a click on the free area of the button bar loads.
    static QString treeFilePath();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Tdm1& m_dm;
    void buildLayout();
    QWidget* buildDetailsPage();
    QWidget* buildTemplatesPage();
    QWidget* buildButtonBar();
    void buildMenus();
    void showModally();
    void FormShow();
    void reloadUsers();
    void reloadTemplates(const QString& select = {});
    QString currentTemplate() const;
    // Empties the tree; the panel belongs to no node before any node goes.
    void removeAllNodes();
    void keepNoNodeFocused();
    void loadPlan(const QByteArray& data);
    // The focused node's record, or none: never kept across changes of the tree, whose records move.
    ScratchNodeData* CurrentData();
    void showNoNode();
    void layoutPanel(bool project);
    void focusTitle();

    void Insert1Click();
    void InsertProject1Click();
    void Delete1Click();
    void ExpandAll1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void LoadTemplateClick();
    void Delete2Click();
    void Rename1Click();
    void Panel3Click();
    void ScratchpadMenuPopup();
    void TemplateMenuPopup();
    void ScratchTreeFocusChanged(controls::NodeId node, int column);
    QVariant ScratchTreeGetText(controls::NodeId node, int column, int role) const;
    bool ScratchTreeDragAllowed(controls::NodeId node) const;
    bool ScratchTreeDragOver(controls::NodeId node, controls::NodeId target,
                             controls::DropPosition where) const;
    void ScratchTreeDragDrop(controls::NodeId node, controls::NodeId target, controls::DropPosition where);

    void TitleChange(const QString& text);
    void AssignedToChange(int index);
    void PriorityChange(int value);
    void StartDateChange(double date);
    void EstComplDateChange(double date);
    void DueChange(double date);
    void DescriptionChange();

    ScratchTreeStore* ScratchStore = nullptr;
    controls::TreeGrid* ScratchTree = nullptr;
    LinkStrip* PredPanel = nullptr;
    TShadow* Shadow = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TaskPanel = nullptr;

    QLabel* lblTitle = nullptr;
    QLineEdit* Title = nullptr;
    QLabel* lblUser = nullptr;
    QComboBox* AssignedTo = nullptr;
    QLabel* lblPriority = nullptr;
    controls::ReverseSpinBox* Priority = nullptr;
    QLabel* lblStartDate = nullptr;
    controls::DateEdit* StartDate = nullptr;
    QLabel* Label2 = nullptr;
    controls::DateEdit* EstComplDate = nullptr;
    QLabel* Label8 = nullptr;
    controls::DateEdit* Due = nullptr;
    QLabel* lblDescription = nullptr;
    QPlainTextEdit* Description = nullptr;

    QTableView* JvDBUltimGrid1 = nullptr;
    RowsModel* TemplateRows = nullptr;
    QPushButton* LoadTemplate = nullptr;
    QMenu* TemplateMenu = nullptr;
    QAction* Delete2 = nullptr;
    QAction* Rename1 = nullptr;

    QWidget* Panel3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;

    QMenu* ScratchpadMenu = nullptr;
    QAction* Insert1 = nullptr;
    QAction* InsertProject1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* ExpandAll1 = nullptr;

    controls::NodeId CurrentNode = controls::NoNode;
    bool m_filling = false;
    bool m_panel3Pressed = false;
};
