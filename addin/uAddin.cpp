/*
 * Implements the in-process add-in for the mail client. The factory hands out TVorrel objects;
 * once OnConnection gives one the application, it attaches event sinks to the application and to
 * its inspector and explorer collections, wraps every open and new window, and puts a "Vorrel"
 * popup holding "Send to Vorrel..." on each window's "Standard" bar. A click reads the mail
 * through uMailText and opens the dialog. Closed windows and their buttons are disconnected and
 * parked in m_retired, and FreeRetired frees them only while no click is running. The Dll entry
 * points register, create and unload the server.
 */
#include "uAddin.h"

#include "frmAddToVorrel.h"
#include "uMailText.h"

#include "controls/Dialogs.h"

#include <QLoggingCategory>
#include <QPointer>

#include <atomic>
#include <random>
#include <set>

using automation::AutomationError;
using automation::HResult;
using automation::invoke;
using automation::member;
using automation::setMember;
using automation::Variant;
using namespace automation::outlook;

namespace {
// These count live TVorrel objects (raised in its constructor, lowered in its destructor) and
// outstanding lockServer(true) calls; DllCanUnloadNow answers S_OK only when both are zero.
std::atomic<int> g_objects{0};
std::atomic<int> g_locks{0};

// Also the key by which HandleSelectionChange finds the send button among a folder window's
// buttons, compared without regard to case.
const QString kSendCaption = QStringLiteral("Send to Vorrel...");

// Tags of created controls: never seeded, so every run of the client makes the same sequence;
// within one run no tag repeats.
QString NextTag(const QString& caption) {
    static std::minstd_rand generator;
    static std::set<int> issued;
    std::uniform_int_distribution<int> numbers(0, 2147483646);
    // Draws again until the number is new to this process's set, so the set grows by one entry per
    // created control; e.g. the caption "Vorrel" gives "Vorrel_" followed by that number.
    int n = numbers(generator);
    while (!issued.insert(n).second)
        n = numbers(generator);
    return caption + QLatin1Char('_') + QString::number(n);
}

// Maps a caught exception to a failure code. An AutomationError keeps its own code unless that
// code counts as success, which becomes E_FAIL so a thrown error is never reported as success; any
// other exception becomes E_FAIL.
HResult failure(const std::exception& e) {
    if (const auto* a = dynamic_cast<const AutomationError*>(&e))
        return automation::succeeded(a->code()) ? automation::E_FAIL : a->code();
    return automation::E_FAIL;
}

// The add-in's trace: what went wrong in a handler that has no window to tell it in.
Q_LOGGING_CATEGORY(lcAddin, "vorrel.mail")

QString describe(const std::exception& e) {
    // The text shown or logged for an exception: an AutomationError's own message, else what()
    // read in the local 8-bit encoding.
    if (const auto* a = dynamic_cast<const AutomationError*>(&e))
        return a->message();
    return QString::fromLocal8Bit(e.what());
}

// Runs body and turns its outcome into an HResult: S_OK when it returns, the mapped code when it
// throws a std::exception, E_FAIL for anything else thrown, so no exception leaves the entry
// points and event methods built on it.
template <class F> HResult guarded(F&& body) {
    try {
        body();
        return automation::S_OK;
    } catch (const std::exception& e) {
        return failure(e);
    } catch (...) {
        return automation::E_FAIL;
    }
}

std::shared_ptr<TVorrelFactory>& factory() {
    // Made once, when the library is loaded.
    static std::shared_ptr<TVorrelFactory> f = std::make_shared<TVorrelFactory>();
    return f;
}
// This namespace-scope initializer only calls factory(), so the shared factory exists from static
// initialization on and every DllGetClassObject hands out that one object.
[[maybe_unused]] const bool g_factoryMade = (factory(), true);
} // namespace

TAddinExplorer::~TAddinExplorer() = default;
TAddinInspector::~TAddinInspector() = default;

// ---- TVorrel

TVorrel::TVorrel() {
    ++g_objects;
}

// The collection sinks are dropped before the window lists they add to; retired windows are then
// freed without regard to m_clicking.
TVorrel::~TVorrel() {
    InspectorsSink.reset();
    InspectorList.clear();
    ExplorersSink.reset();
    ExplorerList.clear();
    ApplicationSink.reset();
    m_retired.clear();
    --g_objects;
}

