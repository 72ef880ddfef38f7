/*
 * Gives the settings tests a fixed database, a way to start the main window with a chosen settings
 * file or none, and ways to read back both the file and what the windows show. Raw bytes are
 * written before the program starts and read after it saves; savedSettings parses those bytes so a
 * test can inspect individual keys. Window builds on MainWindowDriver, and saveViewAs,
 * chooseSavedView and the observers all take a started Window. The capability guard and the
 * generation and open-file helpers serve tests that damage, lock or interrupt the file.
 */
#pragma once

// The settings file, the main window started and closed over it, and what a test reads of the
// windows' state, shared by the tests of the settings record and of saved views.

#include "controls/Dialogs.h"
#include "controls/TreeGrid.h"
#include "dm/SettingsList.h"
#include "frmMain/frmMain.h"
#include "frmProjects/frmProjects.h"
#include "frmSaveView/frmSaveView.h"
#include "os/Os.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "support/OnModal.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <linux/capability.h>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

namespace settingsfixture {

using controls::Button;
using controls::Dialogs;

inline const QString kLogin = QStringLiteral("alice");

inline QString settingsFile() {
    return os::settingsFilePath();
}

// True only when the file opened and every byte was written, so a short write counts as failure;
// WriteOnly also truncates any earlier content.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    // A marker stands in for an unreadable file, so a comparison with expected content fails
    // visibly instead of matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline SettingsList savedSettings() {
    SettingsList list;
    // Parses whatever is on disk at the moment of the call; after a failed read, the marker bytes
    // are what gets parsed.
    list.setBytes(readBytes(settingsFile()));
    return list;
}

inline QString unreadableMessage(const QString& source, const QString& keys) {
    return QStringLiteral("Some settings in %1 cannot be read; their defaults are used instead: %2.")
        .arg(source, keys);
}

inline QString fileSource() {
    return QStringLiteral("the settings file \"%1\"").arg(settingsFile());
}

// Turns ids into decimal strings for joining, e.g. {1, 2} becomes "1", "2", which callers join as
// "1,2".
inline QStringList texts(const QList<qint64>& ids) {
    QStringList out;
    for (qint64 id : ids)
        out << QString::number(id);
    return out;
}

// User 1 (alice, a project administrator), projects Alpha (1) and Beta (2).
inline void createDatabase(const TestFolder& f) {
    createDatabaseWith(f, {UserRow{kLogin, 1, 0, 1}});
    // The titles are plain C strings, so each is converted with fromLatin1 before binding; both
    // projects sit at the top level (parent -1) with status 1.
    for (auto [id, title] : {std::pair{1, "Alpha"}, {2, "Beta"}})
        execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (?, ?, -1, 1)"),
               {id, QString::fromLatin1(title)});
    execOn(f, QStringLiteral("INSERT INTO Tasks (Title, Status, Priority, Project, AssignedTo, Working) "
                             "VALUES ('Task', 1, 5, 1, 1, 0)"));
}

// A started program, its main window shown and active. With settings, the settings file is written
// first; without, there is none.
struct Window : MainWindowDriver {
    // Only nullopt means no file: an engaged but empty QByteArray still sets settings and leaves
    // noSettings false.
    explicit Window(std::optional<QByteArray> settings = std::nullopt)
        : MainWindowDriver({.settings = settings, .noSettings = !settings}) {}

    QTabBar* tabs() const { return find<QTabBar>("TabControl1"); }
    QTimer* timer() const { return find<QTimer>("Timer1"); }
    QLineEdit* box(const char* name) const { return find<QLineEdit>(name); }
    QHeaderView* gridHeader(const char* name) const { return find<QTableView>(name)->horizontalHeader(); }
    // The projects window, made hidden at the start.
    static TProjectForm* projectForm() {
        return qobject_cast<TProjectForm*>(topLevel(QStringLiteral("ProjectForm")));
    }
};

