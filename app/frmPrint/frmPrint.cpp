/*
 * Implements the print options dialog and the "&Print..." flow. options and setOptions move the
 * subtitle, the three-way print-what choice and four check boxes to and from a ReportOptions, and
 * the settings methods store the same fields by key. Print1Click runs the dialog modally, then
 * stores pending edits, makes sure a printer or PDF file is chosen, fills a ReportInput from the
 * main window's tree and grid, hands it to printReport and reports any failure. Non-spontaneous
 * shows snapshot the options so that Cancel can restore them. The static printerSetup and
 * printReport can be replaced.
 */
#include "frmPrint/frmPrint.h"

#include "dm/AppContext.h"

#include "controls/Dialogs.h"
#include "controls/TreeGrid.h"
#include "dm/ReportExtras.h"
#include "dm/SettingsList.h"
#include "dm/dm.h"
#include "engine/EngineError.h"
#include "report/PrintReport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

using controls::Dialogs;
using controls::MsgKind;

namespace {

bool runPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrinterSetup"));
    // The report always prints whole.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Callers act only on true: Button1Click then refreshes the label, and Print1Click goes on to
    // print.
    return dialog.exec() == QDialog::Accepted;
}

// The array position is the radio button's id, which is the value ReportOptions::PrintWhat carries
// and the settings record stores.
const char* const kWhat[] = {"Entire Current View", "Expanded Projects Only", "Selected Project Only"};

} // namespace

// These are static, so a replacement applies to every TPrintForm.
std::function<bool(QPrinter&, QWidget*)> TPrintForm::printerSetup = runPrintDialog;
std::function<ReportResult(QPrinter&, const ReportInput&, QWidget*, QString*)> TPrintForm::printReport =
    [](QPrinter& printer, const ReportInput& input, QWidget* parent, QString* error) {
        return PrintTaskReport(printer, input, parent, error);
    };

// Gives one entry per header section in logical order, hidden ones included, with the section's
// width, visual position and visibility. A hidden section that was moved to the front gives its
// own index, its width, visual index 0 and false.
std::vector<ReportScreenColumn> ReportScreenColumns(const controls::TreeGrid& view) {
    const QHeaderView* header = view.header();
    std::vector<ReportScreenColumn> columns;
    for (int i = 0; i < header->count(); ++i)
        columns.push_back({i, header->sectionSize(i), header->visualIndex(i), !header->isSectionHidden(i)});
    return columns;
}