// Answers for the add-in interface and the type library's interface, and otherwise defers to
// Object.
bool TVorrel::supports(const QUuid& iid) const {
    return iid == DTExtensibility2::iid || iid == VorrelMail_TLB::IID_IMarrowin || Object::supports(iid);
}

// Keeps the application and attaches sinks to it and to its Inspectors and Explorers collections,
// then wraps the windows already open, fetched by Item from 1 to Count (a Count of 0 wraps none);
// later windows arrive through OnNewInspector and OnNewExplorer. A throw stops the walk where it
// is, keeps whatever was attached, and becomes the returned code.
HResult TVorrel::OnConnection(const ObjectPtr& application, int, const ObjectPtr&, Params&) {
    return guarded([&] {
        HostApplication = Variant(application);
        ApplicationSink = std::make_unique<TOutlookApplication>();
        ApplicationSink->connectTo(application);
        ApplicationSink->OnOptionsPagesAdd = [this](const ObjectPtr& pages) { HandleOptionsPagesAdd(pages); };

        const Variant inspectors = member(HostApplication, QStringLiteral("Inspectors"));
        InspectorsSink = std::make_unique<TOutlookInspectors>();
        InspectorsSink->connectTo(inspectors.toObject());
        InspectorsSink->OnNewInspector = [this](const ObjectPtr& i) { HandleNewInspector(i); };
        const qint64 inspectorCount = member(inspectors, QStringLiteral("Count")).toInt();
        for (qint64 i = 1; i <= inspectorCount; ++i)
            HandleNewInspector(
                invoke(inspectors, QStringLiteral("Item"), {i}).toObject()->queryInterface(IID_Inspector));

        const Variant explorers = member(HostApplication, QStringLiteral("Explorers"));
        ExplorersSink = std::make_unique<TOutlookExplorers>();
        ExplorersSink->connectTo(explorers.toObject());
        ExplorersSink->OnNewExplorer = [this](const ObjectPtr& e) { HandleNewExplorer(e); };
        const qint64 explorerCount = member(explorers, QStringLiteral("Count")).toInt();
        for (qint64 j = 1; j <= explorerCount; ++j)
            HandleNewExplorer(
                invoke(explorers, QStringLiteral("Item"), {j}).toObject()->queryInterface(IID_Explorer));
    });
}

HResult TVorrel::OnDisconnection(int, Params&) {
    return guarded([&] {
        // The sinks go first, so no new window is announced while the window objects are being
        // retired.
        InspectorsSink.reset();
        ExplorersSink.reset();
        ApplicationSink.reset();
        // The window objects go as well: a disconnected add-in must hear nothing more, and a
        // later connection finds the open windows again.
        FreeWindows();
        // Frees the retired windows now unless a click is still running; otherwise
        // HandleButtonClick frees them when it ends.
        FreeRetired();
        HostApplication = Variant();
    });
}

HResult TVorrel::OnAddInsUpdate(Params&) {
    return automation::S_OK;
}
HResult TVorrel::OnStartupComplete(Params&) {
    return automation::S_OK;
}
HResult TVorrel::OnBeginShutdown(Params&) {
    return automation::S_OK;
}

// Retires every window object, last first, leaving both lists empty.
void TVorrel::FreeWindows() {
    while (!InspectorList.empty()) {
        Retire(std::move(InspectorList.back()));
        InspectorList.pop_back();
    }
    while (!ExplorerList.empty()) {
        Retire(std::move(ExplorerList.back()));
        ExplorerList.pop_back();
    }
}

// Disconnecting the window and each of its buttons stops further events from reaching handlers
// that capture its raw pointer; the object itself stays alive in m_retired until FreeRetired.
void TVorrel::Retire(std::unique_ptr<automation::OleServer> window) {
    // Unsubscribed now, freed with its buttons once no event of it is being handled.
    window->disconnect();
    if (auto* e = dynamic_cast<TAddinExplorer*>(window.get()))
        for (auto& b : e->Buttons)
            b->disconnect();
    if (auto* i = dynamic_cast<TAddinInspector*>(window.get()))
        for (auto& b : i->Buttons)
            b->disconnect();
    m_retired.push_back(std::move(window));
}

// Clearing while m_clicking is above zero could destroy the button whose click handler is still on
// the stack with its dialog open, so the freeing waits until the click ends.
void TVorrel::FreeRetired() {
    if (m_clicking == 0)
        m_retired.clear();
}