// "Sa&ve Current View As...": in the dialog, the text is replaced by typed and the key pressed.
inline void saveViewAs(const Window& w, const QString& typed, Qt::Key key = Qt::Key_Enter) {
    // The watcher is set up before the menu item is chosen below, since its handler has to act
    // while the modal dialog is up.
    WhenShown<TSaveViewDialog> dialog([] { return QApplication::activeModalWidget(); },
                                      [&](TSaveViewDialog& d) {
                                          auto* combo = d.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
                                          QVERIFY(combo && combo->lineEdit());
                                          QCOMPARE(d.windowTitle(), QStringLiteral("Save View"));
                                          // The keys go where the focus is: the drop-down's text.
                                          QLineEdit* box = combo->lineEdit();
                                          // Ctrl+A then Delete clears whatever the drop-down
                                          // already proposes, so typed replaces that text rather
                                          // than being added to it.
                                          QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                                          QTest::keyClick(box, Qt::Key_Delete);
                                          QTest::keyClicks(box, typed);
                                          QTest::keyClick(box, key);
                                          // If the key left the dialog open, rejecting it ends the
                                          // modal loop so the test fails instead of hanging.
                                          if (d.isVisible()) {
                                              d.reject();
                                              QFAIL("the key did not close the dialog");
                                          }
                                      });
    w.choose("SaveCurrentViewAs1");
    QVERIFY(dialog.ran);
}

inline void chooseSavedView(const Window& w, const QString& title) {
    // Entries are matched by their data, not their text; with duplicate titles the last match is
    // taken.
    QAction* entry = nullptr;
    for (QAction* a : w.menu("SavedViews1")->actions())
        if (a->data().toString() == title)
            entry = a;
    // The entry is looked up before the menu opens, so a missing view fails with its title as the
    // message.
    QVERIFY2(entry, qPrintable(title));
    QMenu* views = w.openMenu("SavedViews1");
    QVERIFY(views);
    QVERIFY(entry->isVisible() && entry->isEnabled());
    MainWindowDriver::chooseIn(views, entry);
}

inline QStringList savedViewEntries(const Window& w) {
    QStringList out;
    // Every action of the menu is listed, in menu order, separators included.
    for (const QAction* a : w.menu("SavedViews1")->actions())
        out << a->text();
    return out;
}

