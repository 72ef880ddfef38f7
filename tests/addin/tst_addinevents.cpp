// The add-in connected to a scripted mail client: the windows it follows, the buttons it puts on
// them, the selection that enables them, closing, unknown events and disconnection.
#include "AddinFixture.h"
#include "ScriptedOutlook.h"

#include <QRegularExpression>
#include <QtTest>

using namespace automation;
using namespace automation::outlook;

// Each slot builds its own client and add-in, so no state carries from one test to the next.
class TestAddinEvents : public QObject {
    Q_OBJECT

  private slots:
    void connectsToWindowsOpenAlready();
    void newWindowsGetTheirButtons();
    void existingControlsAreReused();
    void everyControlGetsItsOwnTag();
    void selectionEnablesTheExplorerButton_data();
    void selectionEnablesTheExplorerButton();
    void selectionErrorIsLogged();
    void missingStandardBar();
    void closingFreesTheWindowObjects();
    void unknownEventsAreIgnored();
    void disconnectionStopsAllEvents();
    void connectionErrorIsAFailureResult();
    void noOptionsPageIsAnnounced();
};

namespace {
// The controls of a window's "Standard" bar as "caption/type/group", popups with their contents.
QStringList layout(const WindowObject& w) {
    // Empty when the window has no "Standard" bar.
    QStringList out;
    const auto bar = w.commandBars()->bar(QStringLiteral("Standard"));
    if (!bar)
        return out;
    for (const auto& c : bar->controls()->items()) {
        // beginGroup goes through QString::arg as an integer, so it prints as 1 or 0.
        out << QStringLiteral("%1/%2/%3").arg(c->caption()).arg(c->type()).arg(c->beginGroup());
        if (c->controls())
            for (const auto& inner : c->controls()->items())
                out << QStringLiteral("  %1/%2/%3")
                           .arg(inner->caption())
                           .arg(inner->type())
                           .arg(inner->beginGroup());
    }
    return out;
}
// The popup with type 10 and, inside it, the button with type 1 (msoControlButton, as "Reply/1/0"
// shows), each starting a group.
const QStringList kButtons{QStringLiteral("Vorrel/10/1"), QStringLiteral("  Send to Vorrel.../1/1")};
} // namespace

void TestAddinEvents::connectsToWindowsOpenAlready() {
    ScriptedOutlook outlook;
    // Opened silently before connect, so the add-in can only find them by walking the open
    // windows.
    const auto e1 = outlook.openExplorer(true);
    const auto e2 = outlook.openExplorer(true);
    const auto i1 = outlook.openInspector(makeMailItem(QStringLiteral("s"), QStringLiteral("b")), true);
    QCOMPARE(outlook.connect(), S_OK);

    QCOMPARE(outlook.explorerObjects(), 2);
    QCOMPARE(outlook.inspectorObjects(), 1);
    for (const auto& w :
         {std::static_pointer_cast<WindowObject>(e1), std::static_pointer_cast<WindowObject>(e2),
          std::static_pointer_cast<WindowObject>(i1)}) {
        QCOMPARE(layout(*w), kButtons);
        // One event connection per window; a second would mean the window was handled twice.
        QCOMPARE(w->sinkCount(), 1);
        QVERIFY(ScriptedOutlook::popup(*w)->temporary());
        QVERIFY(ScriptedOutlook::sendButton(*w)->temporary());
        QCOMPARE(ScriptedOutlook::sendButton(*w)->clickSinkCount(), 1);
    }
    QCOMPARE(outlook.app->sinkCount(), 1);
    QCOMPARE(outlook.app->explorers()->sinkCount(), 1);
    QCOMPARE(outlook.app->inspectors()->sinkCount(), 1);
    // Nothing is selected in either explorer yet.
    QVERIFY(!ScriptedOutlook::sendButton(*e1)->enabled());
    // Unlike an explorer's button, an inspector's is enabled without any selection.
    QVERIFY(ScriptedOutlook::sendButton(*i1)->enabled());

    Params none;
    // The other DTExtensibility2 callbacks take empty parameters and must return S_OK.
    QCOMPARE(outlook.addin()->OnAddInsUpdate(none), S_OK);
    QCOMPARE(outlook.addin()->OnStartupComplete(none), S_OK);
    QCOMPARE(outlook.addin()->OnBeginShutdown(none), S_OK);
}

