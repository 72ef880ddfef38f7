/*
 * Builds a demo database in a new program folder by driving the data module's own datasets, so the
 * record rules check and journal every change. MakeDemoDatabase refuses an existing database,
 * installs a scoped environment whose program folder and clock the module reads, creates the
 * module, signs in and runs a Builder. Builder adds the team, then projects, then tasks, then
 * edits tasks and links dependencies, each stage reading ids the one before stored. Before each
 * change it sets the acting user and m_comment, advances a simulated clock, and after the post
 * rewrites the new journal rows' ChangeDate. A fixed seed and that clock make the output depend
 * only on the given day.
 */
#include "dm/Demo.h"

#include "dm/AppContext.h"
#include "dm/Dependencies.h"
#include "dm/UserRules.h"
#include "engine/DateTimeNumber.h"
#include "os/Os.h"
#include "records/Tables.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTextStream>

#include <random>

namespace demo {

namespace {

// Each entry becomes a Users row in addTeam; projectAdmin also fills m_planner, which decides in
// addProjects whether the member may act as the project's owner.
struct DemoUser {
    const char* login;
    const char* first;
    const char* last;
    bool projectAdmin;
    bool enabled;
};

// Team indexes count from the signed-in administrator at 0, so the first entry is normally index
// 1; a login that matches an entry is skipped and shifts the later entries down by one.
const DemoUser kUsers[] = {
    {"mara", "Mara", "Lindqvist", true, true}, {"tobias", "Tobias", "Brenner", true, true},
    {"ines", "Ines", "Carvalho", false, true}, {"kofi", "Kofi", "Mensah", false, true},
    {"yuki", "Yuki", "Tanaka", false, false},
};

// Offsets are days from today: {-40, 21} gives a start 40 days back and a due date 21 days ahead.
// parent must name an earlier entry, because m_projectIds only holds the projects already posted.
struct DemoProject {
    const char* title;
    int parent; // index into kProjects, -1 at the top
    int owner;  // index into the team (0 is the administrator)
    int startDays, dueDays;
};

// Three trees, three levels each: a release, an office move, a website.
const DemoProject kProjects[] = {
    {"Vorrel 3.0 Release", -1, 1, -40, 21},
    {"Beta Programme", 0, 1, -35, 7},
    {"Beta Feedback", 1, 3, -10, 14},
    {"Documentation", 0, 3, -20, 18},
    {"Office Move to Harbour Street", -1, 2, -45, 30},
    {"IT and Network", 4, 4, -30, 25},
    {"Cabling", 5, 4, -14, 12},
    {"Furniture", 4, 2, -20, 28},
    {"Company Website", -1, 3, -60, 45},
    {"Redesign", 8, 3, -30, 35},
    {"Content Pages", 9, 5, -15, 30},
    {"Hosting", 8, 4, -10, 40},
};

// project becomes a stored id through m_projectIds; an empty description is still written, as an
// empty string.
struct DemoTask {
    int project; // index into kProjects, -1 for none
    const char* title;
    const char* description;
};

// Positions matter: kLinks, the review of every fourth task and the final entry, which changeTasks
// sets to status 0, all index this array.
const DemoTask kTasks[] = {
    {0, "Freeze the feature list", "Nothing new goes in after this, only fixes."},
    {0, "Write the release notes", "What is new, what changed, what was fixed; one page."},
    {0, "Update the version number in the installer", ""},
    {0, "Tag the release candidate", ""},
    {0, "Announce the release on the forum", "With the release notes and the download link."},
    {1, "Recruit twenty beta testers", "Ask the customers who reported the most issues last year."},
    {1, "Set up the beta download page", ""},
    {1, "Send the beta invitation mail", ""},
    {1, "Fix the crash on start without a network", "Reported by two testers; see the forum thread."},
    {1, "Triage the beta bug reports", "Every Monday until the release."},
    {2, "Collect the survey answers", ""},
    {2, "Summarise the feedback for the team", ""},
    {2, "Call the three largest beta customers", ""},
    {2, "Decide which requests wait for 3.1", ""},
    {3, "Update the screenshots in the manual",
     "The build takes them; check that they show the new windows."},
    {3, "Describe the new calendar export", ""},
    {3, "Proofread the installation guide", ""},
    {3, "Translate the quick start into German", ""},
    {3, "Review the help texts of every dialog", ""},
    {4, "Sign the lease", "Second floor, 420 square metres, from the first of next month."},
    {4, "Give notice to the old landlord", ""},
    {4, "Book the removal company", "Three quotes; the move is on a Friday afternoon."},
    {4, "Tell customers the new address", ""},
    {4, "Order new business cards", ""},
    {4, "Cancel the old internet contract", ""},
    {5, "Order the new router", ""},
    {5, "Move the file server", "Over the weekend, so that nobody loses a working day."},
    {5, "Test the backup after the move", ""},
    {5, "Set up the meeting room screen", ""},
    {5, "Transfer the phone numbers", ""},
    {6, "Measure the cable runs", ""},
    {6, "Get three quotes for cabling", ""},
    {6, "Label every network port", ""},
    {6, "Check the wireless coverage", "Especially the corner offices and the kitchen."},
    {7, "Choose the standing desks", ""},
    {7, "Order chairs for the meeting room", ""},
    {7, "Sell the old cupboards", ""},
    {7, "Plan the seating", "Teams that work together sit together."},
    {8, "Renew the domain names", ""},
    {8, "Check the contact form", ""},
    {8, "Add the privacy notice", ""},
    {8, "Fix the broken links", ""},
    {8, "Update the opening hours", ""},
    {9, "Agree on the colour palette", ""},
    {9, "Design the new start page", ""},
    {9, "Build the page templates", ""},
    {9, "Test the pages on phones", ""},
    {9, "Launch the new design", ""},
    {10, "Rewrite the product page", ""},
    {10, "Write the team page", ""},
    {10, "Take photos of the new office", ""},
    {10, "Move the blog posts", ""},
    {10, "Write the pricing page", ""},
    {11, "Compare hosting offers", ""},
    {11, "Move the site to the new host", ""},
    {11, "Set up HTTPS certificates", ""},
    {11, "Switch the DNS records", ""},
    {-1, "Book the team dinner", ""},
    {-1, "Renew the first-aid course", ""},
    {-1, "Submit the expense reports", ""},
};

// Each task waits for its predecessor (indexes into kTasks).
const std::pair<int, int> kLinks[] = {
    {3, 0},   {3, 2},   {4, 3},   {4, 1},   {7, 5},   {7, 6},   {11, 10}, {13, 11}, {13, 12},
    {14, 3},  {20, 19}, {21, 19}, {22, 19}, {26, 25}, {27, 26}, {32, 31}, {31, 30}, {37, 34},
    {47, 45}, {47, 46}, {45, 44}, {44, 43}, {50, 19}, {55, 54}, {56, 55}, {47, 56},
};

// Drawn with next(4) and next(3) below, so each modulus must equal its array's size; a longer
// array leaves entries unused and a shorter one is read past its end.
const char* const kDoneComments[] = {"Done.", "Finished, see the shared folder.", "Checked with Mara.",
                                     "Done, earlier than planned."};
const char* const kHoldComments[] = {"Waiting for the landlord's answer.",
                                     "On hold until the budget is agreed.",
                                     "Paused: the supplier is out of stock."};

// Holds references to the data module and the scoped environment, so it must not outlive them.
class Builder {
  public:
    // The simulated clock starts 23 days before today at 08:30 (8 × 3600 + 1800 seconds).
    Builder(Tdm1& dm, const QDate& today, os::ScopedEnvironment& env)
        : m_dm(dm), m_today(today), m_env(env),
          m_moment(today.addDays(-23).startOfDay().addSecs(8 * 3600 + 1800)) {
        // Both sources return whatever m_comment holds when the record rules ask, so setting it
        // before a post decides that change's journal comment; the lambdas capture this.
        m_dm.setCommentSources([this] { return m_comment; }, [this] { return m_comment; });
    }
    // Clearing the sources keeps the data module from calling into a destroyed Builder.
    ~Builder() { m_dm.setCommentSources({}, {}); }

