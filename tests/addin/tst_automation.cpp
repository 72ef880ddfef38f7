// The automation layer on its own: the registry stand-in's store, collections counted from 1, and
// event delivery while sinks come and go.
#include "automation/OleServer.h"
#include "automation/OutlookModel.h"
#include "automation/Registry.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace automation;
using namespace automation::outlook;

// Tests of the automation layer run without a mail client: a Registry persisted under a temporary
// directory, late-bound member and Item access on the Outlook object model, and event delivery to
// connected sinks.
class TestAutomation : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls registryKeepsNamesAndValues once for each row this function adds, and QFETCH
    // reads that row's columns.
    void registryKeepsNamesAndValues_data();
    void registryKeepsNamesAndValues();
    void registryKeysIgnoreCase();
    void collectionsCountFromOne();
    void sinksLeavingDuringAnEvent();
};

void TestAutomation::registryKeepsNamesAndValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // An empty name addresses the key's default value, so the round trip must also work with no
    // value name at all.
    QTest::newRow("default value") << "CLSID\\{1}"
                                   << ""
                                   << "Marrowin Object";
    QTest::newRow("slash in a key") << "Files\\a/b"
                                    << "Path"
                                    << "/usr/lib/x.so";
    // The key's segments are "." and "..", and the row asserts that such segments read back, list
    // and delete as plain key names.
    QTest::newRow("key that looks hidden") << ".values\\..\\."
                                           << "x"
                                           << "y";
    QTest::newRow("percent and blanks") << "100% sure \\ spaced key"
                                        << "a name"
                                        << "50% off";
    QTest::newRow("tabs and line ends in a value") << "Text"
                                                   << "multi"
                                                   << "one\ttwo\r\nthree\n";
    QTest::newRow("beyond ASCII") << QStringLiteral("K\u00f6ln") << QStringLiteral("\u00e9")
                                  << QStringLiteral("\u2013");
}

void TestAutomation::registryKeepsNamesAndValues() {
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QTemporaryDir dir;
    {
        Registry r(dir.path());
        QVERIFY(r.setString(Hive::CurrentUser, key, name, value));
        // 4294967295 is the largest 32-bit unsigned number, so a DWORD that lost its top bit or
        // was read back as signed would fail the later comparison.
        QVERIFY(r.setDword(Hive::CurrentUser, key, QStringLiteral("n"), 4294967295u));
    }
    Registry again(dir.path()); // what a later process reads
    QCOMPARE(again.stringValue(Hive::CurrentUser, key, name), value);
    QCOMPARE(again.value(Hive::CurrentUser, key, QStringLiteral("n"))->number, 4294967295u);
    QVERIFY(again.valueNames(Hive::CurrentUser, key).contains(name));
    // The same path under another hive stays absent, because hives do not share keys.
    QVERIFY(!again.keyExists(Hive::LocalMachine, key));
    QVERIFY(again.deleteKey(Hive::CurrentUser, key));
    QVERIFY(!again.keyExists(Hive::CurrentUser, key));
    QVERIFY(again.deleteKey(Hive::CurrentUser, key)); // missing: not an error
}

void TestAutomation::registryKeysIgnoreCase() {
    QTemporaryDir dir;
    Registry r(dir.path());
    QVERIFY(r.setString(Hive::LocalMachine, QStringLiteral("Software\\Vendor"), QStringLiteral("Name"),
                        QStringLiteral("a")));
    // The key path and value name differ from the first write only in case, so this write lands on
    // the existing entry. The key keeps the spelling written first, "Vendor", while the value name
    // takes the latest one, "NAME", and now holds "b".
    QVERIFY(r.setString(Hive::LocalMachine, QStringLiteral("SOFTWARE\\vendor"), QStringLiteral("NAME"),
                        QStringLiteral("b")));
    QCOMPARE(r.subKeys(Hive::LocalMachine, QStringLiteral("software")),
             QStringList{QStringLiteral("Vendor")});
    QCOMPARE(r.valueNames(Hive::LocalMachine, QStringLiteral("Software\\Vendor")),
             QStringList{QStringLiteral("NAME")});
    QCOMPARE(r.stringValue(Hive::LocalMachine, QStringLiteral("software\\VENDOR"), QStringLiteral("name")),
             QStringLiteral("b"));
    // An empty path is refused with false.
    QVERIFY(!r.deleteKey(Hive::LocalMachine, QString())); // never a whole hive
}