void TestAddinEvents::newWindowsGetTheirButtons() {
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    // No window objects exist before any window opens.
    QCOMPARE(outlook.explorerObjects(), 0);
    const auto e = outlook.openExplorer();
    const auto i = outlook.openInspector(makeMailItem(QStringLiteral("s"), QStringLiteral("b")));
    QCOMPARE(outlook.explorerObjects(), 1);
    QCOMPARE(outlook.inspectorObjects(), 1);
    QCOMPARE(layout(*e), kButtons);
    QCOMPARE(layout(*i), kButtons);
    // Activating an explorer that has its buttons adds none.
    e->activate();
    QCOMPARE(layout(*e), kButtons);
}

void TestAddinEvents::existingControlsAreReused() {
    ScriptedOutlook outlook;
    const auto e = outlook.openExplorer(true);
    const auto bar = e->commandBars()->bar(QStringLiteral("Standard"));
    // The existing bar holds a foreign button and an earlier "Vorrel" popup whose inner caption is
    // in lower case.
    bar->controls()->add(msoControlButton, false)->setCaption(QStringLiteral("Reply"));
    const auto old = bar->controls()->add(msoControlPopup, true);
    old->setCaption(QStringLiteral("Vorrel"));
    old->controls()->add(msoControlButton, true)->setCaption(QStringLiteral("send to vorrel..."));
    QCOMPARE(outlook.connect(), S_OK);

    // One popup after "Reply", with the exact caption inside: the earlier controls are taken over,
    // not duplicated.
    QCOMPARE(layout(*e), (QStringList{QStringLiteral("Reply/1/0")} + kButtons));
    QCOMPARE(ScriptedOutlook::popup(*e), old);
    // The tag is rewritten to the add-in's form even on a reused popup.
    QVERIFY(old->tag().startsWith(QLatin1String("Vorrel_")));
    QCOMPARE(ScriptedOutlook::sendButton(*e)->clickSinkCount(), 1);
}

void TestAddinEvents::everyControlGetsItsOwnTag() {
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    QStringList tags;
    // Three explorers and one inspector give eight tags, two per window.
    for (int n = 0; n < 3; ++n) {
        const auto e = outlook.openExplorer();
        tags << ScriptedOutlook::popup(*e)->tag() << ScriptedOutlook::sendButton(*e)->tag();
    }
    const auto i = outlook.openInspector(makeMailItem({}, {}));
    tags << ScriptedOutlook::popup(*i)->tag() << ScriptedOutlook::sendButton(*i)->tag();
    // A tag is the caption, an underscore and a decimal number of one to ten digits.
    const QRegularExpression form(QStringLiteral("^(Vorrel|Send to Vorrel\\.\\.\\.)_(\\d{1,10})$"));
    for (const QString& t : tags) {
        const auto m = form.match(t);
        QVERIFY2(m.hasMatch(), qPrintable(t));
        // 2147483646 is one below the largest 32-bit signed integer.
        QVERIFY(m.captured(2).toLongLong() <= 2147483646);
    }
    // Equal sizes mean no two tags are the same.
    QCOMPARE(QSet<QString>(tags.begin(), tags.end()).size(), tags.size());
}

void TestAddinEvents::selectionEnablesTheExplorerButton_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("enabled");
    // Only "nothing" expects a disabled button; any number of mails enables it.
    QTest::newRow("nothing") << 0 << false;
    QTest::newRow("one mail") << 1 << true;
    QTest::newRow("three mails") << 3 << true;
}

