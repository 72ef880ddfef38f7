#pragma once

#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/QueryDataset.h"
#include "engine/TableDataset.h"
#include "records/Journal.h"

#include <QString>

enum class MessageKind { Information, Warning, Error };

// What the data module needs from the windows. The main window implements it; without windows
// (tests, tools) any small implementation will do.
class DmHost {
  public:
    virtual ~DmHost() = default;
    virtual void showMessage(const QString& text, MessageKind kind) = 0;

    // The task record's companions on the main window; without one they do nothing.
    virtual bool mainWindowExists() const { return false; }
    // The comment typed for the change in progress.
    virtual QString historyComment() const { return {}; }
    virtual void setHistoryComment(bool enabled) { Q_UNUSED(enabled); } // and empty it
    // Copies the values shown in the detail panel into the focused node of the task tree.
    virtual void SynchNode() {}
    virtual void focusTaskTree() {}
    // A new task is being inserted: the first detail page shows and its title takes the focus.
    virtual void taskInsertStarted() {}
    // An edit began: the node an insert started from is forgotten.
    virtual void clearInsertAnchor() {}
    // Cancelling an insert: the node the insert command added goes.
    virtual void deleteInsertedNode() {}
    virtual void focusInsertAnchor() {}
    // The current task row changed (moved, stored, restored or begun): the panel shows it again.
    virtual void taskRecordChanged() {}
    // A dependency list moved to another row or was opened: its Remove button follows.
    virtual void enableRemoveButton(bool predecessors, bool enabled) {
        Q_UNUSED(predecessors);
        Q_UNUSED(enabled);
    }

    // The project record's companions. The comment comes from the project window when it is
    // visible, otherwise from the main window.
    virtual QString projectHistoryComment() const { return {}; }
    virtual void setProjectHistoryComment(bool enabled) { Q_UNUSED(enabled); } // and empty it
    // A project was stored: the focused project node shows its title.
    virtual void projectPosted(qint64 id, const QString& title) {
        Q_UNUSED(id);
        Q_UNUSED(title);
    }
    // Cancelling a project insert: the node the insert command added goes.
    virtual void deleteInsertedProjectNode() {}
    // After a cancel: the node focused before the insert is focused again.
    virtual void projectCancelled() {}
    // A project history row became current: its change text.
    virtual void showProjectChanges(const QString& changes) { Q_UNUSED(changes); }
};

// The data module: the database session and every dataset the windows use, for the whole run.
class Tdm1 {
  public:
    explicit Tdm1(DmHost* host);
    ~Tdm1();
    Tdm1(const Tdm1&) = delete;
    Tdm1& operator=(const Tdm1&) = delete;

    void setHost(DmHost* host) { m_host = host; }
    DmHost* host() const { return m_host; }
    // An engine error's own message, naming the database file when it does not already.
    QString describe(const engine::EngineError& e) const;

    // Opens the database in the Data folder, creating it on the very first start, and makes the
    // login the first administrator when there are no users. False when the database cannot be
    // used; the reason has been shown.
    bool DataModuleCreate();
    // Creates the database and all its tables anew (an existing database is emptied). Leaves the
    // session closed.
    void CreateLocalDatabase();
    // Runs one statement: a SELECT stays open in EQuery for the caller; anything else is executed.
    // Engine errors reach the caller.
    void RunQuery(const QString& sql, const QVariantList& params = {});

    QString dataFolder() const { return m_dataFolder; }
    QString tempFolder() const { return m_tempFolder; }
    // The login made administrator by this start, empty when there were users already.
    QString firstAdministrator() const { return m_firstAdministrator; }

    engine::Database EDBDatabase1;
    engine::QueryDataset EQuery;
    engine::TableDataset EStatusDescs;
    engine::TableDataset EUsers;
    engine::TableDataset ETasks;
    engine::TableDataset EProjects;
    engine::TableDataset EProjectActivity;
    engine::TableDataset ETaskLookup;
    engine::TableDataset EPredLookup;
    engine::QueryDataset ETaskList;
    engine::QueryDataset EPredecessors;
    engine::QueryDataset ESuccessors;
    engine::QueryDataset EActivity;
    engine::TableDataset EViews;
    engine::TableDataset ETemplates;