// Every window event begins with FreeRetired, which reclaims windows retired by earlier events
// once no click is running. The handlers capture raw, which stays valid while the object sits in
// ExplorerList or m_retired, and Retire disconnects the object before it can be freed.
void TVorrel::HandleNewExplorer(const ObjectPtr& explorer) {
    FreeRetired();
    auto e = std::make_unique<TAddinExplorer>();
    e->connectTo(explorer);
    TAddinExplorer* raw = e.get();
    e->OnClose = [this, raw] { HandleExplorerClose(raw); };
    e->OnSelectionChange = [this, raw] { HandleSelectionChange(raw); };
    e->OnActivate = [this, raw] { HandleExplorerActivate(raw); };
    ExplorerList.push_back(std::move(e));
    AddExplorerButtons(raw);
}

// Works like HandleNewExplorer, for an item window; the null explorer makes AddCommandButton put
// the buttons into this inspector's list.
void TVorrel::HandleNewInspector(const ObjectPtr& inspector) {
    FreeRetired();
    auto i = std::make_unique<TAddinInspector>();
    i->connectTo(inspector);
    TAddinInspector* raw = i.get();
    i->OnClose = [this, raw] { HandleInspectorClose(raw); };
    InspectorList.push_back(std::move(i));
    // Once only: an inspector gets no second attempt.
    AddButtons(nullptr, raw, inspector);
}

// Retries only when the window has no buttons at all. An earlier AddButtons that failed after
// making the popup leaves Buttons non-empty, so no retry follows.
void TVorrel::HandleExplorerActivate(TAddinExplorer* explorer) {
    FreeRetired();
    if (explorer->Buttons.empty())
        AddExplorerButtons(explorer);
}

// Enables the send button exactly when the window's Selection.Count is above 0: with 0 selected it
// is disabled, with 3 selected it is enabled. The button is found by caption, so the popup
// "Vorrel" never matches, and only the first match is set.
void TVorrel::HandleSelectionChange(TAddinExplorer* explorer) {
    FreeRetired();
    try {
        const bool any = member(member(Variant(explorer->defaultInterface()), QStringLiteral("Selection")),
                                QStringLiteral("Count"))
                             .toInt() > 0;
        for (const auto& b : explorer->Buttons) {
            const Variant control(b->defaultInterface());
            if (member(control, QStringLiteral("Caption"))
                    .toString()
                    .compare(kSendCaption, Qt::CaseInsensitive) == 0) {
                setMember(control, QStringLiteral("Enabled"), any);
                break;
            }
        }
    } catch (const std::exception& e) {
        // The client keeps the button as it was; a box on every selection would be worse.
        qCWarning(lcAddin,
                  "VorrelMail: the \"Send to Vorrel...\" button of a folder window was not "
                  "updated: %s",
                  qUtf8Printable(describe(e)));
    } catch (...) {
        qCWarning(lcAddin, "VorrelMail: the \"Send to Vorrel...\" button of a folder window was not "
                           "updated");
    }
}

// Finds the closing window by address; one that is not found, as after FreeWindows, is ignored.
// The object is moved out before erase so that erasing does not destroy the object whose close
// event is being handled; Retire keeps it alive.
void TVorrel::HandleExplorerClose(TAddinExplorer* explorer) {
    for (auto it = ExplorerList.begin(); it != ExplorerList.end(); ++it)
        if (it->get() == explorer) {
            std::unique_ptr<automation::OleServer> gone = std::move(*it);
            ExplorerList.erase(it);
            Retire(std::move(gone));
            return;
        }
}

// Works like HandleExplorerClose, for item windows.
void TVorrel::HandleInspectorClose(TAddinInspector* inspector) {
    for (auto it = InspectorList.begin(); it != InspectorList.end(); ++it)
        if (it->get() == inspector) {
            std::unique_ptr<automation::OleServer> gone = std::move(*it);
            InspectorList.erase(it);
            Retire(std::move(gone));
            return;
        }
}

void TVorrel::HandleOptionsPagesAdd(const ObjectPtr&) {
    // No options page is announced: the page "MWOutlook.ToolsOptionsPage" is registered by no
    // component, and the client would show a broken page under "Vorrel".
}

