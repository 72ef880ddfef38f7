// Fills <programFolder>/Data/Vorrel.db with a large data set for the benchmarks: users, statuses,
// a forest of projects, tasks, predecessor links and an Activity journal. The same seed always
// gives the same database.

#include "dm/dm.h"
#include "engine/Database.h"
#include "os/Os.h"
#include "records/Tables.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

// The standard engine is specified bit for bit; the standard distributions are not, so the
// mapping to ranges is done here to keep a seed's database the same on every library.
class Random {
  public:
    // The seed goes straight into the 64-bit Mersenne Twister, so two runs with the same --seed
    // draw the same sequence of raw values and, through the mappings below, the same rows.
    explicit Random(quint64 seed) : m_engine(seed) {}
    // Maps one raw 64-bit draw into [0, n) by multiplying it by n and keeping the high 64 bits of
    // the 128-bit product: for n = 4, a draw of three quarters of 2^64 gives 3. For n = 0 the
    // result is 0.
    quint64 below(quint64 n) {
        return static_cast<quint64>((static_cast<unsigned __int128>(m_engine()) * n) >> 64);
    }
    // Both ends are included: between(1, 4) takes below(4), which is 0 to 3, and adds 1, giving 1
    // to 4.
    qint64 between(qint64 lo, qint64 hi) { return lo + static_cast<qint64>(below(hi - lo + 1)); }
    // p is a percentage with four decimal places of resolution: percent(10) compares a draw in [0,
    // 1000000) with 100000, so it is true for one draw in ten.
    bool percent(double p) { return below(1000000) < static_cast<quint64>(p * 10000.0); }
    // The list must not be empty; the only caller that could pass an empty list, the project
    // parent choice, checks this first.
    template <typename List> const auto& pick(const List& list) { return list[below(list.size())]; }

  private:
    std::mt19937_64 m_engine;
};

// Defaults for the command line; parse() overwrites each field only when its option is given.
struct Options {
    QString programFolder;
    qint64 tasks = 100000;
    qint64 projects = 10000;
    qint64 links = 50000;
    qint64 journal = 300000;
    quint64 seed = 1;
};

// User IDs run from 1 to kUsers, and every random AssignedTo, RequestedBy and journal User is
// drawn from that range.
constexpr int kUsers = 50;
// Projects are counted at depth 1 for a root, so a chain holds at most this many projects, and
// depthCount is sized one larger to be indexed by depth directly.
constexpr int kMaxProjectDepth = 6;
const QString kBenchLogin = QStringLiteral("bench");

// One prepared INSERT reused for every row: preparing per row would dominate the run.
class Inserter {
  public:
    // The statement is prepared once here; a failure to prepare throws with the driver's text and
    // the SQL, which main reports as "error: ...".
    Inserter(const QSqlDatabase& db, const QString& sql) : m_query(db), m_sql(sql) {
        if (!m_query.prepare(sql))
            throw std::runtime_error(qPrintable(m_query.lastError().text() + QStringLiteral(": ") + sql));
    }
    // Values are bound by position in the order given, so each call must list them in the column
    // order of the INSERT; any failed exec throws and ends the whole load.
    void row(std::initializer_list<QVariant> values) {
        int i = 0;
        for (const QVariant& v : values)
            m_query.bindValue(i++, v);
        if (!m_query.exec())
            throw std::runtime_error(qPrintable(m_query.lastError().text() + QStringLiteral(": ") + m_sql));
    }

  private:
    QSqlQuery m_query;
    QString m_sql;
};

// Gives a NULL for an absent optional column; the value argument is still computed and draws from
// the generator even when the column ends up NULL.
QVariant orNull(bool present, const QVariant& v) {
    return present ? v : QVariant();
}

