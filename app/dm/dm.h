#pragma once

#include "dm/DataEvents.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/QueryDataset.h"
#include "engine/TableDataset.h"
#include "records/Journal.h"

#include <QString>

#include <functional>

// The data module: the database session and every dataset the windows use, for the whole run.
// It knows no window: it tells what happened through events(), and a window that shows its records
// registers what it is asked for.
class Tdm1 {
  public:
    Tdm1();
    ~Tdm1();
    Tdm1(const Tdm1&) = delete;
    Tdm1& operator=(const Tdm1&) = delete;

    DataEvents& events() { return m_events; }
    // Shown to whoever observes the messages, also inside a QuietScope.
    void message(const QString& text, MessageKind kind);

    // The comments typed for the task and the project change in progress, from the window that
    // shows the records; empty functions when none does.
    using CommentSource = std::function<QString()>;
    void setCommentSources(CommentSource task, CommentSource project);
    // A window shows the current task's dependency lists and history and the projects' status
    // words; without one, reading them is skipped.
    void setDetailsShown(bool shown) { m_detailsShown = shown; }
    bool detailsShown() const { return m_detailsShown && !m_quiet; }

    // Bulk work: the record rules run as for a row entered by hand, but no window follows the
    // records and no typed comment is taken; messages still get through.
    class QuietScope {
      public:
        explicit QuietScope(Tdm1& dm) : m_dm(dm), m_was(dm.m_quiet) { dm.m_quiet = true; }
        ~QuietScope() { m_dm.m_quiet = m_was; }
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;

      private:
        Tdm1& m_dm;
        bool m_was;
    };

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
    // Reads the current task's lists when a window shows them; true when it did.
    bool readTaskLists(engine::Dataset& ds);
    // Emits one of the record events unless a QuietScope is open.
    template <typename... Args, typename... Values>
    void notify(void (DataEvents::*signal)(Args...), Values&&... values) {
        if (!m_quiet)
            (m_events.*signal)(std::forward<Values>(values)...);
    }
    QString taskComment() const { return m_quiet || !m_taskComment ? QString() : m_taskComment(); }
    QString projectComment() const { return m_quiet || !m_projectComment ? QString() : m_projectComment(); }

    DataEvents m_events;
    CommentSource m_taskComment, m_projectComment;
    bool m_detailsShown = false;
    bool m_quiet = false;
    QString m_dataFolder;
    QString m_tempFolder;
    QString m_firstAdministrator;
};
