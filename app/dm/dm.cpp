/*
 * Builds the data module. Every dataset is bound to the one database session, the task and project
 * datasets get their lookup fields, row locking and record-rule handlers, and each data source is
 * pointed at its dataset. DataModuleCreate then runs the start: prepareFirstStart creates or
 * completes the database file under a bootstrap lock and leaves the session closed, the datasets
 * are opened, and addFirstAdministrator seeds the first user. CreateLocalDatabase builds the whole
 * schema in one transaction and shows its own errors rather than throwing them. Every other engine
 * error on the start is caught in DataModuleCreate, which closes everything and shows it.
 */
#include "dm/dm.h"

#include "os/Os.h"
#include "records/SearchIndex.h"
#include "records/Tables.h"
#include "records/Users.h"

#include <QFileInfo>

using engine::EngineError;

const char* const Tdm1::kTaskLockedMessage =
    "This task is being updated by another user.  Please try again later.";

Tdm1::Tdm1()
    : EDBDatabase1(records::catalog(), QStringLiteral("Vorrel")),
      EQuery(EDBDatabase1, QStringLiteral("EQuery")),
      EStatusDescs(EDBDatabase1, QStringLiteral("EStatusDescs"), QStringLiteral("StatusDescs")),
      EUsers(EDBDatabase1, QStringLiteral("EUsers"), QStringLiteral("Users")),
      ETasks(EDBDatabase1, QStringLiteral("ETasks"), QStringLiteral("Tasks")),
      EProjects(EDBDatabase1, QStringLiteral("EProjects"), QStringLiteral("Projects")),
      EProjectActivity(EDBDatabase1, QStringLiteral("EProjectActivity"), QStringLiteral("ProjectActivity")),
      ETaskLookup(EDBDatabase1, QStringLiteral("ETaskLookup"), QStringLiteral("Tasks")),
      EPredLookup(EDBDatabase1, QStringLiteral("EPredLookup"), QStringLiteral("Predecessors")),
      ETaskList(EDBDatabase1, QStringLiteral("ETaskList")),
      EPredecessors(EDBDatabase1, QStringLiteral("EPredecessors")),
      ESuccessors(EDBDatabase1, QStringLiteral("ESuccessors")),
      EActivity(EDBDatabase1, QStringLiteral("EActivity")),
      EViews(EDBDatabase1, QStringLiteral("EViews"), QStringLiteral("Views")),
      ETemplates(EDBDatabase1, QStringLiteral("ETemplates"), QStringLiteral("Templates")) {
    // AssignedTo of each task is matched against ID in EUsers to show the user's DisplayName;
    // Status is matched the same way against StatusCode in EStatusDescs.
    ETasks.addLookupField(QStringLiteral("DisplayName"), QStringLiteral("AssignedTo"), EUsers,
                          QStringLiteral("ID"), QStringLiteral("DisplayName"));
    ETasks.addLookupField(QStringLiteral("StatusDesc"), QStringLiteral("Status"), EStatusDescs,
                          QStringLiteral("StatusCode"), QStringLiteral("Description"));
    ETasks.setRowLocking(true);
    // The handler ignores its arguments, so every edit error on a task gives the same locked-task
    // warning.
    ETasks.events.onEditError = [this](engine::Dataset& ds, const EngineError& e) { ETasksEditError(ds, e); };
    ETasks.events.beforeInsert = [this](engine::Dataset& ds) { DBFTasksBeforeInsert(ds); };
    ETasks.events.afterInsert = [this](engine::Dataset& ds) { DBFTasksAfterInsert(ds); };
    ETasks.events.beforeEdit = [this](engine::Dataset& ds) { DBFTasksBeforeEdit(ds); };
    ETasks.events.afterEdit = [this](engine::Dataset& ds) { DBFTasksAfterEdit(ds); };
    ETasks.events.beforePost = [this](engine::Dataset& ds) { DBFTasksBeforePost(ds); };
    // The journal is written from onWritten rather than afterPost, because writeTaskJournal must
    // run inside the task's write transaction.
    ETasks.events.onWritten = [this](engine::Dataset& ds) { writeTaskJournal(ds); };
    ETasks.events.afterPost = [this](engine::Dataset& ds) { DBFTasksAfterPost(ds); };
    ETasks.events.beforeCancel = [this](engine::Dataset& ds) { DBFTasksBeforeCancel(ds); };
    ETasks.events.afterCancel = [this](engine::Dataset& ds) { DBFTasksAfterCancel(ds); };
    ETasks.events.beforeScroll = [this](engine::Dataset& ds) { DBFTasksBeforeScroll(ds); };
    ETasks.events.afterScroll = [this](engine::Dataset& ds) { DBFTasksAfterScroll(ds); };

    setUpCessorLists();

    // StatusDesc is not stored; ZProjectsCalcFields fills it from the status word, and only while
    // details are shown.
    EProjects.addCalculatedField(QStringLiteral("StatusDesc"), engine::FieldType::Text);
    EProjects.setRowLocking(true);
    EProjects.events.afterInsert = [this](engine::Dataset& ds) { DBFProjectsAfterInsert(ds); };
    EProjects.events.beforeEdit = [this](engine::Dataset& ds) { DBFProjectsBeforeEdit(ds); };
    EProjects.events.beforePost = [this](engine::Dataset& ds) { DBFProjectsBeforePost(ds); };
    EProjects.events.onWritten = [this](engine::Dataset& ds) { DBFProjectsWritten(ds); };
    EProjects.events.afterPost = [this](engine::Dataset& ds) { DBFProjectsAfterPost(ds); };
    EProjects.events.beforeCancel = [this](engine::Dataset& ds) { ZProjectsBeforeCancel(ds); };
    EProjects.events.afterCancel = [this](engine::Dataset& ds) { ZProjectsAfterCancel(ds); };
    // The journal row and the detaching updates commit or fail together with the delete.
    EProjects.events.onDeleting = [this](engine::Dataset& ds) { DBFProjectsBeforeDelete(ds); };
    EProjects.events.onCalcFields = [this](engine::Dataset& ds) { ZProjectsCalcFields(ds); };
    EUsers.setRowLocking(true);

    // Tables without an identity come in the order of their unique key.
    EViews.setOrder({QStringLiteral("UserID"), QStringLiteral("Title")});
    ETemplates.setOrder({QStringLiteral("Title")});
    EStatusDescs.setOrder({QStringLiteral("StatusCode")});
    EPredLookup.setOrder({QStringLiteral("TaskID"), QStringLiteral("PredecessorID")});
    EProjectActivity.setOrder({QStringLiteral("ID"), QStringLiteral("ChangeDate"), QStringLiteral("User")});
    // Following EProjects by ID, EProjectActivity holds only the history rows of the current
    // project.
    EProjectActivity.setMaster(EProjects, QStringLiteral("ID"), QStringLiteral("ID"));
    EProjectActivity.addCalculatedField(QStringLiteral("ChangeDesc"), engine::FieldType::Text);
    EProjectActivity.addLookupField(QStringLiteral("DisplayName"), QStringLiteral("User"), EUsers,
                                    QStringLiteral("ID"), QStringLiteral("DisplayName"));
    EProjectActivity.events.onCalcFields = [this](engine::Dataset& ds) { ZProjectActivityCalcFields(ds); };
    EProjectActivity.events.afterScroll = [this](engine::Dataset& ds) { ZProjectActivityAfterScroll(ds); };

    dsTasks.dataSet = &ETasks;
    dsUsers.dataSet = &EUsers;
    dsProjects.dataSet = &EProjects;
    dsProjectActivity.dataSet = &EProjectActivity;
    dsPredecessors.dataSet = &EPredecessors;
    dsSuccessors.dataSet = &ESuccessors;
    dsActivity.dataSet = &EActivity;
    dsActivity.autoEdit = false;
    dsTaskLookup.dataSet = &ETaskLookup;
    dsStatusDescs.dataSet = &EStatusDescs;
    dsQuery.dataSet = &EQuery;
    dsTemplates.dataSet = &ETemplates;
}