const QStringList kFirstNames = {
    "Anna",  "Björn", "Chloé",  "David", "Elif",  "François", "Greta",   "Hiroshi", "Inès",  "Jürgen",
    "Karin", "Luis",  "Maëlle", "Nikos", "Olga",  "Pål",      "Quentin", "Rosa",    "Søren", "Tomás",
    "Uma",   "Vera",  "Wiktor", "Xenia", "Yusuf", "Zoë",      "Marta",   "Oskar",   "Léa",   "Ian"};
const QStringList kLastNames = {"Andersen", "Becker",   "Castillo", "Dubois", "Eriksson", "Fischer",
                                "García",   "Hoffmann", "Ibáñez",   "Jensen", "Kowalski", "Lefèvre",
                                "Müller",   "Nowak",    "Olsen",    "Peña",   "Quinn",    "Rossi",
                                "Schäfer",  "Tanaka",   "Úlfsson",  "Varga",  "Weiß",     "Yilmaz"};

const QStringList kVerbs = {
    "Update",   "Fix",        "Review",    "Write",     "Prepare", "Check",     "Install",    "Migrate",
    "Refactor", "Test",       "Document",  "Clean up",  "Order",   "Schedule",  "Call about", "Draft",
    "Plan",     "Replace",    "Configure", "Translate", "Archive", "Benchmark", "Print",      "Approve",
    "Réviser",  "Überprüfen", "Añadir",    "Vérifier",  "Prüfen",  "Organiser", "Corriger",   "Actualizar"};
const QStringList kObjects = {"the login page",
                              "API docs",
                              "invoice template",
                              "café menu",
                              "résumé template",
                              "backup script",
                              "server certificates",
                              "Q3 budget",
                              "naïve Bayes filter",
                              "Zoë's onboarding checklist",
                              "Müller contract",
                              "Ångström unit tests",
                              "SQL indexes",
                              "print queue",
                              "crème brûlée recipe card",
                              "customer survey",
                              "release notes",
                              "firewall rules",
                              "meeting room booking",
                              "Straße address fields",
                              "piñata order",
                              "façade drawings",
                              "logo colours",
                              "CI pipeline",
                              "HR handbook",
                              "the garage door",
                              "München office lease",
                              "test data",
                              "UI strings",
                              "São Paulo shipment",
                              "year-end report",
                              "VPN access for Søren",
                              "laptop inventory",
                              "price list",
                              "the Élan supplier agreement",
                              "kitchen rota",
                              "wiki page",
                              "disk quotas",
                              "travel expenses",
                              "PDF export"};
// The empty entries make four of the eighteen picks add no qualifier; "%1" and "%2" are
// placeholders that taskTitle fills with a number.
const QStringList kQualifiers = {"",
                                 "",
                                 "",
                                 "",
                                 " for v2.1",
                                 " before Friday",
                                 " (urgent)",
                                 " – second pass",
                                 " again",
                                 " for the Oslo team",
                                 " after the audit",
                                 " with Jürgen",
                                 " per ticket #%1",
                                 " in staging",
                                 " on all machines",
                                 " for Q%2",
                                 " – see notes",
                                 " (blocked?)"};
const QStringList kProjectAreas = {"Website",    "Warehouse",       "Payroll",      "Café",
                                   "Office",     "Mobile App",      "Data Centre",  "Marketing",
                                   "Recruiting", "Customer Portal", "Réseau",       "Büro",
                                   "Logística",  "Intranet",        "Support Desk", "Fleet"};
const QStringList kProjectThings = {"Relaunch", "Migration", "Renovation", "Audit",        "Rollout",
                                    "Upgrade",  "Campaign",  "Clean-up",   "Redesign",     "Consolidation",
                                    "Training", "Move",      "Évaluation", "Überarbeitung"};
const QStringList kProjectPhases = {"",      "",    " Phase 2",   " 2024",     " – Pilot",
                                    " (EU)", " Q4", " – Testing", " – Design", " Rollback Plan"};