inline QStringList dropDownTitles(const Window& w) {
    const auto* dialog = w.m->findChild<TSaveViewDialog*>(QStringLiteral("SaveViewDialog"));
    const auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Every column's width and display position, "w@p", by design index.
inline QStringList columnsOf(const QHeaderView& header) {
    // Indexed by design (logical) column, e.g. a 120-dot column shown third reads "120@2".
    QStringList out;
    for (int i = 0; i < header.count(); ++i)
        out << QStringLiteral("%1@%2").arg(header.sectionSize(i)).arg(header.visualIndex(i));
    return out;
}

// The projects window as the record holds it.
inline QString projectLayout() {
    const TProjectForm& form = *Window::projectForm();
    const QRect r = form.frameGeometry();
    return QStringLiteral("%1,%2 %3x%4 right %5 max %6 cols %7")
        .arg(r.left())
        .arg(r.top())
        .arg(r.width())
        .arg(r.height())
        .arg(form.findChild<QTabWidget*>(QStringLiteral("ProjectTabs"))->width())
        .arg(form.isMaximized())
        .arg(columnsOf(*form.findChild<controls::TreeGrid*>(QStringLiteral("ProjectTree"))->header())
                 .join(QLatin1Char(' ')));
}

inline QString printOptions(const Window& w) {
    // Subtitle and PrintWhat are separated by "|", while the four flags follow one another with no
    // separator.
    const ReportOptions& o = w.main().printOptions();
    return QStringLiteral("%1|%2|%3%4%5%6")
        .arg(o.Subtitle)
        .arg(o.PrintWhat)
        .arg(o.PrintDescription)
        .arg(o.PrintHistory)
        .arg(o.PrintPredecessors)
        .arg(o.PrintSuccessors);
}

// The text of one of the filter bar's caption boxes.
inline QString boxText(const TMain& m, const QString& name) {
    const auto* box = m.findChild<QLineEdit*>(name);
    return box ? box->text() : QStringLiteral("<no box %1>").arg(name);
}

// The names observe accepts, one per part of the record, so a test can loop over all of them.
inline const QStringList kObservations{"left",     "tab",      "tree",  "grids",       "users",
                                       "statuses", "projects", "print", "autorefresh", "projectwindow"};

// What the main window shows of one key, for comparing a damaged value with the key's absence.
inline QString observe(const Window& w, const QString& what) {
    // An unknown name yields an empty string, so a misspelt name compares equal in both runs
    // rather than failing.
    const TMain& m = w.main();
    if (what == QLatin1String("left"))
        return QString::number(w.m->frameGeometry().left());
    if (what == QLatin1String("tab"))
        return QString::number(w.tabs()->currentIndex());
    if (what == QLatin1String("tree"))
        return columnsOf(*w.tree->header()).join(QLatin1Char(' '));
    if (what == QLatin1String("grids"))
        return columnsOf(*w.gridHeader("PredGrid")).join(QLatin1Char(' ')) + QLatin1Char('/') +
               columnsOf(*w.gridHeader("HistoryGrid")).join(QLatin1Char(' '));
    if (what == QLatin1String("users"))
        return texts(m.userFilter()).join(QLatin1Char(',')) + QLatin1Char('|') +
               w.box("UsernameList")->text();
    if (what == QLatin1String("statuses"))
        return texts(m.statusFilter()).join(QLatin1Char(',')) + QLatin1Char('|') +
               w.box("StatusList")->text();
    if (what == QLatin1String("projects"))
        return texts(m.projectFilter()).join(QLatin1Char(',')) + QLatin1Char('|') +
               w.box("ProjectList")->text();
    if (what == QLatin1String("autorefresh"))
        return QStringLiteral("%1 %2 %3")
            .arg(w.timer()->isActive())
            .arg(w.action("AutoRefresh1")->isChecked())
            .arg(w.find<QLabel>("StatusPanel1")->text());
    if (what == QLatin1String("print"))
        return printOptions(w);
    if (what == QLatin1String("projectwindow"))
        return projectLayout();
    return {};
}

// While it lives, file permissions hold for this thread even when the tests run as root.
class FilePermissionsEnforced {
  public:
    FilePermissionsEnforced() {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        // Version 3 reads two 32-bit words per set; if the read fails, nothing is changed and the
        // destructor does nothing.
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Each capability is cleared from the effective set only: cap / 32 picks the word and cap
        // % 32 the bit, so CAP_DAC_OVERRIDE (1) clears bit 1 of word 0.
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        // The header's pid is zero, which addresses the calling thread, so other threads keep
        // their capabilities.
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FilePermissionsEnforced() {
        // The saved sets are restored only when the reduction actually took effect.
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }

  private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// One whole file of the killed-save test: every line names its generation.
inline QByteArray settingsVersion(int generation, int lines) {
    QString text = QStringLiteral("Generation=%1\r\n").arg(generation);
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("Line%1=%2 caf\u00E9 %3\r\n").arg(i).arg(generation).arg(QString(48, u'x'));
    return text.toUtf8();
}

// Whether the process has a file open in folder (the temporary file of a save under way).
inline bool hasFileOpenIn(qint64 pid, const QString& folder) {
    // Each entry under /proc/<pid>/fd is a symbolic link to an open file; System is needed for
    // these entries to be listed.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // The trailing "/" keeps a sibling folder from matching, e.g. folder "/tmp/a" does not match
    // "/tmp/ab/x".
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().startsWith(folder + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace settingsfixture