Tdm1::~Tdm1() {
    // Datasets are closed before the session they run on.
    closeAll();
    EDBDatabase1.close();
}

void Tdm1::message(const QString& text, MessageKind kind) {
    emit m_events.message(text, kind);
}

void Tdm1::setCommentSources(CommentSource task, CommentSource project) {
    m_taskComment = std::move(task);
    m_projectComment = std::move(project);
}

QString Tdm1::describe(const EngineError& e) const {
    // A message "disk I/O error" with the file "/data/x.db" becomes "disk I/O error", a blank
    // line, then "Database: /data/x.db"; a message already naming the file is returned unchanged.
    const QString file = records::databasePath(m_dataFolder);
    if (e.message().contains(file))
        return e.message();
    return QStringLiteral("%1\n\nDatabase: %2").arg(e.message(), file);
}

void Tdm1::closeAll() {
    // The query, list and history datasets come first, and the tables they look up or follow as
    // master come last: EProjectActivity before EProjects, ETasks before EUsers and EStatusDescs.
    for (engine::Dataset* ds : std::initializer_list<engine::Dataset*>{
             &EQuery, &ETaskList, &EPredecessors, &ESuccessors, &EActivity, &EProjectActivity, &ETaskLookup,
             &EPredLookup, &EViews, &ETemplates, &ETasks, &EProjects, &EUsers, &EStatusDescs})
        ds->close();
}