const QStringList kSentences = {"Customer reported this twice last week.",
                                "See the attached notes from the meeting on Tuesday.",
                                "Needs sign-off from the department head before we start.",
                                "Coordinate with the café staff; they close at 18:00.",
                                "The old version is still used by the Zürich office.",
                                "Estimate assumes the supplier delivers on time.",
                                "Make sure the résumé template keeps the company colours.",
                                "Low risk, but touches every workstation.",
                                "Check with Jürgen whether the licence covers this.",
                                "Rollback: restore last night's backup."};
const QStringList kComments = {"",
                               "",
                               "",
                               "",
                               "",
                               "",
                               "per phone call",
                               "reassigned during stand-up",
                               "bulk update",
                               "fixed typo",
                               "client asked for this",
                               "après réunion"};
const QStringList kStatusNames = {"Deleted", "Incomplete", "Complete", "On Hold"};

// Every title starts with a verb, a space and an object, so it always contains at least one space.
QString taskTitle(Random& rnd) {
    QString title = rnd.pick(kVerbs) + QLatin1Char(' ') + rnd.pick(kObjects);
    QString qualifier = rnd.pick(kQualifiers);
    // "%1" is filled with a number from 100 to 9999 and "%2" with a quarter from 1 to 4;
    // qualifiers without a placeholder are used as they are and draw nothing.
    if (qualifier.contains(QLatin1String("%1")))
        qualifier = qualifier.arg(rnd.between(100, 9999));
    else if (qualifier.contains(QLatin1String("%2")))
        qualifier = qualifier.arg(rnd.between(1, 4));
    title += qualifier;
    // One draw in 0 to 99 picks the casing: 0 to 14 all lower case, 15 to 19 only the first word
    // upper case, 20 to 29 every word capitalised, and the other 70 leave the title unchanged.
    const quint64 style = rnd.below(100);
    if (style < 15) {
        title = title.toLower();
    } else if (style < 20) {
        // The first space always exists (see above), so left() takes the verb's first word and
        // mid() keeps the rest with its leading space.
        const qsizetype space = title.indexOf(QLatin1Char(' '));
        title = title.left(space).toUpper() + title.mid(space);
    } else if (style < 30) {
        QStringList words = title.split(QLatin1Char(' '));
        for (QString& w : words)
            if (!w.isEmpty())
                w[0] = w[0].toUpper();
        title = words.join(QLatin1Char(' '));
    }
    // Titles are cut to 80 characters, project titles below to 50.
    return title.left(80);
}

QString projectTitle(Random& rnd) {
    return (rnd.pick(kProjectAreas) + QLatin1Char(' ') + rnd.pick(kProjectThings) + rnd.pick(kProjectPhases))
        .left(50);
}

// One to four sentences, picked with repeats allowed and joined by single spaces.
QString description(Random& rnd) {
    QStringList parts;
    const qint64 n = rnd.between(1, 4);
    for (qint64 i = 0; i < n; ++i)
        parts << rnd.pick(kSentences);
    return parts.join(QLatin1Char(' '));
}

// Dates are stored as the engine stores them; formatting each one anew would dominate the run.
class DateTexts {
  public:
    // Builds 2920 consecutive days from 2019-01-01 once, so each random date is just a list
    // lookup.
    DateTexts() {
        const QDate base(2019, 1, 1);
        for (int d = 0; d < kDays; ++d)
            m_texts << base.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
    }
    const QString& random(Random& rnd) const { return m_texts[rnd.below(kDays)]; }

  private:
    static constexpr int kDays = 8 * 365;
    QStringList m_texts;
};