// Item counts from 1. With two explorers, 1 and 2 return them in the order they were opened. 0, 3
// (Count plus one) and -1 each throw DISP_E_BADINDEX.
void TestAutomation::collectionsCountFromOne() {
    auto app = std::make_shared<Application>();
    const auto first = app->openExplorer(true);
    const auto second = app->openExplorer(true);
    const Variant explorers = member(Variant(app), QStringLiteral("Explorers"));
    QCOMPARE(member(explorers, QStringLiteral("Count")).toInt(), 2);
    QCOMPARE(invoke(explorers, QStringLiteral("Item"), {1}).toObject(), ObjectPtr(first));
    QCOMPARE(invoke(explorers, QStringLiteral("Item"), {2}).toObject(), ObjectPtr(second));
    for (int bad : {0, 3, -1}) {
        try {
            invoke(explorers, QStringLiteral("Item"), {bad});
            QFAIL("an index outside 1 to Count was accepted");
        } catch (const AutomationError& e) {
            QCOMPARE(e.code(), DISP_E_BADINDEX);
        }
    }
    // An unknown member name and a call on an empty Variant both throw AutomationError.
    QVERIFY_THROWS_EXCEPTION(AutomationError, member(explorers, QStringLiteral("NoSuchMember")));
    QVERIFY_THROWS_EXCEPTION(AutomationError, member(Variant(), QStringLiteral("Count")));
}

namespace {
// Sink records each event's dispatch id in seen before it calls onEvent. A handler can therefore
// change the set of sinks while delivery is under way, and the test still sees what arrived.
struct Sink : OleServer {
    Sink() : OleServer({{}, IID_Explorer, DIID_ExplorerEvents}) {}
    std::function<void(int)> onEvent;
    QList<int> seen;

  protected:
    void invokeEvent(int dispId, Params&) override {
        seen << dispId;
        if (onEvent)
            onEvent(dispId);
    }
};
} // namespace

// Three sinks are connected to one explorer. While Close is delivered, a unsubscribes itself and
// destroys c. The test requires delivery to reach b after that. It also shows that connected sinks
// keep the explorer alive: the weak_ptr expires only once b, the last connected sink, is gone.
void TestAutomation::sinksLeavingDuringAnEvent() {
    auto app = std::make_shared<Application>();
    std::weak_ptr<Explorer> watch;
    auto a = std::make_unique<Sink>(), b = std::make_unique<Sink>(), c = std::make_unique<Sink>();
    {
        // e goes out of scope at the end of the block, which leaves watch as the test's only link
        // to the explorer.
        const auto e = app->openExplorer(true);
        watch = e;
        for (Sink* s : {a.get(), b.get(), c.get()})
            s->connectTo(e);
        QCOMPARE(e->sinkCount(), 3);
    }
    // The first sink unsubscribes itself and frees the third one; the close empties the
    // application's list, so the sinks are the last holders of the explorer.
    a->onEvent = [&](int) {
        a->disconnect();
        c.reset();
    };
    watch.lock()->close();
    QCOMPARE(a->seen, QList<int>{DISPID_Close});
    QCOMPARE(b->seen, QList<int>{DISPID_Close});
    QVERIFY(!c);
    QVERIFY(!a->subscribed());
    QVERIFY(!watch.expired()); // b still holds it
    b.reset();
    QVERIFY(watch.expired());
}

QTEST_GUILESS_MAIN(TestAutomation)
#include "tst_automation.moc"