    void run() {
        addTeam();
        addProjects();
        addTasks();
        changeTasks();
        // Links are written straight through Dependencies, with no record post, so they get no
        // advance or stamp; a pair listed twice would be refused by the table's key and end the
        // whole run with an error.
        for (const auto& [task, predecessor] : kLinks)
            Dependencies::link(m_dm.EDBDatabase1, m_taskIds[task], m_taskIds[predecessor],
                               Dependencies::Side::Predecessor);
        // Leaves the signed-in administrator current after the run switched actors.
        m_dm.CurrentUserID = m_team.first();
    }

  private:
    // The same numbers on every machine: the engine is fixed by the standard, its raw output used.
    quint32 next(quint32 below) { return quint32(m_random()) % below; }

    // The next moment of the team's working hours: each change gets a time of its own, which its
    // journal row and any completion date take.
    void advance() {
        // Adds 45 to 194 minutes: next(150) = 30 moves 08:30 to 09:45.
        m_moment = m_moment.addSecs(60 * (45 + next(150)));
        // From 18:00 on it jumps to the next day between 08:00 and 08:59; weekends are not
        // skipped.
        if (m_moment.time().hour() >= 18)
            m_moment = m_moment.date().addDays(1).startOfDay().addSecs(8 * 3600 + 60 * next(60));
        // Writing into the scoped environment makes the module's own reads of the time return this
        // moment.
        m_env.environment().clock = m_moment;
    }
    // The journal rows the last change wrote carry its moment, not the machine's time.
    void stamp() {
        const QString at = engine::timestampToSql(m_moment);
        // Only rows above the mark stored for each table are updated; on the first call there is
        // no mark, value() gives 0, and every row present takes the moment.
        for (const char* table : {"Activity", "ProjectActivity"})
            m_dm.EDBDatabase1.exec(
                QStringLiteral("UPDATE %1 SET ChangeDate = ? WHERE rowid > ?").arg(QLatin1String(table)),
                {at, m_stamped.value(QLatin1String(table))});
        // Keeps the highest rowid now present, 0 for an empty table, as the mark for the next
        // call.
        for (const char* table : {"Activity", "ProjectActivity"})
            m_stamped[QLatin1String(table)] =
                m_dm.EDBDatabase1
                    .scalar(
                        QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM %1").arg(QLatin1String(table)))
                    .toLongLong();
    }
    // member is an index into m_team, not a user id.
    void as(int member) { m_dm.CurrentUserID = m_team[member]; }

    void addTeam() {
        // The signed-in user is put first and counted as a planner, so index 0 is always the
        // administrator.
        m_team << m_dm.CurrentUserID;
        m_planner << true;
        const QString login = records::currentLogin();
        for (const DemoUser& u : kUsers) {
            // A login that shares a demo name is that member already.
            if (login == QLatin1String(u.login))
                continue;
            engine::TableDataset& users = m_dm.EUsers;
            users.insert();
            auto set = [&](const char* field, const QVariant& v) {
                users.fieldByName(QLatin1String(field)).setValue(v);
            };
            set("Username", QLatin1String(u.login));
            set("FirstName", QLatin1String(u.first));
            set("LastName", QLatin1String(u.last));
            set("DisplayName", QStringLiteral("%1 %2").arg(QLatin1String(u.first), QLatin1String(u.last)));
            set("EMail", QStringLiteral("%1@harbour-street.example").arg(QLatin1String(u.login)));
            set("Administrator", 0);
            set("ProjectAdmin", u.projectAdmin ? 1 : 0);
            set("Enabled", u.enabled ? 1 : 0);
            // Stored with the administrator's id as the actor; the inserted row's ID is read back
            // afterwards.
            UserRules::storeUser(users, m_team.first());
            m_team << users.fieldByName(QStringLiteral("ID")).asInteger();
            m_planner << u.projectAdmin;
        }
        // Without one of the demo names the team is still six strong.
        while (m_team.size() < 6) {
            // Repeats member 1 so that indexes up to 5 stay valid: with one demo name skipped
            // there are five members, and the sixth is member 1 again.
            m_team << m_team[1];
            m_planner << m_planner[1];
        }
    }

    void addProjects() {
        engine::TableDataset& projects = m_dm.EProjects;
        for (const DemoProject& p : kProjects) {
            advance();
            // The owner when allowed to maintain projects, else the administrator.
            as(m_planner[p.owner] ? p.owner : 0);
            // Only top-level projects get a journal comment.
            m_comment = p.parent < 0 ? QStringLiteral("Kick-off") : QString();
            projects.insert();
            auto set = [&](const char* field, const QVariant& v) {
                projects.fieldByName(QLatin1String(field)).setValue(v);
            };
            set("Title", QLatin1String(p.title));
            set("Parent", p.parent < 0 ? qint64(-1) : m_projectIds[p.parent]);
            set("AssignedTo", m_team[p.owner]);
            set("StartDate", m_today.addDays(p.startDays));
            set("DueDate", m_today.addDays(p.dueDays));
            projects.post();
            // The id is read after post, so m_projectIds holds only stored projects, in kProjects
            // order.
            m_projectIds << projects.fieldByName(QStringLiteral("ID")).asInteger();
            stamp();
        }
    }

    void addTasks() {
        engine::TableDataset& tasks = m_dm.ETasks;
        // Repeats weight the draw: of twelve outcomes, 5 comes three times, 3 twice and every
        // other value once.
        static const int priorities[] = {1, 2, 3, 3, 4, 5, 5, 5, 6, 7, 8, 9};
        // Tasks are created without a journal comment.
        m_comment.clear();
        for (const DemoTask& t : kTasks) {
            advance();
            as(int(next(3))); // someone of the first three asks for it
            tasks.insert();
            auto set = [&](const char* field, const QVariant& v) {
                tasks.fieldByName(QLatin1String(field)).setValue(v);
            };
            set("Title", QLatin1String(t.title));
            set("Description", QString::fromUtf8(t.description));
            set("Project", t.project < 0 ? qint64(-1) : m_projectIds[t.project]);
            set("AssignedTo", m_team[int(next(6))]);
            set("Priority", priorities[next(12)]);
            // Due dates around the day: some past, some today, most ahead, a quarter without.
            if (next(4) != 0) {
                // next(45) gives 0 to 44, so due dates run from 10 days back to 34 days ahead.
                const int due = int(next(45)) - 10;
                set("Due", m_today.addDays(due));
                // One in three dated tasks also gets an estimated completion 0 to 3 days before
                // its due date.
                if (next(3) == 0)
                    set("EstComplDate", m_today.addDays(due - int(next(4))));
            }
            tasks.post();
            m_taskIds << tasks.fieldByName(QStringLiteral("ID")).asInteger();
            stamp();
        }
    }

    // Edits the task as its assignee would: completes it, holds it, starts it, or moves its date.
    void changeTasks() {
        engine::TableDataset& tasks = m_dm.ETasks;
        for (int i = 0; i < int(std::size(kTasks)); ++i) {
            // roll 0–5 completes (6 in 20), 6–7 holds, 8–9 starts, 10 moves the date, 11–19 leaves
            // the task alone; the roll is drawn for skipped tasks too, so later draws don't depend
            // on which tasks changed.
            const quint32 roll = next(20);
            if (roll >= 11)
                continue;
            advance();
            tasks.locate(QStringLiteral("ID"), m_taskIds[i]);
            const qint64 assignee = tasks.fieldByName(QStringLiteral("AssignedTo")).asInteger();
            // The actor is the stored assignee's user id, not a team index.
            m_dm.CurrentUserID = assignee;
            // Cleared so that a start, which sets no comment, does not carry the previous task's
            // comment.
            m_comment.clear();
            tasks.edit();
            auto set = [&](const char* field, const QVariant& v) {
                tasks.fieldByName(QLatin1String(field)).setValue(v);
            };
            if (roll < 6) {
                set("Status", 2);
                m_comment = QLatin1String(kDoneComments[next(4)]);
            } else if (roll < 8) {
                set("Status", 3);
                m_comment = QLatin1String(kHoldComments[next(3)]);
            } else if (roll < 10) {
                set("Working", 1);
            } else {
                set("Due", m_today.addDays(int(next(20)) + 3));
                set("Priority", 2);
                m_comment = QStringLiteral("Moved: the supplier needs another week.");
            }
            tasks.post();
            stamp();
        }
        // Runs after the edits, so it sees the statuses they left.
        reviewOpenTasks();
        // One task was entered twice and removed again.
        advance();
        as(1);
        m_comment = QStringLiteral("Entered twice");
        // The last entry of kTasks, at whatever position its id was stored.
        tasks.locate(QStringLiteral("ID"), m_taskIds[int(std::size(kTasks)) - 1]);
        tasks.edit();
        tasks.fieldByName(QStringLiteral("Status")).setValue(0);
        tasks.post();
        stamp();
    }

    // The project leads' weekly review: a few open tasks get another priority, with a reason.
    void reviewOpenTasks() {
        engine::TableDataset& tasks = m_dm.ETasks;
        // Tasks 0, 4, 8 and so on.
        for (int i = 0; i < int(std::size(kTasks)); i += 4) {
            tasks.locate(QStringLiteral("ID"), m_taskIds[i]);
            const engine::Field& status = tasks.fieldByName(QStringLiteral("Status"));
            // Only tasks whose stored status is 1 are reviewed; skipped tasks draw no numbers, so
            // later draws depend on the edits above.
            if (status.asInteger() != 1)
                continue;
            advance();
            // Team index 1 or 2.
            as(1 + int(next(2)));
            m_comment = QStringLiteral("Weekly review: needed before the next milestone.");
            tasks.edit();
            // A priority from 1 to 3.
            tasks.fieldByName(QStringLiteral("Priority")).setValue(1 + int(next(3)));
            tasks.post();
            stamp();
        }
    }

    Tdm1& m_dm;
    QDate m_today;
    os::ScopedEnvironment& m_env;
    QDateTime m_moment;
    // Fixed seed: changing it changes every draw and so the whole database.
    std::minstd_rand m_random{20261217};
    QString m_comment;
    QList<qint64> m_team, m_projectIds, m_taskIds;
    QList<bool> m_planner; // may maintain projects
    // Per journal table, the highest rowid already given a moment by stamp.
    QHash<QString, qint64> m_stamped;
};

} // namespace

QDate defaultDay() {
    return os::today();
}

int MakeDemoDatabase(const QString& folder, const QDate& today, QTextStream& err) {
    // Absolute, so the messages and the environment's program folder don't depend on the working
    // directory.
    const QString program = QFileInfo(folder).absoluteFilePath();
    const QString database = records::databasePath(QDir(program).filePath(QStringLiteral("Data")));
    // exists() follows links, so a link to nowhere reads as missing; isSymLink() also refuses it.
    if (QFileInfo::exists(database) || QFileInfo(database).isSymLink()) {
        err << QStringLiteral("There is a Vorrel database %1 already; the demo is only made in a new folder.")
                   .arg(QDir::toNativeSeparators(database))
            << Qt::endl;
        return 1;
    }
    if (!QDir().mkpath(program)) {
        err << QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(program))
            << Qt::endl;
        return 1;
    }
    // A copy of the current environment with the new program folder and a clock at 09:00 of today,
    // current for the module until the function returns.
    os::Environment environment = os::environment();
    environment.programFolder = program;
    environment.clock = today.startOfDay().addSecs(9 * 3600);
    os::ScopedEnvironment scope(environment);
    AppContext app;
    Tdm1& dm = app.data();
    // Module messages go to err during the run.
    const QMetaObject::Connection shown =
        QObject::connect(&dm.events(), &DataEvents::message,
                         [&err](const QString& text, MessageKind) { err << text << Qt::endl; });
    // Disconnects on every return, including the early ones.
    const auto done = qScopeGuard([&] { QObject::disconnect(shown); });
    if (!dm.DataModuleCreate())
        return 1;
    // A value means the login was refused, with the reason in it.
    if (const std::optional<QString> refusal = app.signIn(records::currentLogin())) {
        err << *refusal << Qt::endl;
        return 1;
    }
    try {
        // The temporary Builder is destroyed at the end of this statement, or during unwinding, so
        // its comment sources are cleared before app and scope go.
        Builder(dm, today, scope).run();
    } catch (const engine::EngineError& e) {
        err << dm.describe(e) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace demo