// m_owner is a QPointer, so a deleted owner reads as null, and the centring and transient-parent
// steps skip it.
TPrintForm::TPrintForm(AppContext& app, QWidget* owner)
    : QDialog(nullptr), m_dm(app.data()), m_owner(owner),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Print Options"));

    auto* outer = new QVBoxLayout(this);
    auto* printerRow = new QHBoxLayout;
    Labelp = new QLabel(QStringLiteral("Printer: "));
    Labelp->setObjectName(QStringLiteral("Labelp"));
    PrinterLabel = new QLabel;
    PrinterLabel->setObjectName(QStringLiteral("PrinterLabel"));
    // A printer's or a PDF file's name, which anyone may have chosen, shows as written.
    PrinterLabel->setTextFormat(Qt::PlainText);
    PrinterLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    PrinterLabel->setAccessibleName(QStringLiteral("Printer"));
    Button1 = new QPushButton(QStringLiteral("Change"));
    Button1->setObjectName(QStringLiteral("Button1"));
    // Because Change is not auto-default, Enter presses Print even while Change has focus.
    Button1->setAutoDefault(false);
    Button1->setToolTip(QStringLiteral("Choose the printer, or a PDF file to print to"));
    connect(Button1, &QPushButton::clicked, this, &TPrintForm::Button1Click);
    printerRow->addWidget(Labelp);
    printerRow->addWidget(PrinterLabel, 1);
    printerRow->addWidget(Button1);
    outer->addLayout(printerRow);

    auto* subtitleRow = new QHBoxLayout;
    auto* subtitleLabel = new QLabel(QStringLiteral("&Subtitle"));
    Subtitle = new QLineEdit;
    Subtitle->setObjectName(QStringLiteral("Subtitle"));
    Subtitle->setAccessibleName(QStringLiteral("Subtitle"));
    subtitleLabel->setBuddy(Subtitle);
    subtitleRow->addWidget(subtitleLabel);
    subtitleRow->addWidget(Subtitle, 1);
    outer->addLayout(subtitleRow);

    PrintWhatBox = new QGroupBox(QStringLiteral("Print..."));
    PrintWhatBox->setObjectName(QStringLiteral("PrintWhatBox"));
    PrintWhat = new QButtonGroup(this);
    PrintWhat->setObjectName(QStringLiteral("PrintWhat"));
    auto* whatGrid = new QGridLayout(PrintWhatBox);
    for (int i = 0; i < 3; ++i) {
        auto* choice = new QRadioButton(QString::fromLatin1(kWhat[i]));
        choice->setObjectName(QStringLiteral("PrintWhat%1").arg(i));
        PrintWhat->addButton(choice, i);
        // Two columns, filled top to bottom.
        whatGrid->addWidget(choice, i % 2, i / 2);
    }
    PrintWhat->button(0)->setChecked(true);
    outer->addWidget(PrintWhatBox);

    auto* checks = new QGridLayout;
    auto check = [&](const char* name, const char* text, int row, int column) {
        auto* box = new QCheckBox(QString::fromLatin1(text));
        box->setObjectName(QString::fromLatin1(name));
        checks->addWidget(box, row, column);
        return box;
    };
    PrintDescription = check("PrintDescription", "Print Description", 0, 0);
    PrintHistory = check("PrintHistory", "Print History", 1, 0);
    PrintPredecessors = check("PrintPredecessors", "Print Predecessors", 0, 1);
    PrintSuccessors = check("PrintSuccessors", "Print Successors", 1, 1);
    outer->addLayout(checks);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button2 = new QPushButton(QStringLiteral("Print"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    Button3 = new QPushButton(QStringLiteral("Cancel"));
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    outer->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, and the subtitle's minimum width
    // below sets how wide that is.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    Subtitle->setMinimumWidth(260);
}

TPrintForm::~TPrintForm() = default;

// checkedId gives -1 when no button is checked; max turns that into 0, the first choice.
int TPrintForm::printWhat() const {
    return std::max(PrintWhat->checkedId(), 0);
}

// An out-of-range value, such as 5 from an edited settings record, selects choice 0, since
// button() has no button for 5.
void TPrintForm::setPrintWhat(int index) {
    PrintWhat->button(index >= 0 && index <= 2 ? index : 0)->setChecked(true);
}

ReportOptions TPrintForm::options() const {
    ReportOptions o;
    o.Subtitle = Subtitle->text();
    o.PrintWhat = printWhat();
    o.PrintDescription = PrintDescription->isChecked();
    o.PrintHistory = PrintHistory->isChecked();
    o.PrintPredecessors = PrintPredecessors->isChecked();
    o.PrintSuccessors = PrintSuccessors->isChecked();
    return o;
}

void TPrintForm::setOptions(const ReportOptions& o) {
    Subtitle->setText(o.Subtitle);
    setPrintWhat(o.PrintWhat);
    PrintDescription->setChecked(o.PrintDescription);
    PrintHistory->setChecked(o.PrintHistory);
    PrintPredecessors->setChecked(o.PrintPredecessors);
    PrintSuccessors->setChecked(o.PrintSuccessors);
}

// Missing PrintWhat or switch keys give 0 and false, and setOptions then clamps PrintWhat into 0
// to 2.
void TPrintForm::restoreSettings(const SettingsList& list) {
    ReportOptions o;
    o.Subtitle = list.value(QStringLiteral("PrintSubtitle"));
    o.PrintWhat = list.integer(QStringLiteral("PrintWhat"), 0);
    o.PrintDescription = list.switchValue(QStringLiteral("PrintDescription"), false);
    o.PrintHistory = list.switchValue(QStringLiteral("PrintHistory"), false);
    o.PrintPredecessors = list.switchValue(QStringLiteral("PrintPredecessors"), false);
    o.PrintSuccessors = list.switchValue(QStringLiteral("PrintSuccessors"), false);
    setOptions(o);
}

void TPrintForm::saveSettings(SettingsList& list) const {
    const ReportOptions o = options();
    list.setValue(QStringLiteral("PrintSubtitle"), o.Subtitle);
    list.setInteger(QStringLiteral("PrintWhat"), o.PrintWhat);
    list.setSwitch(QStringLiteral("PrintDescription"), o.PrintDescription);
    list.setSwitch(QStringLiteral("PrintHistory"), o.PrintHistory);
    list.setSwitch(QStringLiteral("PrintPredecessors"), o.PrintPredecessors);
    list.setSwitch(QStringLiteral("PrintSuccessors"), o.PrintSuccessors);
}

// A PDF target is named by its file, shown with native separators. Either kind with no name gives
// "(none chosen)", the same emptiness that printerReady tests.
QString TPrintForm::printerText() const {
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        const QString file = m_printer->outputFileName();
        return file.isEmpty() ? QStringLiteral("(none chosen)")
                              : QStringLiteral("Print to File (PDF): ") + QDir::toNativeSeparators(file);
    }
    return m_printer->printerName().isEmpty() ? QStringLiteral("(none chosen)") : m_printer->printerName();
}

