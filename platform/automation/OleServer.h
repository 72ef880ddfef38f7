#pragma once

#include "automation/Object.h"

namespace automation {

// An event sink attached to one server object it is given: it holds the object and subscribes to
// one of its event interfaces. Events reach invokeEvent as dispatch ids with their parameters;
// a subclass handles the ids it knows and ignores the rest.
class OleServer : public EventSink {
  public:
    struct ServerData {
        QUuid classId;     // the server's class; never used to create anything here
        QUuid interfaceId; // the interface the sink attaches to
        QUuid eventIid;    // the event interface it subscribes to
    };

    explicit OleServer(const ServerData& data);
    ~OleServer() override;
    OleServer(const OleServer&) = delete;
    OleServer& operator=(const OleServer&) = delete;

    const ServerData& serverData() const { return m_data; }
    // Drops a previous attachment, attaches to intf and subscribes. An object that offers no
    // such event interface leaves the sink attached without events.
    void connectTo(const ObjectPtr& intf);
    // Without an attachment there is no running server to obtain here: raises
    // REGDB_E_CLASSNOTREG. Attached, it does nothing.
    void connect();
    // Unsubscribes and releases the object; also done when the sink is freed.
    void disconnect();
    const ObjectPtr& defaultInterface() const { return m_intf; }
    bool subscribed() const { return m_point != nullptr; }

    void invoke(int dispId, Params& params) final;

  protected:
    virtual void invokeEvent(int dispId, Params& params) = 0;

  private:
    ServerData m_data;
    ObjectPtr m_intf;
    ConnectionPoint* m_point = nullptr;
    int m_cookie = 0;
};

} // namespace automation