// Takes over a control of that caption when parent's Controls.Item finds one; any AutomationError
// from Item counts as not found, and a temporary control of controlType is added instead. Caption,
// group start and a fresh tag are set either way. The wrapper goes into explorer's Buttons when
// explorer is given, else into inspector's, so one of the two must be non-null; the returned
// pointer is owned by that list.
TAddinOutlookButton* TVorrel::AddCommandButton(TAddinExplorer* explorer, TAddinInspector* inspector,
                                               const Variant& parent, const QString& caption, bool beginGroup,
                                               int controlType) {
    const Variant controls = member(parent, QStringLiteral("Controls"));
    Variant control;
    try {
        control = Variant(invoke(controls, QStringLiteral("Item"), {caption}).toObject());
    } catch (const AutomationError&) {
        control = invoke(controls, QStringLiteral("Add"), {},
                         {{QStringLiteral("Type"), controlType}, {QStringLiteral("Temporary"), true}});
    }
    setMember(control, QStringLiteral("Caption"), caption);
    setMember(control, QStringLiteral("BeginGroup"), beginGroup);
    setMember(control, QStringLiteral("Tag"), NextTag(caption));

    auto button = std::make_unique<TAddinOutlookButton>();
    button->connectTo(control.toObject());
    button->Explorer = explorer;
    button->Inspector = inspector;
    TAddinOutlookButton* raw = button.get();
    button->OnClick = [this, raw](const ObjectPtr&, bool*) { HandleButtonClick(raw); };
    (explorer ? explorer->Buttons : inspector->Buttons).push_back(std::move(button));
    return raw;
}

void TVorrel::AddButtons(TAddinExplorer* explorer, TAddinInspector* inspector, const ObjectPtr& window) {
    try {
        const Variant bar = invoke(member(Variant(window), QStringLiteral("CommandBars")),
                                   QStringLiteral("Item"), {"Standard"});
        if (!bar.isObject())
            return;
        TAddinOutlookButton* popup =
            AddCommandButton(explorer, inspector, bar, QStringLiteral("Vorrel"), true, msoControlPopup);
        // The send button is parented to the popup's own controls, so a failure while making the
        // popup leaves no send button either.
        AddCommandButton(explorer, inspector, Variant(popup->defaultInterface()), kSendCaption, true,
                         msoControlButton);
    } catch (const std::exception& e) {
        // The window goes without the buttons (a folder window tries again when activated).
        qCWarning(lcAddin, "VorrelMail: no \"Vorrel\" buttons on a %s window: %s",
                  explorer ? "folder" : "message", qUtf8Printable(describe(e)));
    } catch (...) {
        qCWarning(lcAddin, "VorrelMail: no \"Vorrel\" buttons on a %s window",
                  explorer ? "folder" : "message");
    }
}

void TVorrel::AddExplorerButtons(TAddinExplorer* explorer) {
    AddButtons(explorer, nullptr, explorer->defaultInterface());
    // A new button starts enabled; it says at once whether there is anything to send.
    if (!explorer->Buttons.empty())
        HandleSelectionChange(explorer);
}

// Copies the window interfaces first, because closing the window during the dialog retires, and
// may free, both button and its owner. m_clicking is raised before anything can throw and lowered
// after both catch blocks, which keeps FreeRetired from freeing anything during the dialog; the
// catch-all is what guarantees the decrement.
void TVorrel::HandleButtonClick(TAddinOutlookButton* button) {
    // The button may be freed while the dialog is open (its window closed); keep what is needed.
    const ObjectPtr inspector = button->Inspector ? button->Inspector->defaultInterface() : nullptr;
    const ObjectPtr explorer = button->Explorer ? button->Explorer->defaultInterface() : nullptr;
    ++m_clicking;
    automation::WindowHandle owner = 0;
    QPointer<QWidget> ownerWidget;
    try {
        try {
            // The dialog's owner is the clicked window's handle, or the foreground window when
            // that window offers no handle or answers 0.
            owner = (inspector ? inspector : explorer)->queryInterface(automation::IID_IOleWindow)->window();
        } catch (const AutomationError&) {
            owner = 0;
        }
        if (owner == 0)
            owner = TParentedForm::ForegroundWindow();
        // Held in a QPointer, so an owner widget destroyed in the meantime becomes null for the
        // error box instead of a dangling parent.
        ownerWidget = TParentedForm::widgetOf(owner);
        // Reading the mail, or finding it has no content, throws, and the message appears in the
        // error box below.
        const MailText mail = inspector ? InspectorMailText(inspector) : ExplorerMailText(explorer);
        CheckContent(mail);
        QPointer<TdlgTranslate> dialog = new TdlgTranslate(owner);
        if (dialog->FormCreate()) {
            dialog->setMail(mail.subject, mail.text);
            dialog->exec();
        }
        // Deleting through the QPointer does nothing when the dialog was already destroyed during
        // exec; when FormCreate fails, nothing is shown but the dialog is still deleted.
        delete dialog.data();
    } catch (const std::exception& e) {
        controls::Dialogs::message(describe(e), controls::MsgKind::Error, ownerWidget);
    } catch (...) {
        controls::Dialogs::message(QStringLiteral("An unexpected error ended \"Send to Vorrel...\"."),
                                   controls::MsgKind::Error, ownerWidget);
    }
    --m_clicking;
    // Frees windows retired during the dialog, unless an outer click is still running.
    FreeRetired();
}

