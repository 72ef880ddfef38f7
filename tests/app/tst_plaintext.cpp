// Titles, names, comments and file names that look like markup show as written in the windows:
// in the lists' tooltips and in labels. Markup naming a picture would make Qt open that file;
// here it names a pipe that nothing may open, so a text taken for markup fails the test rather
// than hanging it.
#include "frmPrint/frmPrint.h"
#include "os/Os.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "support/MarkupProbe.h"

#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

namespace {
const QString kPicture = QStringLiteral("<img src=\"PIPE\">");

// Task 1 "First" depends on task 2, whose title is a picture and whose user's name is escaped
// markup; task 1's journal names a project titled as a picture and has a markup comment.
void createDatabase(const TestFolder& f, const QString& picture) {
    createDatabaseWith(f, {UserRow{QStringLiteral("alice"), 1, 0, 1}, UserRow{QStringLiteral("bob")}});
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = '&lt;b&gt;Bob&lt;/b&gt;' WHERE ID = 2"));
    execOn(f,
           QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Working) "
                          "VALUES (1, 'First', 1, 5, -1, 1, 0), (2, ?, 1, 5, -1, 2, 0)"),
           {picture});
    execOn(f, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (1, 2)"));
    execOn(f,
           QStringLiteral("INSERT INTO Activity (ID, User, ChangeType, Changes, Comment, ChangeDate) "
                          "VALUES (1, 2, 'E', ?, ?, '2026-01-01 10:00:00.000')"),
           {QStringLiteral("Project: ") + picture, QStringLiteral("<b>done</b>")});
}

// The To-Do list with task 1 focused and the given page of its details in front.
struct Window : MainWindowDriver {
    explicit Window(int page) : MainWindowDriver({.settings = "Tab=0\r\n", .checkModels = false}) {
        if (!m)
            return;
        click(task(1));
        openPage("TaskDetails", page);
    }
};

// The tooltip's label, while one shows.
QLabel* toolTipLabel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}
} // namespace

class TstPlainText : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { QToolTip::hideText(); }

    // The mouse rests on a cell of a list: its tooltip shows the cell's text as written.
    void cellToolTips_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text"); // PIPE stands for the pipe
        QTest::newRow("predecessor's title") << 1 << "PredGrid" << 1 << kPicture;
        QTest::newRow("predecessor's user") << 1 << "PredGrid" << 2 << "&lt;b&gt;Bob&lt;/b&gt;";
        QTest::newRow("history comment") << 2 << "HistoryGrid" << 3 << "<b>done</b>";
    }
    void cellToolTips() {
        QFETCH(int, page);
        QFETCH(QString, grid);
        QFETCH(int, column);
        QFETCH(QString, text);
        GuiFixture f;
        FifoTrap trap;
        QVERIFY(trap.ready());
        text.replace(QLatin1String("PIPE"), trap.path());
        createDatabase(f, QString(kPicture).replace(QLatin1String("PIPE"), trap.path()));
        Window w(page);
        QVERIFY(w.m);
        auto* view = w.find<QTableView>(grid);
        QVERIFY(view && view->isVisible());
        const QModelIndex cell = view->model()->index(0, column);
        QCOMPARE(cell.data().toString(), text);

        const QPoint at = view->visualRect(cell).center();
        QTest::mouseMove(view->viewport(), at);
        QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &hover);
        QTRY_VERIFY(toolTipLabel());
        toolTipLabel()->grab(); // laid out and drawn, as on the screen
        QVERIFY2(!trap.opened(), "the text was taken for markup");
        QCOMPARE(shownText(toolTipLabel()), text);
    }

    // Labels that show a journal's changes or a chosen file's name show them as written.
    void labels() {
        GuiFixture f;
        FifoTrap trap;
        QVERIFY(trap.ready());
        const QString picture = QString(kPicture).replace(QLatin1String("PIPE"), trap.path());
        createDatabase(f, picture);
        Window w(2);
        QVERIFY(w.m);
        auto* changes = w.find<QLabel>(QStringLiteral("TaskChanges"));
        QVERIFY(changes && changes->isVisible());
        changes->grab();
        QCOMPARE(shownText(changes), QStringLiteral("Project: ") + picture);

        TPrintForm form(*w.run->context, w.m);
        const QString pdf = QDir::tempPath() + QLatin1Char('/') + picture + QStringLiteral(".pdf");
        form.printer().setOutputFormat(QPrinter::PdfFormat);
        form.printer().setOutputFileName(pdf);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* printer = form.findChild<QLabel*>(QStringLiteral("PrinterLabel"));
        QVERIFY(printer);
        printer->grab();
        QCOMPARE(shownText(printer), QStringLiteral("Print to File (PDF): ") + QDir::toNativeSeparators(pdf));
        QVERIFY2(!trap.opened(), "a text was taken for markup");
    }
};

QTEST_MAIN(TstPlainText)
#include "tst_plaintext.moc"
