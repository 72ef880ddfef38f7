#pragma once

#include "dm/ReportLayout.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class AppContext;
class Tdm1;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class SettingsList;
namespace controls {
class TreeGrid;
}

// The print options dialog: the printer, a subtitle, which part of the task tree to print and
// which extra lines to add. It lives for the run, so its choices do too.
class TPrintForm : public QDialog {
    Q_OBJECT
  public:
    // owner: the window this one is centred on and stays in front of; it is not the Qt parent, so
    // that the controls' names stay this window's own.
    explicit TPrintForm(AppContext& app, QWidget* owner = nullptr);
    ~TPrintForm() override;

    // What "&Print..." reads of the main window.
    struct Source {
        const TaskTreeStore* tree = nullptr;
        const controls::TreeGrid* view = nullptr; // columns as shown, and the focused node
        bool projectView = false;
        // Stores the edit in progress so that the report reads what the panel shows; false stops.
        std::function<bool()> saveEdits;
        // Shows the focused node's detail panel again once the report is done.
        std::function<void()> refreshFocused;
    };
    // "&Print...": the dialog, then on "Print" the report on the chosen printer.
    void Print1Click(const Source& source);
    // "Change": the system's printer dialog, where printing to a PDF file is one of the choices.
    void Button1Click();

    ReportOptions options() const;
    void setOptions(const ReportOptions& options);
    int printWhat() const;
    void setPrintWhat(int index);
    // The printer as the label names it.
    QString printerText() const;
    QPrinter& printer() { return *m_printer; }
    // Cancelling forgets what was changed in the dialog since it showed.
    void reject() override;

    // The settings record's keys of this dialog.
    void restoreSettings(const SettingsList& list);
    void saveSettings(SettingsList& list) const;

    // The printer dialog; true when the user chose. Tests answer it in place of the system's.
    static std::function<bool(QPrinter& printer, QWidget* parent)> printerSetup;
    // Draws the report on the printer, setting *error to the reason of a failure when there is
    // one; tests may look at the input instead of printing.
    static std::function<ReportResult(QPrinter& printer, const ReportInput& input, QWidget* parent,
                                      QString* error)>
        printReport;

    QLabel* Labelp = nullptr;
    QLabel* PrinterLabel = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* Subtitle = nullptr;
    QGroupBox* PrintWhatBox = nullptr;
    QButtonGroup* PrintWhat = nullptr; // ids 0 to 2
    QCheckBox* PrintDescription = nullptr;
    QCheckBox* PrintHistory = nullptr;
    QCheckBox* PrintPredecessors = nullptr;
    QCheckBox* PrintSuccessors = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Tdm1& m_dm;
    bool printerReady() const;

    QPointer<QWidget> m_owner;
    std::unique_ptr<QPrinter> m_printer;
    ReportOptions m_shownWith; // what "Cancel" goes back to
};

// The task tree's columns as the screen shows them: widths, display positions, hidden ones.
std::vector<ReportScreenColumn> ReportScreenColumns(const controls::TreeGrid& view);
