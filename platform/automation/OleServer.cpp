/*
 * Attaches an event sink to one object. connectTo drops any previous attachment, keeps the object
 * and advises its connection point for the configured event interface; disconnect undoes both.
 * Every event then passes through invoke to the subclass's invokeEvent.
 */
#include "automation/OleServer.h"

namespace automation {

OleServer::OleServer(const ServerData& data) : m_data(data) {}

OleServer::~OleServer() {
    // The connection point stores a raw sink pointer, so it must be unadvised before this sink is
    // freed.
    disconnect();
}

void OleServer::connectTo(const ObjectPtr& intf) {
    // Detaching first means a null intf still leaves the sink detached.
    disconnect();
    if (!intf)
        throw AutomationError(E_POINTER, QStringLiteral("Object required"));
    m_intf = intf;
    // Subscribing is silent: a control without a button event interface simply raises nothing.
    if (ConnectionPoint* point = m_intf->findConnectionPoint(m_data.eventIid)) {
        m_cookie = point->advise(this);
        m_point = point;
    }
}

void OleServer::connect() {
    if (m_intf)
        return;
    throw AutomationError(REGDB_E_CLASSNOTREG, QStringLiteral("Class not registered"));
}

void OleServer::disconnect() {
    if (m_point)
        m_point->unadvise(m_cookie);
    m_point = nullptr;
    m_cookie = 0;
    m_intf.reset();
}

void OleServer::invoke(int dispId, Params& params) {
    invokeEvent(dispId, params);
}

} // namespace automation