void Tdm1::ETasksEditError(engine::Dataset&, const EngineError&) {
    message(QString::fromLatin1(kTaskLockedMessage), MessageKind::Warning);
}

bool Tdm1::DataModuleCreate() {
    // Both folders are set before anything else, since prepareFirstStart and describe build the
    // database path from m_dataFolder.
    m_tempFolder = os::tempFolder();
    m_dataFolder = os::dataFolder();
    try {
        prepareFirstStart();
        // The database is always found through the program folder, so a moved folder needs no repair.
        EDBDatabase1.open(m_dataFolder);
        ETasks.open();
        EUsers.open();
        EProjects.open();
        // Filtering on -1, the id this code uses for none, lets these lists open before any task
        // is current.
        EPredecessors.setSql(QStringLiteral("SELECT * FROM Predecessors WHERE TaskID = -1"));
        ESuccessors.setSql(QStringLiteral("SELECT * FROM Predecessors WHERE PredecessorID = -1"));
        EActivity.setSql(QStringLiteral("SELECT * FROM Activity WHERE id = -1"));
        EPredecessors.open();
        ESuccessors.open();
        ETaskLookup.open();
        EActivity.open();
        EProjectActivity.open();
        EPredLookup.open();
        ETemplates.open();
        ETasks.setAutoCalcFields(false);
        ETasks.refresh();
        // Runs after EUsers is opened above, since it inserts the first user through it.
        addFirstAdministrator();
        EQuery.close();
    } catch (const EngineError& e) {
        // Closes whatever got opened before the failure, so nothing stays half-open after a false
        // return.
        closeAll();
        EDBDatabase1.close();
        message(describe(e), MessageKind::Error);
        return false;
    }
    return true;
}

void Tdm1::prepareFirstStart() {
    const QString file = records::databasePath(m_dataFolder);
    if (!engine::Database::makeDataFolder(m_dataFolder))
        throw EngineError(engine::ErrCannotOpen,
                          QStringLiteral("Cannot create the folder %1 for the database").arg(m_dataFolder));
    // Two copies started at once on a new folder: one creates, the other waits and finds it done.
    // The check runs under the lock as well, so that nobody takes a half-created file for a
    // finished one.
    engine::RowLocks boot(records::catalog().programName);
    QString error;
    if (!boot.open(records::lockFilePath(m_dataFolder), &error))
        throw EngineError(engine::ErrCannotOpen, error);
    boot.lockExclusive(engine::RowLocks::kBootstrapSlot, true);
    // QFileInfo::exists is false for a symlink whose target is gone; such a link is not taken as a
    // missing file and goes on to the open below.
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) {
        CreateLocalDatabase();
        return;
    }
    EDBDatabase1.open(m_dataFolder);
    // Taken while the file is open. With nine tables in the catalog and seven in the file, missing
    // holds two and the branch below adds them.
    const QList<engine::TableDef> missing = EDBDatabase1.missingTables(records::catalog().tables);
    if (EDBDatabase1.tableNames().isEmpty()) {
        // A creation that never finished.
        EDBDatabase1.close();
        CreateLocalDatabase();
        return;
    }
    // Some of the tables but not all: a creation cut short by an earlier version, or tables
    // dropped by hand. The missing ones are added; a file without any of them is somebody
    // else's database and is left alone.
    if (!missing.isEmpty() && missing.size() < records::catalog().tables.size()) {
        QStringList names;
        // All missing tables and the search index go in one transaction, so a start cut short adds
        // none of them.
        engine::Database::Transaction tx(EDBDatabase1);
        for (const engine::TableDef& table : missing) {
            EDBDatabase1.createTable(table);
            names << table.name;
        }
        records::ensureSearchIndex(EDBDatabase1);
        tx.commit();
        message(QStringLiteral("The database %1 lacked the tables %2. They have been added, empty.")
                    .arg(file, names.join(QStringLiteral(", "))),
                MessageKind::Warning);
    }
    // Left closed: DataModuleCreate opens the session again.
    EDBDatabase1.close();
}