// Returns false for a wrong argument count or a bad number, and main then exits with 2; --help is
// handled inside process().
bool parse(QCoreApplication& app, Options& o) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Creates <programFolder>/Data/Vorrel.db filled with a reproducible benchmark data set."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("programFolder"),
                            QStringLiteral("Folder whose Data folder gets the database."));
    const QCommandLineOption tasks(QStringLiteral("tasks"), QStringLiteral("Number of tasks (100000)."),
                                   QStringLiteral("N"));
    const QCommandLineOption projects(QStringLiteral("projects"),
                                      QStringLiteral("Number of projects (10000)."), QStringLiteral("P"));
    const QCommandLineOption links(QStringLiteral("links"), QStringLiteral("Predecessor links (50000)."),
                                   QStringLiteral("L"));
    const QCommandLineOption journal(QStringLiteral("journal"), QStringLiteral("Activity rows (300000)."),
                                     QStringLiteral("J"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed (1)."),
                                  QStringLiteral("S"));
    p.addOptions({tasks, projects, links, journal, seed});
    p.process(app);
    if (p.positionalArguments().size() != 1) {
        std::fprintf(stderr, "%s", qPrintable(p.helpText()));
        return false;
    }
    o.programFolder = QDir(p.positionalArguments().first()).absolutePath();
    // An option that is not given keeps its default; a given one must parse as a whole number that
    // is not negative.
    auto number = [&](const QCommandLineOption& opt, qint64& out) {
        if (!p.isSet(opt))
            return true;
        bool ok = false;
        const qint64 v = p.value(opt).toLongLong(&ok);
        if (!ok || v < 0) {
            std::fprintf(stderr, "--%s needs a whole number >= 0\n", qPrintable(opt.names().first()));
            return false;
        }
        out = v;
        return true;
    };
    // The seed goes through a signed number so that it can share the same check, then is stored
    // unsigned again.
    qint64 s = static_cast<qint64>(o.seed);
    if (!number(tasks, o.tasks) || !number(projects, o.projects) || !number(links, o.links) ||
        !number(journal, o.journal) || !number(seed, s))
        return false;
    o.seed = static_cast<quint64>(s);
    // With fewer than two tasks no link between two different tasks exists, so any requested links
    // are dropped.
    if (o.tasks < 2 && o.links > 0) {
        o.links = 0;
    }
    // Each ordered pair of different tasks can be linked once: 3 tasks allow 3 × 2 = 6 links.
    // Without this cap the link loop in main could never collect enough distinct pairs and would
    // not end.
    const qint64 maxLinks = o.tasks * (o.tasks - 1);
    if (o.links > maxLinks)
        o.links = maxLinks;
    return true;
}

double seconds(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

} // namespace