    engine::DataSource dsTasks, dsUsers, dsProjects, dsProjectActivity, dsPredecessors, dsSuccessors,
        dsActivity, dsTaskLookup, dsStatusDescs, dsQuery, dsTemplates;

    static const char* const kTaskLockedMessage;

    // The person at the keyboard: every journal row carries this id.
    qint64 CurrentUserID = -1;
    // The task as it was when the edit in progress began.
    records::TaskValues OldTaskValues;
    QChar TaskChangeType = QLatin1Char('E');
    bool CancelInProgress = false;

    // The record rules of the task record.
    void DBFTasksBeforeInsert(engine::Dataset& ds);
    void DBFTasksAfterInsert(engine::Dataset& ds);
    void DBFTasksBeforeEdit(engine::Dataset& ds);
    void DBFTasksAfterEdit(engine::Dataset& ds);
    void DBFTasksBeforePost(engine::Dataset& ds);
    void DBFTasksAfterPost(engine::Dataset& ds);
    void DBFTasksBeforeCancel(engine::Dataset& ds);
    void DBFTasksAfterCancel(engine::Dataset& ds);
    void DBFTasksBeforeScroll(engine::Dataset& ds);
    void DBFTasksAfterScroll(engine::Dataset& ds);
    // The current task's values as the journal compares them.
    records::TaskValues currentTaskValues() const;

    // The project as it was when the edit in progress began.
    records::ProjectValues OldProjectValues;
    QChar ProjectChangeType = QLatin1Char('E');

    // The record rules of the project record.
    void DBFProjectsAfterInsert(engine::Dataset& ds);
    void DBFProjectsBeforeEdit(engine::Dataset& ds);
    void DBFProjectsBeforePost(engine::Dataset& ds);
    void DBFProjectsAfterPost(engine::Dataset& ds);
    void ZProjectsBeforeCancel(engine::Dataset& ds);
    void ZProjectsAfterCancel(engine::Dataset& ds);
    void DBFProjectsBeforeDelete(engine::Dataset& ds);
    void ZProjectsCalcFields(engine::Dataset& ds);
    void ZProjectActivityCalcFields(engine::Dataset& ds);
    void ZProjectActivityAfterScroll(engine::Dataset& ds);
    // The current project's values as the journal compares them.
    records::ProjectValues currentProjectValues() const;
    // "Move to Root Level": straight into the table, without a journal row; refused (a Refusal)
    // when the user's stored row no longer allows maintaining projects.
    void MoveProjectToRootLevel(qint64 id);

    // The dependency lists of the current task: each row's state code, and the Remove buttons.
    void ZPredecessorsCalcFields(engine::Dataset& ds);
    void ZSuccessorsCalcFields(engine::Dataset& ds);
    void DBFPredecessorsAfterScroll(engine::Dataset& ds);
    void DBFSuccessorsAfterScroll(engine::Dataset& ds);

    // The task's id is their one bound value.
    static QString PredecessorQueryText();
    static QString SuccessorQueryText();
    static QString HistoryQueryText();

  private:
    void setUpCessorLists();
    void ETasksEditError(engine::Dataset& ds, const engine::EngineError& e);
    // Inside the task's write transaction, so that a change and its journal row commit together.
    void writeTaskJournal(engine::Dataset& ds);
    // Inside the project's write transaction, after the row is written: refuses a change that the
    // user's stored right or the stored parents do not allow, else journals it, so that the
    // checks, the change and its journal row commit together.
    void DBFProjectsWritten(engine::Dataset& ds);
    void writeProjectJournal(engine::Dataset& ds);
    void prepareFirstStart();
    void addFirstAdministrator();
    void closeAll();
    void message(const QString& text, MessageKind kind);

    DmHost* m_host;
    QString m_dataFolder;
    QString m_tempFolder;
    QString m_firstAdministrator;
};

// The one data module of the program, created first and kept for the run.
extern Tdm1* dm1;