// ---- Factory and registration

automation::ObjectPtr TVorrelFactory::createInstance(const QUuid& iid) {
    // The object is made before the check. When iid is refused, the object is dropped with the
    // throw, and the changes its constructor and destructor make to g_objects cancel out.
    auto object = std::make_shared<TVorrel>();
    if (!object->supports(iid))
        throw AutomationError(automation::E_NOINTERFACE, QStringLiteral("Interface not supported"));
    return object;
}

void TVorrelFactory::lockServer(bool lock) {
    lock ? ++g_locks : --g_locks;
}

automation::ServerInfo TVorrelFactory::serverInfo(const QString& serverPath) {
    automation::ServerInfo info;
    info.classId = VorrelMail_TLB::CLASS_Marrowin;
    info.className = QStringLiteral("Marrowin");
    info.description = QStringLiteral("Marrowin Object");
    info.serverPath = serverPath;
    info.threadingModel = QStringLiteral("Apartment");
    info.typeLibrary = VorrelMail_TLB::typeLibraryInfo();
    return info;
}

// Unregistering deletes the add-in key. Registering writes FriendlyName and LoadBehavior only when
// the key could be created.
void TVorrelFactory::UpdateRegistry(bool registering) {
    automation::Registry registry = automation::Registry::standard();
    const automation::Hive lm = automation::Hive::LocalMachine;
    if (!registering) {
        registry.deleteKey(lm, VorrelMail::AddinKey);
        return;
    }
    // Without write access nothing is written, and that is not reported from here.
    if (!registry.createKey(lm, VorrelMail::AddinKey))
        return;
    registry.setString(lm, VorrelMail::AddinKey, QStringLiteral("FriendlyName"),
                       QStringLiteral("Vorrel Outlook Add-in"));
    registry.setDword(lm, VorrelMail::AddinKey, QStringLiteral("LoadBehavior"), 3);
}

QString VorrelMail::ServerPath() {
    return TdlgTranslate::ModulePath();
}

// out is cleared first, so every failure returns it empty. The class id is checked before the
// interface, and success hands out the one shared factory rather than a new one.
HResult DllGetClassObject(const QUuid& clsid, const QUuid& iid, automation::ObjectPtr& out) {
    out.reset();
    if (clsid != VorrelMail_TLB::CLASS_Marrowin)
        return automation::CLASS_E_CLASSNOTAVAILABLE;
    if (!factory()->supports(iid))
        return automation::E_NOINTERFACE;
    out = factory();
    return automation::S_OK;
}

HResult DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? automation::S_OK : automation::S_FALSE;
}

// An empty module path or a failed in-process registration throws, which guarded turns into
// E_FAIL. The add-in key is written last, and a failure to create it still leaves the result S_OK.
HResult DllRegisterServer() {
    return guarded([] {
        const QString path = VorrelMail::ServerPath();
        if (path.isEmpty())
            throw AutomationError(automation::E_FAIL, QStringLiteral("Path of module not found"));
        automation::Registry registry = automation::Registry::standard();
        if (!automation::registerInprocServer(registry, TVorrelFactory::serverInfo(path)))
            throw AutomationError(
                automation::E_FAIL,
                QStringLiteral("The registry at %1 cannot be written").arg(registry.root()));
        TVorrelFactory::UpdateRegistry(true);
    });
}

// Both removals run and their results are not looked at; only a throw makes the result a failure.
HResult DllUnregisterServer() {
    return guarded([] {
        automation::Registry registry = automation::Registry::standard();
        automation::unregisterInprocServer(registry, TVorrelFactory::serverInfo(VorrelMail::ServerPath()));
        TVorrelFactory::UpdateRegistry(false);
    });
}