// Exit codes: 2 for bad arguments, 1 for any failure while building the database, 0 when it is
// done.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app, o))
        return 2;

    QElapsedTimer total;
    total.start();
    const QString dataFolder = o.programFolder + QStringLiteral("/Data");
    // The environment holds for the whole run, so the data module and the generator's own
    // connection see the bench login and this program folder.
    const os::ScopedEnvironment environment({.login = kBenchLogin, .programFolder = o.programFolder});

    // A fresh file: emptying an old one would leave it at its old size.
    for (const QString& name :
         {records::databaseFileName(), records::databaseFileName() + QStringLiteral("-journal")})
        QFile::remove(QDir(dataFolder).filePath(name));
    // Runs after the removals, so the folder is created when missing and the database starts from
    // no file.
    if (!engine::Database::makeDataFolder(dataFolder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dataFolder));
        return 1;
    }

    QElapsedTimer phase;
    phase.start();
    {
        // The data module lives only in this block and creates the empty database with its tables;
        // it is gone before the generator opens its own connection below.
        Tdm1 dm;
        bool failed = false;
        // Every message is printed; only one of kind Error marks the creation as failed.
        QObject::connect(&dm.events(), &DataEvents::message,
                         [&failed](const QString& text, MessageKind kind) {
                             std::fprintf(stderr, "%s: %s\n", kind == MessageKind::Error ? "error" : "note",
                                          qPrintable(text));
                             failed = failed || kind == MessageKind::Error;
                         });
        dm.CreateLocalDatabase();
        // A run counts as failed even without an error message when the database file did not
        // appear.
        if (failed || !QFileInfo::exists(records::databasePath(dataFolder))) {
            std::fprintf(stderr, "creating the database failed\n");
            return 1;
        }
    }
    std::printf("created %s in %.2f s\n", qPrintable(records::databasePath(dataFolder)), seconds(phase));

    Random rnd(o.seed);
    const DateTexts dates;
    // Counted while generating, indexed by status code 0 to 3, and printed next to the table
    // counts at the end.
    std::array<qint64, 4> statusCount{};
    std::array<qint64, kMaxProjectDepth + 1> depthCount{};
    qint64 roots = 0;

    engine::Database db(records::catalog(), QStringLiteral("bench-generate"));
    try {
        db.open(dataFolder);
        // Only this bulk load: a large cache keeps index pages in memory, and the file is thrown
        // away on a crash anyway, so waiting for the disk buys nothing.
        db.exec(QStringLiteral("PRAGMA cache_size=-262144"));
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        // Every row below goes into this one transaction; it is committed only after the last
        // phase, and an exception leaves the block before the commit.
        engine::Database::Transaction tx(db);
        // The handle must be gone before the session closes, or Qt keeps the connection alive.
        std::optional<QSqlDatabase> handle = db.connection();
        const QSqlDatabase& c = *handle;

        phase.restart();
        {
            Inserter users(
                c, QStringLiteral("INSERT INTO Users (ID, Username, LastName, FirstName, DisplayName, "
                                  "Administrator, Enabled, ProjectAdmin, EMail) VALUES (?,?,?,?,?,?,?,?,?)"));
            QSet<QString> taken;
            // ID 1 is always the bench login with every right, so the benchmarks can sign in as
            // it.
            for (int id = 1; id <= kUsers; ++id) {
                if (id == 1) {
                    users.row({id, kBenchLogin, QStringLiteral("Runner"), QStringLiteral("Bench"),
                               QStringLiteral("Bench Runner"), 1, 1, 1, QStringLiteral("bench@example.org")});
                    taken << kBenchLogin;
                    continue;
                }
                const QString first = rnd.pick(kFirstNames);
                const QString last = rnd.pick(kLastNames);
                // Logins are the first letter of the first name and the last name in lower case; a
                // login already taken gets a number from 2 up, for example a second "abecker"
                // becomes "abecker2".
                QString login = (first.left(1) + last).toLower();
                for (int n = 2; taken.contains(login); ++n)
                    login = (first.left(1) + last).toLower() + QString::number(n);
                taken << login;
                // Administrator for IDs up to 3, project administrator up to 8, and disabled when
                // the ID is a multiple of 17, which for 50 users means IDs 17 and 34.
                users.row({id, login, last, first, first + QLatin1Char(' ') + last, id <= 3 ? 1 : 0,
                           id % 17 == 0 ? 0 : 1, id <= 8 ? 1 : 0, login + QStringLiteral("@example.org")});
            }
            Inserter statuses(
                c, QStringLiteral("INSERT INTO StatusDescs (StatusCode, Description) VALUES (?,?)"));
            // Status codes 0 to 3 take their descriptions from kStatusNames by position, the same
            // codes the projects and tasks use.
            for (int code = 0; code < 4; ++code)
                statuses.row({code, kStatusNames[code]});
        }

        // A random forest: a project hangs under an earlier project that still has room below it,
        // so no chain is deeper than kMaxProjectDepth.
        {
            Inserter projects(
                c, QStringLiteral("INSERT INTO Projects (ID, Title, StartDate, DueDate, DateComplete, "
                                  "Status, AssignedTo, Parent) VALUES (?,?,?,?,?,?,?,?)"));
            // Indexed by project ID, so index 0 is unused; depth[parent] is always already set
            // because a parent is an earlier ID.
            QList<int> depth(o.projects + 1, 0);
            QList<qint64> canParent;
            for (qint64 id = 1; id <= o.projects; ++id) {
                qint64 parent = -1;
                // The first project is always a root; after that one in ten becomes a root, and
                // the rest pick a parent at random from those still shallower than the limit.
                if (!canParent.isEmpty() && !rnd.percent(10))
                    parent = rnd.pick(canParent);
                depth[id] = parent == -1 ? 1 : depth[parent] + 1;
                // A project at the maximum depth is never offered as a parent, which keeps every
                // child at most kMaxProjectDepth deep.
                if (depth[id] < kMaxProjectDepth)
                    canParent << id;
                ++depthCount[depth[id]];
                roots += parent == -1;
                // Status 1 for 80 percent; of the rest 60 percent get 2 and 40 percent 3, so about
                // 12 and 8 percent overall. Only status 2 gets a completion date.
                const int status = rnd.percent(80) ? 1 : (rnd.percent(60) ? 2 : 3);
                projects.row({id, projectTitle(rnd), orNull(rnd.percent(70), dates.random(rnd)),
                              orNull(rnd.percent(60), dates.random(rnd)),
                              orNull(status == 2, dates.random(rnd)), status,
                              rnd.percent(10) ? -1 : rnd.between(1, kUsers), parent});
            }
        }
        std::printf("users, statuses, projects: %.2f s\n", seconds(phase));

        phase.restart();
        {
            Inserter tasks(
                c, QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Description, Project, "
                                  "AssignedTo, EstComplDate, Working, DateComplete, Due, RequestedBy) "
                                  "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
            for (qint64 id = 1; id <= o.tasks; ++id) {
                const quint64 r = rnd.below(100);
                // Task statuses: r below 5 gives 0, below 72 gives 1, below 92 gives 2 and the
                // rest 3, so 5, 67, 20 and 8 percent.
                const int status = r < 5 ? 0 : r < 72 ? 1 : r < 92 ? 2 : 3;
                ++statusCount[status];
                const QString title = taskTitle(rnd);
                const int priority = static_cast<int>(rnd.between(1, 10));
                const QVariant desc = orNull(rnd.percent(35), description(rnd));
                // -1 means no project: always when there are no projects, otherwise for 15 percent
                // of tasks; the percent draw is only made when projects exist.
                const qint64 project = (o.projects == 0 || rnd.percent(15)) ? -1 : rnd.between(1, o.projects);
                const qint64 assigned = rnd.percent(10) ? -1 : rnd.between(1, kUsers);
                const QVariant est = orNull(rnd.percent(50), dates.random(rnd));
                // Only tasks with status 1 can be in progress, and the 8 percent draw is made only
                // for them.
                const int working = status == 1 && rnd.percent(8) ? 1 : 0;
                // Completion dates go only to tasks with status 2, and 5 percent of those still
                // have none.
                const QVariant done = orNull(status == 2 && rnd.percent(95), dates.random(rnd));
                const QVariant due = orNull(rnd.percent(60), dates.random(rnd));
                const qint64 requested = rnd.percent(30) ? -1 : rnd.between(1, kUsers);
                tasks.row({id, title, status, priority, desc, project, assigned, est, working, done, due,
                           requested});
            }
        }
        std::printf("tasks: %.2f s\n", seconds(phase));

        phase.restart();
        {
            Inserter links(c,
                           QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (?,?)"));
            QSet<quint64> seen;
            seen.reserve(o.links);
            // Draws pairs until enough distinct ones are kept; self-links and repeats are skipped
            // without a row, which is why the count was capped in parse().
            while (seen.size() < o.links) {
                const qint64 task = rnd.between(1, o.tasks);
                const qint64 pred = rnd.between(1, o.tasks);
                // The pair is packed as task in the high 32 bits and predecessor in the low 32,
                // which stays distinct while IDs fit in 32 bits.
                if (task == pred || seen.contains((quint64(task) << 32) | quint64(pred)))
                    continue;
                seen.insert((quint64(task) << 32) | quint64(pred));
                links.row({task, pred});
            }
        }
        std::printf("predecessor links: %.2f s\n", seconds(phase));

        phase.restart();
        // With no tasks there is nothing for journal rows to refer to, so the phase writes none.
        if (o.tasks > 0) {
            Inserter journal(
                c, QStringLiteral("INSERT INTO Activity (ID, ChangeDate, User, ChangeType, Changes, Comment) "
                                  "VALUES (?,?,?,?,?,?)"));
            // Strictly rising times keep (ID, ChangeDate, User) unique.
            qint64 when = QDateTime(QDate(2019, 1, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
            // Indexed by task ID: a task's first journal row is its creation ("I"); every later
            // one is an edit ("E") with a random change text. Tasks never drawn get no journal
            // rows.
            QList<bool> created(o.tasks + 1, false);
            for (qint64 i = 0; i < o.journal; ++i) {
                // Each row is 1 s to 10 min later than the one before, so no two rows share a
                // time.
                when += rnd.between(1000, 600000);
                const qint64 task = rnd.between(1, o.tasks);
                const bool insert = !created[task];
                created[task] = true;
                QString changes;
                if (insert) {
                    changes = QStringLiteral("Task created");
                } else {
                    switch (rnd.below(4)) {
                    case 0:
                        changes = QStringLiteral("Status: %1 => %2")
                                      .arg(rnd.pick(kStatusNames), rnd.pick(kStatusNames));
                        break;
                    case 1:
                        changes = QStringLiteral("Priority: %1 => %2")
                                      .arg(rnd.between(1, 10))
                                      .arg(rnd.between(1, 10));
                        break;
                    case 2:
                        changes = QStringLiteral("Due: %1 => %2").arg(dates.random(rnd), dates.random(rnd));
                        break;
                    default:
                        changes = QStringLiteral("Title: %1").arg(taskTitle(rnd));
                        break;
                    }
                }
                // Six of the twelve comments are empty and are stored as NULL.
                const QString comment = rnd.pick(kComments);
                journal.row({task,
                             QDateTime::fromMSecsSinceEpoch(when, Qt::UTC)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                             rnd.between(1, kUsers), insert ? QStringLiteral("I") : QStringLiteral("E"),
                             changes, orNull(!comment.isEmpty(), comment)});
            }
        }
        std::printf("activity journal: %.2f s\n", seconds(phase));

        // Released before the commit, as the comment on handle requires.
        handle.reset();
        phase.restart();
        tx.commit();
        std::printf("commit: %.2f s\n", seconds(phase));

        // Counts are read back from the database after the commit, not taken from the options, so
        // they show what was actually stored.
        auto count = [&](const char* table) {
            return db.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toLongLong();
        };
        std::printf("\nmade (seed %llu):\n", static_cast<unsigned long long>(o.seed));
        std::printf("  users         %lld (login \"%s\": enabled, administrator, project administrator)\n",
                    count("Users"), qPrintable(kBenchLogin));
        std::printf("  statuses      %lld\n", count("StatusDescs"));
        std::printf("  projects      %lld: %lld roots; by depth", count("Projects"), roots);
        for (int d = 1; d <= kMaxProjectDepth; ++d)
            std::printf(" %d:%lld", d, depthCount[d]);
        std::printf("\n  tasks         %lld: Deleted %lld, Incomplete %lld, Complete %lld, On Hold %lld; "
                    "no project %lld\n",
                    count("Tasks"), statusCount[0], statusCount[1], statusCount[2], statusCount[3],
                    db.scalar(QStringLiteral("SELECT count(*) FROM Tasks WHERE Project = -1")).toLongLong());
        std::printf("  predecessors  %lld\n", count("Predecessors"));
        std::printf("  activity      %lld\n", count("Activity"));
        db.close();
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "database error %d: %s\n", e.code(), qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }

    // Read after the connection is closed, as the size of the file on disk.
    const qint64 bytes = QFileInfo(records::databasePath(dataFolder)).size();
    std::printf("\ndatabase %s: %.1f MB, total %.2f s\n", qPrintable(records::databasePath(dataFolder)),
                static_cast<double>(bytes) / (1024.0 * 1024.0), seconds(total));
    return 0;
}
