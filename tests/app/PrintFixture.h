#pragma once

// A database of two users' tasks, the data module on it, the task tree as the Project View shows
// it, the print dialog's seams answered by the test and the bytes of a written file, shared by
// the tests of printing and exporting.

#include "commands/ExportCommand.h"
#include "controls/Dialogs.h"
#include "controls/TreeGrid.h"
#include "dm/SettingsList.h"
#include "engine/DateTimeNumber.h"
#include "frmMain/frmMain.h"
#include "frmPrint/frmPrint.h"
#include "os/Os.h"
#include "support/FailingDisk.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "support/OnModal.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace printfixture {

using controls::Button;
using controls::Dialogs;
using controls::NodeId;
using controls::NoNode;

// Users alice and bob; tasks 1 "G1" (after 2, with a description) and 2 "A1".
inline void createDatabase(const TestFolder& f) {
    createDatabaseWith(f, {UserRow{"alice", 1, 1, 1}, UserRow{"bob"}});
    execOn(f, "UPDATE Users SET DisplayName = 'Bob B.' WHERE ID = 2");
    execOn(f, "INSERT INTO Tasks (ID, Title, Status, Priority, AssignedTo, Description) VALUES "
              "(1, 'G1', 1, 5, 1, 'Call the printer man\r\nand ask for toner'), (2, 'A1', 2, 5, 2, NULL)");
    execOn(f, "INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (1, 2)");
}

// The data module on the database above, as the program has it once started.
struct Session : DataSession {
    Session() : DataSession(createDatabase) {}
};

// The task tree as the Project View shows it: an empty "Unassigned Tasks", Alpha with A1 and A2,
// Gamma (the last project) with G1 and G2.
struct TaskView {
    TaskTreeStore store{8};
    std::unique_ptr<controls::TreeGrid> view;
    TaskView() {
        store.setHeaders({"Project/Task", "Status", "Priority", "Working", "Assigned To", "Est. Compl. Date",
                          "Due", "Project"});
        store.cellData = [this](NodeId node, int column, int role) -> QVariant {
            if (role == Qt::DisplayRole && column == 0)
                return store.record(node).Title;
            return {};
        };
        group(NoNode, "Unassigned Tasks", -1);
        const NodeId alpha = group(NoNode, "Alpha", 1);
        task(alpha, "A1", 2);
        task(alpha, "A2", 3);
        const NodeId gamma = group(NoNode, "Gamma", 2);
        task(gamma, "G1", 1);
        task(gamma, "G2", 4);
        store.setExpanded(alpha, true);
        store.setExpanded(gamma, true);
        view = std::make_unique<controls::TreeGrid>(&store);
        view->resize(700, 300);
    }
    NodeId group(NodeId parent, const char* title, qint32 project) {
        const NodeId n = store.addChild(parent);
        store.record(n) = TaskNodeData{};
        store.record(n).ID = -1;
        store.record(n).Title = title;
        store.record(n).Project = project;
        return n;
    }
    NodeId task(NodeId parent, const char* title, qint64 id) {
        const NodeId n = store.addChild(parent);
        TaskNodeData& r = store.record(n);
        r.ID = id;
        r.Title = title;
        r.Status = 1;
        r.Priority = 5;
        return n;
    }
    NodeId byTitle(const QString& title) const {
        for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
            if (store.record(n).Title == title)
                return n;
        return NoNode;
    }
};

// What the report was asked to print, instead of printing it.
struct Printed {
    int count = 0;
    ReportInput input;
    QStringList titles() const {
        QStringList out;
        for (NodeId n : ReportNodes(*input.tree, input.projectView, input.options.PrintWhat, input.focused))
            out << input.tree->record(n).Title;
        return out;
    }
};

// The dialog's seams answered by the test for as long as it lives.
struct Seams {
    Printed printed;
    int setups = 0;
    QString pdf; // what the printer dialog chooses; empty: the user cancels it
    Seams() {
        TPrintForm::printReport = [this](QPrinter&, const ReportInput& input, QWidget*, QString*) {
            ++printed.count;
            printed.input = input;
            return ReportResult::Printed;
        };
        TPrintForm::printerSetup = [this](QPrinter& printer, QWidget*) {
            ++setups;
            if (pdf.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
    }
    ~Seams() {
        TPrintForm::printReport = saved.first;
        TPrintForm::printerSetup = saved.second;
    }
    static inline std::pair<decltype(TPrintForm::printReport), decltype(TPrintForm::printerSetup)> saved;
};

// A printer with somewhere to print to, as after "Change".
inline void choosePdf(TPrintForm& form, const QString& file) {
    form.printer().setOutputFormat(QPrinter::PdfFormat);
    form.printer().setOutputFileName(file);
}

inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace printfixture