void Tdm1::addFirstAdministrator() {
    // The count and the seeding share one transaction, so the first user and the status rows
    // commit together.
    engine::Database::Transaction tx(EDBDatabase1);
    RunQuery(QStringLiteral("SELECT Count(*) FROM Users"));
    // COUNT(*) always gives one row, so the first field is the count.
    const qint64 count = EQuery.fields().first()->asInteger();
    EQuery.close();
    // m_firstAdministrator stays empty on this path.
    if (count != 0) {
        tx.commit();
        return;
    }
    const QString login = records::currentLogin();
    EUsers.insert();
    EUsers.fieldByName(QStringLiteral("Username")).setValue(login);
    EUsers.fieldByName(QStringLiteral("DisplayName")).setValue(login);
    EUsers.fieldByName(QStringLiteral("Enabled")).setValue(1);
    EUsers.fieldByName(QStringLiteral("Administrator")).setValue(1);
    EUsers.fieldByName(QStringLiteral("ProjectAdmin")).setValue(1);
    EUsers.post();
    // Codes 0 to 3 each get a description row only when lookup returns null, so descriptions
    // already stored are kept.
    for (int code = 0; code <= 3; ++code) {
        if (EStatusDescs.lookup(QStringLiteral("StatusCode"), code, QStringLiteral("StatusCode")).isNull()) {
            EStatusDescs.insert();
            EStatusDescs.fieldByName(QStringLiteral("StatusCode")).setValue(code);
            EStatusDescs.fieldByName(QStringLiteral("Description")).setValue(records::StatusWord(code));
            EStatusDescs.post();
        }
    }
    // The login is recorded and announced only after the commit.
    tx.commit();
    m_firstAdministrator = login;
    message(QStringLiteral("There are no users in the database so the current account (") + login +
                QStringLiteral(
                    ") has been made a Vorrel administrator.  Use the Users option on the Administration "
                    "menu to manage Administrators and Users."),
            MessageKind::Information);
}

void Tdm1::RunQuery(const QString& sql, const QVariantList& params) {
    EQuery.close();
    EQuery.setSql(sql, params);
    // " select * from Users" trims to "select", matches without regard to case and is opened;
    // "UPDATE ..." or "WITH ..." does not match and is executed.
    if (sql.trimmed().left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0)
        EQuery.open();
    else
        EQuery.execSql();
}

void Tdm1::CreateLocalDatabase() {
    // Covers a call before DataModuleCreate has set the folder.
    if (m_dataFolder.isEmpty())
        m_dataFolder = os::dataFolder();
    // Every dataset and the session are closed before create runs.
    closeAll();
    EDBDatabase1.close();

    auto unexpected = [this](const EngineError& e) {
        message(QStringLiteral("Unknown or unexpected database engine error # ") + QString::number(e.code()),
                MessageKind::Error);
    };
    try {
        EDBDatabase1.create(m_dataFolder);
    } catch (const EngineError& e) {
        // A locked database is reported but does not stop here: the steps below still try to open
        // and rebuild it.
        if (e.code() == engine::ErrLocked) {
            message(
                QStringLiteral("Cannot create database Vorrel, another user has the database open already"),
                MessageKind::Error);
        } else if (e.code() == engine::ErrCannotOpen || e.code() == engine::ErrLockFailed) {
            // Without a file there is nothing to go on with; the message names it.
            message(describe(e), MessageKind::Error);
            return;
        } else if (e.code() != engine::ErrDatabaseExists) {
            unexpected(e);
        }
    } catch (...) {
        message(QStringLiteral("Unknown or unexpected error has occurred"), MessageKind::Error);
    }

    try {
        if (!EDBDatabase1.isOpen())
            EDBDatabase1.open(m_dataFolder);
        // One transaction for the whole schema: a first start killed halfway leaves no tables, and
        // the next start creates them all again.
        engine::Database::Transaction tx(EDBDatabase1);
        // Tasks is dropped on its own so that a lock on it gets its own message; a Tasks table
        // that does not exist yet is no error.
        try {
            EDBDatabase1.dropTable(QStringLiteral("Tasks"));
        } catch (const EngineError& e) {
            if (e.code() == engine::ErrLocked)
                message(QStringLiteral("Cannot open table Tasks, another user has the table open already"),
                        MessageKind::Error);
            else if (e.code() != engine::ErrNoSuchTable)
                unexpected(e);
        }
        // Every catalog table, Tasks included, is created after its drop. Drop failures of the
        // other tables are ignored, so a file with no tables goes straight to creation.
        for (const engine::TableDef& table : records::catalog().tables) {
            if (table.name != QLatin1String("Tasks")) {
                try {
                    EDBDatabase1.dropTable(table.name);
                } catch (const EngineError&) {
                }
            }
            EDBDatabase1.createTable(table);
        }
        records::ensureSearchIndex(EDBDatabase1);
        tx.commit();
    } catch (const EngineError& e) {
        // Only the message is shown; the commit was not reached.
        message(e.message(), MessageKind::Error);
    } catch (...) {
        message(QStringLiteral("Unknown or unexpected error has occurred"), MessageKind::Error);
    }
    // Whatever happened, the session ends closed; DataModuleCreate opens it again.
    EQuery.close();
    EDBDatabase1.close();
}
