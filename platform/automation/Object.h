#pragma once

#include "automation/Variant.h"

#include <QHash>
#include <QUuid>

#include <exception>
#include <map>

namespace automation {

// Result codes of the automation calls that cross the boundary between a host and an add-in.
using HResult = qint32;
constexpr HResult S_OK = 0;
constexpr HResult S_FALSE = 1;
constexpr HResult E_FAIL = HResult(0x80004005u);
constexpr HResult E_NOINTERFACE = HResult(0x80004002u);
constexpr HResult E_POINTER = HResult(0x80004003u);
constexpr HResult E_INVALIDARG = HResult(0x80070057u);
constexpr HResult CLASS_E_CLASSNOTAVAILABLE = HResult(0x80040111u);
constexpr HResult REGDB_E_CLASSNOTREG = HResult(0x80040154u);
constexpr HResult DISP_E_MEMBERNOTFOUND = HResult(0x80020003u);
constexpr HResult DISP_E_TYPEMISMATCH = HResult(0x80020005u);
constexpr HResult DISP_E_BADINDEX = HResult(0x8002000Bu);
constexpr HResult DISP_E_EXCEPTION = HResult(0x80020009u);
constexpr HResult CTL_E_OBJECTREQUIRED = HResult(0x800A01A8u);
inline bool succeeded(HResult hr) {
    return hr >= 0;
}

// A refused call: the code and the message the caller may show.
class AutomationError : public std::exception {
  public:
    AutomationError(HResult code, const QString& message);
    HResult code() const { return m_code; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

  private:
    HResult m_code;
    QString m_message;
    QByteArray m_utf8;
};

// The native handle of a window (an X11 window id, or Qt's id of a window in this process).
using WindowHandle = quintptr;

// Interface ids every object knows.
inline const QUuid IID_IUnknown{"{00000000-0000-0000-C000-000000000046}"};
inline const QUuid IID_IDispatch{"{00020400-0000-0000-C000-000000000046}"};
inline const QUuid IID_IOleWindow{"{00000114-0000-0000-C000-000000000046}"};
inline const QUuid IID_IClassFactory{"{00000001-0000-0000-C000-000000000046}"};
inline const QUuid IID_IConnectionPointContainer{"{B196B284-BAB4-101A-B69C-00AA00341D07}"};

class EventSink;
class ConnectionPoint;

// An object reached by member name. Members are properties (read with get, written with put,
// possibly indexed) and methods (call, with positional and named arguments). A member that the
// object refuses raises AutomationError.
class Object : public std::enable_shared_from_this<Object> {
  public:
    Object() = default;
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Whether the object answers to the interface; IUnknown and IDispatch always.
    virtual bool supports(const QUuid& iid) const;
    // This object when it supports iid; raises E_NOINTERFACE otherwise.
    ObjectPtr queryInterface(const QUuid& iid);

    virtual Variant get(const QString& member, const Params& index = {});
    virtual void put(const QString& member, const Variant& value);
    virtual Variant call(const QString& member, const Params& args = {}, const NamedArgs& named = {});

    // The connection point for an event interface, or null when the object raises none of them.
    virtual ConnectionPoint* findConnectionPoint(const QUuid& eventIid);
    // The window of a window object (IOleWindow); raises E_NOINTERFACE for any other object.
    virtual WindowHandle window();

  protected:
    [[noreturn]] void unknownMember(const QString& member) const;
};

// The side that receives events: each arrives as a dispatch id with its parameters.
class EventSink {
  public:
    virtual ~EventSink();
    virtual void invoke(int dispId, Params& params) = 0;
};

// The list of sinks subscribed to one event interface of one object.
class ConnectionPoint {
  public:
    ConnectionPoint(Object& owner, const QUuid& eventIid);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    const QUuid& eventInterface() const { return m_iid; }
    Object& owner() const { return m_owner; }
    // Returns the cookie that unadvise takes.
    int advise(EventSink* sink);
    void unadvise(int cookie);
    int sinkCount() const { return int(m_sinks.size()); }

    // Delivers one event to every sink subscribed when it starts. A sink may unsubscribe itself
    // or others meanwhile (a window's close frees its sink); those removed are skipped, and the
    // owner stays alive until the delivery ends.
    void fire(int dispId, Params& params);

  private:
    Object& m_owner;
    QUuid m_iid;
    std::map<int, EventSink*> m_sinks;
    int m_nextCookie = 1;
};

// Late-bound helpers on values, as a script would write them: raise "Object required" when the
// value holds no object.
Variant member(const Variant& object, const QString& name, const Params& index = {});
void setMember(const Variant& object, const QString& name, const Variant& value);
Variant invoke(const Variant& object, const QString& name, const Params& args = {},
               const NamedArgs& named = {});

} // namespace automation
