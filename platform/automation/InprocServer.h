#pragma once

#include "automation/Object.h"
#include "automation/Registry.h"

#include <memory>

namespace automation {

// Makes objects of one class of an in-process server.
class ClassFactory : public Object {
  public:
    ~ClassFactory() override;
    bool supports(const QUuid& iid) const override;
    // A new object answering to iid; raises E_NOINTERFACE when the class does not.
    virtual ObjectPtr createInstance(const QUuid& iid) = 0;
    // Keeps the server loaded while a host holds the factory for later use.
    virtual void lockServer(bool lock) = 0;
};

// The add-in interface of the mail client: it connects an add-in to the client's application
// object and tells it of the client's start and end.
class DTExtensibility2 {
  public:
    static const QUuid iid; // {B65AD801-ABAF-11D0-BB8B-00A0C90F2744}
    enum ConnectMode { AfterStartup = 0, Startup = 1, External = 2, CommandLine = 3 };
    enum DisconnectMode { HostShutdown = 0, UserClosed = 1 };

    virtual ~DTExtensibility2();
    virtual HResult OnConnection(const ObjectPtr& application, int connectMode, const ObjectPtr& addInInst,
                                 Params& custom) = 0;
    virtual HResult OnDisconnection(int removeMode, Params& custom) = 0;
    virtual HResult OnAddInsUpdate(Params& custom) = 0;
    virtual HResult OnStartupComplete(Params& custom) = 0;
    virtual HResult OnBeginShutdown(Params& custom) = 0;
};

// The four entry points every in-process server library exports, by these names.
extern "C" {
using DllGetClassObjectFn = HResult (*)(const QUuid& clsid, const QUuid& iid, ObjectPtr& out);
using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();
using DllUnregisterServerFn = HResult (*)();
}

// What the standard registration of an in-process server writes.
struct TypeLibraryInfo {
    QUuid libId;
    QString name;       // "VorrelMail"
    QString helpString; // the library's
    int majorVersion = 1;
    int minorVersion = 0;
    int lcid = 0;
    struct Interface {
        QUuid iid;
        QString name;
    };
    QList<Interface> interfaces; // dispatch interfaces marshalled by the standard automation marshaller
};

struct ServerInfo {
    QUuid classId;
    QString className;   // "Marrowin"
    QString description; // default value of the class key and of the ProgID key
    QString serverPath;  // the library file
    QString threadingModel;
    TypeLibraryInfo typeLibrary;
    QString progId() const { return typeLibrary.name + QLatin1Char('.') + className; }
};

// The standard registration of one class of an in-process server with its type library: under
// HKEY_CLASSES_ROOT the class id key (description, server path with threading model, ProgID,
// type library and version), the ProgID key (description, class id), the type library key and the
// interface keys. False when the store cannot be written.
bool registerInprocServer(Registry& registry, const ServerInfo& info);
// Removes what registerInprocServer wrote; missing keys are not an error.
bool unregisterInprocServer(Registry& registry, const ServerInfo& info);

QString guidText(const QUuid& id); // "{XXXXXXXX-...}" in capitals, as the registry shows class ids

// A loaded in-process server library and its entry points, as the host's object runtime holds it.
class InprocServer {
  public:
    // Loads the library; null with a reason when it cannot be loaded or lacks an entry point.
    static std::unique_ptr<InprocServer> load(const QString& path, QString* error = nullptr);
    // The server registered for a ProgID: HKEY_CLASSES_ROOT\ProgID\CLSID, then the class id's
    // InprocServer32 path. Empty class id when the ProgID is not registered.
    static QUuid classIdOf(const Registry& registry, const QString& progId);
    static QString serverPathOf(const Registry& registry, const QUuid& classId);

    ~InprocServer(); // unloads the library when the server agrees
    InprocServer(const InprocServer&) = delete;
    InprocServer& operator=(const InprocServer&) = delete;

    const QString& path() const { return m_path; }
    HResult getClassObject(const QUuid& clsid, const QUuid& iid, ObjectPtr& out) const;
    HResult canUnloadNow() const;
    HResult registerServer() const;
    HResult unregisterServer() const;
    // Asks the class factory for a new object; raises AutomationError on any failure.
    ObjectPtr createInstance(const QUuid& clsid, const QUuid& iid) const;

  private:
    InprocServer() = default;
    QString m_path;
    void* m_handle = nullptr;
    DllGetClassObjectFn m_getClassObject = nullptr;
    DllCanUnloadNowFn m_canUnloadNow = nullptr;
    DllRegisterServerFn m_register = nullptr;
    DllUnregisterServerFn m_unregister = nullptr;
};

} // namespace automation