// Only the active output kind counts. PDF format with no file is not ready, even if a printer name
// is set.
bool TPrintForm::printerReady() const {
    return m_printer->outputFormat() == QPrinter::PdfFormat ? !m_printer->outputFileName().isEmpty()
                                                            : !m_printer->printerName().isEmpty();
}

void TPrintForm::showEvent(QShowEvent* event) {
    if (m_owner && windowHandle() && m_owner->windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
    QDialog::showEvent(event);
    // Spontaneous shows, such as un-minimising, come from the window system. Returning here keeps
    // the position, the label and the Cancel snapshot of the current session.
    if (event->spontaneous())
        return;
    // Centres on the owner's frame: an owner centre of (500, 400) with a 300 by 200 dialog puts
    // the top-left at (350, 300).
    if (m_owner && m_owner->isVisible())
        move(m_owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    PrinterLabel->setText(printerText());
    // The snapshot is taken after any setOptions made before exec, so reject returns to what this
    // showing began with.
    m_shownWith = options();
}

// Both Esc and Cancel come here. The dialog lives for the run, so without this the abandoned
// choices would show and be saved next time.
void TPrintForm::reject() {
    setOptions(m_shownWith);
    QDialog::reject();
}

void TPrintForm::Button1Click() {
    if (printerSetup(*m_printer, this))
        PrinterLabel->setText(printerText());
}

void TPrintForm::Print1Click(const Source& source) {
    if (!source.tree || !source.view)
        return;
    if (exec() != QDialog::Accepted)
        return;
    // saveEdits is optional. When present and it returns false, printing stops even though the
    // dialog closed with Print.
    if (source.saveEdits && !source.saveEdits())
        return;
    // With no printer installed and no file chosen yet, the user picks one now.
    if (!printerReady() && !printerSetup(*m_printer, m_owner))
        return;

    ReportInput input;
    input.tree = source.tree;
    input.projectView = source.projectView;
    input.focused = source.view->focusedNode();
    input.columns = ReportScreenColumns(*source.view);
    input.options = options();
    input.extras = DatabaseReportExtras(m_dm.EDBDatabase1);
    QString error;
    // failed stays false for any result other than ReportResult::Failed. A thrown engine error
    // also counts as a failure and supplies the text.
    bool failed = false;
    try {
        // The report and any message are parented to m_owner, because this dialog has already
        // closed by now.
        failed = printReport(*m_printer, input, m_owner, &error) == ReportResult::Failed;
    } catch (const engine::EngineError& e) {
        // The report was dropped on the way out: a file printed to is as it was.
        failed = true;
        error = e.message();
    }
    if (failed) {
        // The message names the printer or file as printerText gives it, with the reason on a
        // second line when printReport or the exception supplied one.
        QString text = QStringLiteral("The report could not be printed on %1.").arg(printerText());
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        Dialogs::message(text, MsgKind::Error, m_owner);
    }
    // This runs after a success or a failure alike, but not when an earlier step returned.
    if (source.refreshFocused)
        source.refreshFocused();
}
