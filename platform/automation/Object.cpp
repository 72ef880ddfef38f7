/*
 * Default behaviour for late-bound objects, plus event delivery. The base Object refuses every
 * member with DISP_E_MEMBERNOTFOUND, answers only to IUnknown and IDispatch, and has no connection
 * point or window; subclasses override what they offer. ConnectionPoint keeps its subscribed sinks
 * keyed by increasing cookies and delivers events to them. The free helpers forward a late-bound
 * access on a Variant to the object it holds.
 */
#include "automation/Object.h"

namespace automation {

AutomationError::AutomationError(HResult code, const QString& message)
    : m_code(code), m_message(message), m_utf8(message.toUtf8()) {}

Object::~Object() = default;
EventSink::~EventSink() = default;

bool Object::supports(const QUuid& iid) const {
    return iid == IID_IUnknown || iid == IID_IDispatch;
}

// shared_from_this throws std::bad_weak_ptr when the object is not owned by a std::shared_ptr.
ObjectPtr Object::queryInterface(const QUuid& iid) {
    if (!supports(iid))
        throw AutomationError(E_NOINTERFACE, QStringLiteral("Interface not supported"));
    return shared_from_this();
}

void Object::unknownMember(const QString& member) const {
    throw AutomationError(DISP_E_MEMBERNOTFOUND, QStringLiteral("Unknown name: %1").arg(member));
}

Variant Object::get(const QString& member, const Params&) {
    unknownMember(member);
}

void Object::put(const QString& member, const Variant&) {
    unknownMember(member);
}

Variant Object::call(const QString& member, const Params& args, const NamedArgs& named) {
    // A method without arguments and a property read are the same late-bound call.
    if (named.empty())
        return get(member, args);
    // Named arguments have no meaning for a property read, so any call that passes them is refused
    // here.
    unknownMember(member);
}

ConnectionPoint* Object::findConnectionPoint(const QUuid&) {
    return nullptr;
}

WindowHandle Object::window() {
    throw AutomationError(E_NOINTERFACE, QStringLiteral("Interface not supported"));
}

ConnectionPoint::ConnectionPoint(Object& owner, const QUuid& eventIid) : m_owner(owner), m_iid(eventIid) {}

ConnectionPoint::~ConnectionPoint() = default;

int ConnectionPoint::advise(EventSink* sink) {
    // Cookies start at 1 and only grow, so none is ever reused and 0 is never handed out. The same
    // sink advised twice gets two cookies and is called twice per event.
    const int cookie = m_nextCookie++;
    m_sinks.emplace(cookie, sink);
    return cookie;
}

void ConnectionPoint::unadvise(int cookie) {
    // An unknown or already removed cookie is a no-op, because std::map::erase returns zero for
    // it.
    m_sinks.erase(cookie);
}

void ConnectionPoint::fire(int dispId, Params& params) {
    // A sink that frees itself may drop the last reference to the object raising the event.
    std::shared_ptr<Object> keep = m_owner.weak_from_this().lock();
    // Cookies are snapshotted so that a sink erasing entries cannot invalidate the loop. Each
    // cookie is then looked up again, so removed sinks are skipped and sinks advised during
    // delivery do not receive this event.
    std::vector<int> cookies;
    cookies.reserve(m_sinks.size());
    for (const auto& [cookie, sink] : m_sinks)
        cookies.push_back(cookie);
    for (int cookie : cookies) {
        const auto it = m_sinks.find(cookie);
        if (it != m_sinks.end())
            it->second->invoke(dispId, params);
    }
}

Variant member(const Variant& object, const QString& name, const Params& index) {
    return object.toObject()->get(name, index);
}

void setMember(const Variant& object, const QString& name, const Variant& value) {
    object.toObject()->put(name, value);
}

Variant invoke(const Variant& object, const QString& name, const Params& args, const NamedArgs& named) {
    return object.toObject()->call(name, args, named);
}

} // namespace automation