void TestAddinEvents::selectionEnablesTheExplorerButton() {
    QFETCH(int, selected);
    QFETCH(bool, enabled);
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    const auto e = outlook.openExplorer();
    const auto other = outlook.openExplorer();
    // Start from the opposite state, so that the change is the selection's doing.
    e->select(enabled ? std::vector<Variant>{} : std::vector<Variant>{makeMailItem({}, {})});
    QCOMPARE(ScriptedOutlook::sendButton(*e)->enabled(), !enabled);
    std::vector<Variant> items;
    // With selected 3 the explorer selects mails "0", "1" and "2".
    for (int n = 0; n < selected; ++n)
        items.push_back(makeMailItem(QString::number(n), {}));
    e->select(items);
    QCOMPARE(ScriptedOutlook::sendButton(*e)->enabled(), enabled);
    // The popup stays enabled whatever is selected.
    QVERIFY(ScriptedOutlook::popup(*e)->enabled());
    // A selection changes only its own explorer's button.
    QVERIFY(!ScriptedOutlook::sendButton(*other)->enabled());
}

void TestAddinEvents::selectionErrorIsLogged() {
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    const auto e = outlook.openExplorer();
    e->select({makeMailItem({}, {})});
    QVERIFY(ScriptedOutlook::sendButton(*e)->enabled());
    // From now on reading the explorer's "Selection" fails with this text.
    e->refuse(QStringLiteral("Selection"), QStringLiteral("The selection cannot be read."));
    // Set before the select that logs the warning.
    QTest::ignoreMessage(QtWarningMsg, "VorrelMail: the \"Send to Vorrel...\" button of a folder window was "
                                       "not updated: The selection cannot be read.");
    e->select({});
    // The button stays as it was.
    QVERIFY(ScriptedOutlook::sendButton(*e)->enabled());
}

void TestAddinEvents::missingStandardBar() {
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    // Each window without the bar leaves a trace of why it has no buttons.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^VorrelMail: no \"Vorrel\" buttons on a folder window: .")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^VorrelMail: no \"Vorrel\" buttons on a message window: .")));
    // Added without silently, so the add-in handles them as newly opened windows.
    const auto e = std::make_shared<Explorer>(*outlook.app);
    // The explorer gets only an "Advanced" bar, and the inspector below gets no bars at all.
    e->setCommandBars(std::make_shared<CommandBars>(QStringList{QStringLiteral("Advanced")}));
    outlook.app->explorers()->add(e);
    const auto i = std::make_shared<Inspector>(*outlook.app, makeMailItem({}, {}));
    i->setCommandBars(std::make_shared<CommandBars>(QStringList{}));
    outlook.app->inspectors()->add(i);
    QCOMPARE(outlook.explorerObjects(), 1);
    QCOMPARE(outlook.inspectorObjects(), 1);
    // Nothing was put on a bar with another name either.
    QVERIFY(e->commandBars()->bar(QStringLiteral("Advanced"))->controls()->items().empty());

    // The bar appears later: the explorer tries again when activated, the inspector never does.
    e->setCommandBars(std::make_shared<CommandBars>());
    i->setCommandBars(std::make_shared<CommandBars>());
    e->activate();
    QCOMPARE(layout(*e), kButtons);
    // Raising the activate event on the inspector adds no buttons.
    i->raise(DISPID_ExplorerActivate);
    QCOMPARE(layout(*i), QStringList());
}

void TestAddinEvents::closingFreesTheWindowObjects() {
    // Built without a database; the box text below comes from this setup.
    AddinFixture f(QStringLiteral("alice"), false);
    ScriptedOutlook outlook;
    const auto e = outlook.openExplorer(true);
    const auto i = outlook.openInspector(makeMailItem(QStringLiteral("s"), QStringLiteral("b")), true);
    QCOMPARE(outlook.connect(), S_OK);
    const auto inspectorButton = ScriptedOutlook::sendButton(*i);
    const auto inspectorPopup = ScriptedOutlook::popup(*i);

    i->close();
    QCOMPARE(outlook.inspectorObjects(), 0);
    QCOMPARE(i->sinkCount(), 0);
    // The button's click connection is dropped even though the test still holds the button.
    QCOMPARE(inspectorButton->clickSinkCount(), 0);
    QCOMPARE(outlook.explorerObjects(), 1);

    // A click in the other window still reaches the add-in.
    e->select({makeMailItem(QStringLiteral("Dates"), QStringLiteral("12.03.2026, 10:00"))});
    QVERIFY(ScriptedOutlook::sendButton(*e)->click());
    const auto boxes = f.takeBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Nothing to send...12.03.2026, 10:00"));

    e->close();
    QCOMPARE(outlook.explorerObjects(), 0);
    QCOMPARE(e->sinkCount(), 0);
    // Closing also takes the explorer out of the client's collection.
    QCOMPARE(outlook.app->explorers()->items().size(), size_t(0));
    // Keeps the popup held until the end of the test.
    Q_UNUSED(inspectorPopup);
}

