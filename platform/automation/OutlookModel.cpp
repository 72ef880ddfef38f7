/*
 * The host-side object model. HostObject checks for refusals before every get, put and call, then
 * hands the member to doGet, doPut or doCall; subclasses override these and chain to the base,
 * which ends in DISP_E_MEMBERNOTFOUND. Member names are matched case-insensitively throughout.
 * Expando builds items and documents from named values and callables, command bars nest bars,
 * control lists and controls, and the application, window collections and windows each own a
 * ConnectionPoint through which host actions reach subscribed sinks. Windows keep a raw pointer to
 * their Application and use it when they close.
 */
#include "automation/OutlookModel.h"

namespace automation::outlook {
namespace {
[[noreturn]] void badIndex() {
    throw AutomationError(DISP_E_BADINDEX, QStringLiteral("Array index out of bounds"));
}
[[noreturn]] void invalidCall() {
    throw AutomationError(E_INVALIDARG, QStringLiteral("Invalid procedure call or argument"));
}

// Item(i) of a list counted from 1.
template <class T> Variant itemAt(const std::vector<T>& items, const Params& index) {
    // A missing index is an invalid call (E_INVALIDARG), not an out-of-bounds index.
    if (index.empty())
        invalidCall();
    const qint64 i = index.front().toInt();
    // With three items, Item(0) and Item(4) raise DISP_E_BADINDEX, while Item(3) returns items[2].
    if (i < 1 || i > qint64(items.size()))
        badIndex();
    return Variant(items.at(size_t(i - 1)));
}

// The first argument matching the name, in any case, wins. Null means absent, so the caller falls
// back to the positional argument.
const Variant* namedArg(const NamedArgs& named, const char* name) {
    for (const NamedArg& a : named)
        if (a.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return &a.value;
    return nullptr;
}

bool is(const QString& member, const char* name) {
    return member.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}
} // namespace

// ---- HostObject

void HostObject::refuse(const QString& member, const QString& message, HResult code) {
    // Clearing first keeps at most one refusal per member, so the latest message and code replace
    // any earlier ones.
    allow(member);
    m_refusals.push_back({member, message, code});
}

void HostObject::allow(const QString& member) {
    std::erase_if(m_refusals, [&](const Refusal& r) { return is(r.member, qPrintable(member)); });
}

// One refusal blocks reads, writes and calls alike: refusing Caption stops both get and put of
// Caption.
void HostObject::check(const QString& member) const {
    for (const Refusal& r : m_refusals)
        if (r.member.compare(member, Qt::CaseInsensitive) == 0)
            throw AutomationError(r.code, r.message);
}

// get, put and call are final, so no subclass can skip the refusal check; subclasses extend doGet,
// doPut and doCall instead.
Variant HostObject::get(const QString& member, const Params& index) {
    check(member);
    return doGet(member, index);
}
void HostObject::put(const QString& member, const Variant& value) {
    check(member);
    doPut(member, value);
}
Variant HostObject::call(const QString& member, const Params& args, const NamedArgs& named) {
    check(member);
    return doCall(member, args, named);
}
Variant HostObject::doGet(const QString& member, const Params&) {
    unknownMember(member);
}
void HostObject::doPut(const QString& member, const Variant&) {
    unknownMember(member);
}
// A call with only positional arguments is resolved as an indexed read. This is why a collection's
// doGet handles Item(1) whether it is called as a method or read as a property.
Variant HostObject::doCall(const QString& member, const Params& args, const NamedArgs& named) {
    if (named.empty())
        return doGet(member, args);
    unknownMember(member);
}

// ---- Expando

void Expando::setProperty(const QString& name, const Variant& value) {
    // An existing name keeps its position and original spelling and only takes the new value;
    // otherwise the property is appended.
    for (auto& [n, v] : m_props)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    m_props.emplace_back(name, value);
}

void Expando::setMethod(const QString& name, Method method) {
    // Names are not checked for duplicates, and lookups take the first match, so re-registering a
    // name has no effect on calls.
    m_methods.emplace_back(name, std::move(method));
}

Variant Expando::property(const QString& name) const {
    for (const auto& [n, v] : m_props)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    // Unlike a late-bound get, a missing property gives an empty Variant rather than an error.
    return {};
}

// Properties are searched before methods. A method read as a property is run with the index as its
// arguments, so reading Selection.Count calls the Count method.
Variant Expando::doGet(const QString& member, const Params& index) {
    for (const auto& [n, v] : m_props)
        if (n.compare(member, Qt::CaseInsensitive) == 0)
            return v;
    for (const auto& [n, m] : m_methods)
        if (n.compare(member, Qt::CaseInsensitive) == 0)
            return m(index, {});
    unknownMember(member);
}

// Only existing properties can be written. Putting a new name, or the name of a method, raises
// member not found; new properties come only from setProperty.
void Expando::doPut(const QString& member, const Variant& value) {
    for (auto& [n, v] : m_props)
        if (n.compare(member, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    unknownMember(member);
}

Variant Expando::doCall(const QString& member, const Params& args, const NamedArgs& named) {
    for (const auto& [n, m] : m_methods)
        if (n.compare(member, Qt::CaseInsensitive) == 0)
            return m(args, named);
    // A property called with positional arguments reaches doGet through the base class and returns
    // its value.
    return HostObject::doCall(member, args, named);
}

std::shared_ptr<Expando> makeMailItem(const QString& subject, const QString& body) {
    auto item = Expando::make();
    item->setProperty(QStringLiteral("Subject"), subject);
    item->setProperty(QStringLiteral("Body"), body);
    return item;
}

std::shared_ptr<Expando> makeHtmlDocument(const QString& selectedText, const QString& wholeText) {
    auto textObject = [](const QString& text) {
        auto o = Expando::make();
        o->setProperty(QStringLiteral("text"), text);
        return o;
    };
    auto selection = Expando::make();
    // range and whole are created once and captured, so each createRange or createTextRange call
    // returns the same object, and a text written through one call is seen by the next.
    auto range = textObject(selectedText);
    selection->setMethod(QStringLiteral("createRange"),
                         [range](const Params&, const NamedArgs&) { return Variant(range); });
    auto body = Expando::make();
    auto whole = textObject(wholeText);
    body->setMethod(QStringLiteral("createTextRange"),
                    [whole](const Params&, const NamedArgs&) { return Variant(whole); });
    auto doc = Expando::make();
    doc->setProperty(QStringLiteral("Selection"), selection);
    doc->setProperty(QStringLiteral("body"), body);
    return doc;
}

std::shared_ptr<Expando> makeWordDocument(const QString& wholeText) {
    auto content = Expando::make();
    content->setProperty(QStringLiteral("Text"), wholeText);
    auto doc = Expando::make();
    doc->setProperty(QStringLiteral("Content"), content);
    return doc;
}

// ---- Command bars

CommandBarControl::CommandBarControl(int type, bool temporary) : m_type(type), m_temporary(temporary) {
    // Only a popup has a controls list, so a button's Controls member falls through to member not
    // found.
    if (type == msoControlPopup)
        m_controls = std::make_shared<CommandBarControls>();
}

bool CommandBarControl::supports(const QUuid& iid) const {
    return (m_type == msoControlButton && iid == IID_CommandBarButton) || HostObject::supports(iid);
}

ConnectionPoint* CommandBarControl::findConnectionPoint(const QUuid& eventIid) {
    // A popup raises no button events.
    return m_type == msoControlButton && eventIid == DIID_CommandBarButtonEvents ? &m_click : nullptr;
}

bool CommandBarControl::click() {
    if (m_type != msoControlButton || !m_enabled)
        return false;
    bool cancelDefault = false;
    // shared_from_this requires shared ownership, which add provides through make_shared. The
    // cancel flag is a by-reference pointer to the local bool; this is valid because fire delivers
    // synchronously before returning.
    Params p{Variant(shared_from_this()), Variant::byRef(&cancelDefault)};
    m_click.fire(DISPID_Click, p);
    return true;
}

Variant CommandBarControl::doGet(const QString& member, const Params& index) {
    if (is(member, "Caption"))
        return m_caption;
    if (is(member, "Tag"))
        return m_tag;
    if (is(member, "Enabled"))
        return m_enabled;
    if (is(member, "BeginGroup"))
        return m_beginGroup;
    if (is(member, "Type"))
        return m_type;
    // Controls exists only for a popup.
    if (is(member, "Controls") && m_controls)
        return Variant(m_controls);
    return HostObject::doGet(member, index);
}

void CommandBarControl::doPut(const QString& member, const Variant& value) {
    // Type, Controls and any other name are not writable here and end in member not found.
    if (is(member, "Caption"))
        m_caption = value.toString();
    else if (is(member, "Tag"))
        m_tag = value.toString();
    else if (is(member, "Enabled"))
        m_enabled = value.toBool();
    else if (is(member, "BeginGroup"))
        m_beginGroup = value.toBool();
    else
        HostObject::doPut(member, value);
}

std::shared_ptr<CommandBarControl> CommandBarControls::add(int type, bool temporary) {
    auto c = std::make_shared<CommandBarControl>(type, temporary);
    // Controls are appended, so Item(Count) is always the newest.
    m_items.push_back(c);
    return c;
}

std::shared_ptr<CommandBarControl> CommandBarControls::find(const QString& caption) const {
    for (const auto& c : m_items)
        if (c->caption().compare(caption, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

Variant CommandBarControls::doGet(const QString& member, const Params& index) {
    if (is(member, "Count"))
        return qint64(m_items.size());
    if (is(member, "Item")) {
        // A string index selects by caption, and an unmatched caption is an invalid call rather
        // than a bad index. Any other index is read as a number: Item("Send") looks up a caption,
        // while Item(2) takes the second control.
        if (!index.empty() && index.front().type() == Variant::Type::String) {
            if (auto c = find(index.front().toString()))
                return Variant(c);
            invalidCall();
        }
        return itemAt(m_items, index);
    }
    return HostObject::doGet(member, index);
}

Variant CommandBarControls::doCall(const QString& member, const Params& args, const NamedArgs& named) {
    if (!is(member, "Add"))
        return HostObject::doCall(member, args, named);
    // Add(Type, Id, Parameter, Before, Temporary), each also by name.
    const Variant* type = namedArg(named, "Type");
    const Variant* temporary = namedArg(named, "Temporary");
    const int t = int(type ? type->toInt() : (args.size() > 0 ? args[0].toInt() : msoControlButton));
    const bool temp = temporary ? temporary->toBool() : (args.size() > 4 && args[4].toBool());
    // Any type other than a button or a popup is rejected with E_INVALIDARG.
    if (t != msoControlButton && t != msoControlPopup)
        invalidCall();
    return Variant(add(t, temp));
}

CommandBar::CommandBar(const QString& name) : m_name(name) {}

Variant CommandBar::doGet(const QString& member, const Params& index) {
    if (is(member, "Name"))
        return m_name;
    if (is(member, "Controls"))
        return Variant(m_controls);
    return HostObject::doGet(member, index);
}

CommandBars::CommandBars(const QStringList& names) {
    // Bars keep the given order and duplicate names are kept; bar() and Item with a name return
    // the first match.
    for (const QString& n : names)
        m_bars.push_back(std::make_shared<CommandBar>(n));
}

std::shared_ptr<CommandBar> CommandBars::bar(const QString& name) const {
    for (const auto& b : m_bars)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

Variant CommandBars::doGet(const QString& member, const Params& index) {
    if (is(member, "Count"))
        return qint64(m_bars.size());
    if (is(member, "Item")) {
        if (!index.empty() && index.front().type() == Variant::Type::String) {
            if (auto b = bar(index.front().toString()))
                return Variant(b);
            invalidCall();
        }
        return itemAt(m_bars, index);
    }
    return HostObject::doGet(member, index);
}

// ---- Windows

WindowObject::WindowObject(const QUuid& iid, const QUuid& eventIid) : m_iid(iid), m_events(*this, eventIid) {}

bool WindowObject::supports(const QUuid& iid) const {
    // IOleWindow is offered only once a non-zero handle has been set with setWindow.
    return iid == m_iid || (iid == IID_IOleWindow && m_window != 0) || HostObject::supports(iid);
}

ConnectionPoint* WindowObject::findConnectionPoint(const QUuid& eventIid) {
    return eventIid == m_events.eventInterface() ? &m_events : nullptr;
}

WindowHandle WindowObject::window() {
    // With no handle, the base raises E_NOINTERFACE.
    if (m_window == 0)
        return Object::window();
    return m_window;
}

void WindowObject::raise(int dispId, Params params) {
    m_events.fire(dispId, params);
}

void WindowObject::close() {
    // A second close is a no-op.
    if (!m_open)
        return;
    // closed() erases this window from its collection, which may hold the last owning pointer;
    // keep holds the window alive until close returns. Close is raised while isOpen is still true,
    // so sinks can still read the window.
    auto keep = shared_from_this();
    raise(DISPID_Close);
    m_open = false;
    closed();
}

Variant WindowObject::doGet(const QString& member, const Params& index) {
    if (is(member, "CommandBars"))
        return Variant(m_bars);
    return HostObject::doGet(member, index);
}

Explorer::Explorer(Application& app)
    : WindowObject(IID_Explorer, DIID_ExplorerEvents), m_app(&app), m_selection(Expando::make()) {
    // Count and Item read m_items at call time, so the same Selection object shows every later
    // select.
    m_selection->setMethod(QStringLiteral("Count"), [this](const Params&, const NamedArgs&) {
        return Variant(qint64(m_items.size()));
    });
    m_selection->setMethod(QStringLiteral("Item"),
                           [this](const Params& i, const NamedArgs&) { return itemAt(m_items, i); });
}

void Explorer::activate() {
    raise(DISPID_ExplorerActivate);
}

void Explorer::select(const std::vector<Variant>& items) {
    // The items are replaced before SelectionChange is raised, so sinks read the new selection.
    m_items = items;
    raise(DISPID_SelectionChange);
}

Variant Explorer::doGet(const QString& member, const Params& index) {
    if (is(member, "Selection"))
        return Variant(m_selection);
    if (is(member, "Caption"))
        return QStringLiteral("Inbox");
    return WindowObject::doGet(member, index);
}

void Explorer::closed() {
    // Removal is by identity, through the application's collection.
    m_app->explorers()->remove(this);
}

Inspector::Inspector(Application& app, Variant item)
    : WindowObject(IID_Inspector, DIID_InspectorEvents), m_app(&app), m_item(std::move(item)) {}

Variant Inspector::doGet(const QString& member, const Params& index) {
    if (is(member, "CurrentItem"))
        return m_item;
    // HTMLEditor and WordEditor return whatever was set, which is an empty Variant until then.
    if (is(member, "HTMLEditor"))
        return m_html;
    if (is(member, "WordEditor"))
        return m_word;
    return WindowObject::doGet(member, index);
}

void Inspector::closed() {
    m_app->inspectors()->remove(this);
}

template <class W> Variant WindowCollection<W>::doGet(const QString& member, const Params& index) {
    if (is(member, "Count"))
        return qint64(m_items.size());
    // Unlike command bars, windows have no lookup by name: Item takes only a number.
    if (is(member, "Item"))
        return itemAt(m_items, index);
    return HostObject::doGet(member, index);
}
// Explicit instantiation is needed because doGet is defined in this file rather than in the
// header.
template class WindowCollection<Explorer>;
template class WindowCollection<Inspector>;

// ---- Application

bool PropertyPages::supports(const QUuid& iid) const {
    return iid == IID_PropertyPages || HostObject::supports(iid);
}

Variant PropertyPages::doGet(const QString& member, const Params& index) {
    if (is(member, "Count"))
        return qint64(m_pages.size());
    return HostObject::doGet(member, index);
}

Variant PropertyPages::doCall(const QString& member, const Params& args, const NamedArgs& named) {
    if (!is(member, "Add"))
        return HostObject::doCall(member, args, named);
    // Add needs at least two arguments, the ProgID and the title; it returns an empty Variant.
    if (args.size() < 2)
        invalidCall();
    m_pages.append({args[0].toString(), args[1].toString()});
    return {};
}

// Each collection gets its own interface id and event interface, so a sink can subscribe to
// Explorers and Inspectors separately.
Application::Application()
    : m_explorers(std::make_shared<Explorers>(IID_Explorers, DIID_ExplorersEvents)),
      m_inspectors(std::make_shared<Inspectors>(IID_Inspectors, DIID_InspectorsEvents)) {}

bool Application::supports(const QUuid& iid) const {
    return iid == IID_Application || HostObject::supports(iid);
}

ConnectionPoint* Application::findConnectionPoint(const QUuid& eventIid) {
    return eventIid == DIID_ApplicationEvents ? &m_events : nullptr;
}

std::shared_ptr<Explorer> Application::openExplorer(bool silently) {
    // add stores the window before firing New..., so sinks already see it in Count and Item.
    auto e = std::make_shared<Explorer>(*this);
    if (silently)
        m_explorers->addSilently(e);
    else
        m_explorers->add(e);
    return e;
}

std::shared_ptr<Inspector> Application::openInspector(Variant item, bool silently) {
    auto i = std::make_shared<Inspector>(*this, std::move(item));
    // The new inspector becomes active before NewInspector fires, so during that event
    // ActiveInspector already returns it.
    m_active = i;
    if (silently)
        m_inspectors->addSilently(i);
    else
        m_inspectors->add(i);
    return i;
}

std::shared_ptr<Inspector> Application::activeInspector() const {
    auto i = m_active.lock();
    // An expired or closed inspector yields null, even if no other inspector has become active
    // since.
    return i && i->isOpen() ? i : nullptr;
}

std::shared_ptr<PropertyPages> Application::showOptions() {
    auto pages = std::make_shared<PropertyPages>();
    // The pages object is the only event parameter. Sinks call Add on it, and it is returned after
    // delivery with everything they added.
    raise(DISPID_OptionsPagesAdd, {Variant(pages)});
    return pages;
}

Variant Application::doGet(const QString& member, const Params& index) {
    if (is(member, "Explorers"))
        return Variant(m_explorers);
    if (is(member, "Inspectors"))
        return Variant(m_inspectors);
    if (is(member, "ActiveInspector")) {
        auto i = activeInspector();
        // With no active inspector, the value holds a null object rather than being empty.
        return i ? Variant(i) : Variant(ObjectPtr());
    }
    return HostObject::doGet(member, index);
}

} // namespace automation::outlook