void TestAddinEvents::unknownEventsAreIgnored() {
    AddinFixture f(QStringLiteral("alice"), false);
    ScriptedOutlook outlook;
    const auto e = outlook.openExplorer(true);
    const auto i = outlook.openInspector(makeMailItem({}, {}), true);
    QCOMPARE(outlook.connect(), S_OK);
    const QStringList before = layout(*e);
    // Ids the add-in does not handle are raised on every source, with arguments of different
    // kinds.
    for (int id : {0, 2, 0xF002, 0xF003, 0xF006, 0xF009, 0x1234}) {
        e->raise(id, {Variant(42)});
        i->raise(id);
        outlook.app->raise(id, {Variant(QStringLiteral("x"))});
        outlook.app->explorers()->raise(id, {Variant(e)});
        outlook.app->inspectors()->raise(id, {Variant(i)});
    }
    QCOMPARE(outlook.explorerObjects(), 1);
    QCOMPARE(outlook.inspectorObjects(), 1);
    QCOMPARE(layout(*e), before);
    QVERIFY(!ScriptedOutlook::sendButton(*e)->enabled());
    // No box appeared for any of them.
    QVERIFY(f.takeBoxes().isEmpty());
}

void TestAddinEvents::disconnectionStopsAllEvents() {
    AddinFixture f(QStringLiteral("alice"), false);
    ScriptedOutlook outlook;
    const auto e = outlook.openExplorer(true);
    QCOMPARE(outlook.connect(), S_OK);
    const auto button = ScriptedOutlook::sendButton(*e);
    QCOMPARE(outlook.disconnect(), S_OK);

    QCOMPARE(outlook.app->sinkCount(), 0);
    QCOMPARE(outlook.app->explorers()->sinkCount(), 0);
    QCOMPARE(outlook.app->inspectors()->sinkCount(), 0);
    QCOMPARE(e->sinkCount(), 0);
    QCOMPARE(button->clickSinkCount(), 0);
    // A window opened after disconnection gets no buttons.
    const auto later = outlook.openExplorer();
    QCOMPARE(layout(*later), QStringList());
    // The selection no longer reaches the add-in, so the button stays as it was.
    e->select({makeMailItem(QStringLiteral("x"), QStringLiteral("-"))});
    QVERIFY(!button->enabled());
    // Forced on because the selection no longer enables it; the click still shows no box because
    // its handler is gone.
    button->put(QStringLiteral("Enabled"), true);
    QVERIFY(button->click());
    QVERIFY(f.takeBoxes().isEmpty());
}

void TestAddinEvents::connectionErrorIsAFailureResult() {
    ScriptedOutlook outlook;
    const auto i = outlook.openInspector(makeMailItem({}, {}), true);
    outlook.openExplorer(true);
    // Reading "Explorers" now fails with this HRESULT, which connect must pass back unchanged.
    outlook.app->refuse(QStringLiteral("Explorers"), QStringLiteral("The operation failed."),
                        HResult(0x80004005u));
    QCOMPARE(outlook.connect(), HResult(0x80004005u));
    // What was handled before the error stays.
    QCOMPARE(outlook.inspectorObjects(), 1);
    QCOMPARE(layout(*i), kButtons);
    QCOMPARE(outlook.explorerObjects(), 0);
}

void TestAddinEvents::noOptionsPageIsAnnounced() {
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    // The options dialog offers no pages from the add-in.
    QCOMPARE(outlook.app->showOptions()->pages().size(), 0);
}

QTEST_MAIN(TestAddinEvents)
#include "tst_addinevents.moc"
