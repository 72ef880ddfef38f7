/*
 * Registers and unregisters one class of an in-process server with its type library in the
 * registry's classes root, and loads such a server library through dlopen to reach its four
 * exported entry points. Registration writes the type library's version key, one key per dispatch
 * interface, the class id key and the ProgID key. classIdOf and serverPathOf read two of those
 * keys back, so a host can go from a ProgID to the library path it passes to load. load resolves
 * the entry points once; the wrappers then call them directly, and createInstance goes through
 * getClassObject to reach a class factory.
 */
#include "automation/InprocServer.h"

#include <QFile>

#include <dlfcn.h>

namespace automation {
namespace {
// The standard automation marshaller, which serves every dispatch interface of a type library.
const QUuid kAutomationMarshaller{"{00020424-0000-0000-C000-000000000046}"};

// Built with guidText, so the key reads "CLSID\{...}" in capitals, the same text serverPathOf
// looks up.
QString classKey(const ServerInfo& info) {
    return QStringLiteral("CLSID\\") + guidText(info.classId);
}
QString typeLibKey(const TypeLibraryInfo& t) {
    return QStringLiteral("TypeLib\\") + guidText(t.libId);
}
// Gives "1.0" for the default versions; used both in the type library path and as the Version
// values.
QString versionText(const TypeLibraryInfo& t) {
    return QStringLiteral("%1.%2").arg(t.majorVersion).arg(t.minorVersion);
}
} // namespace

const QUuid DTExtensibility2::iid{"{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}"};

DTExtensibility2::~DTExtensibility2() = default;
ClassFactory::~ClassFactory() = default;

bool ClassFactory::supports(const QUuid& iid) const {
    return iid == IID_IClassFactory || Object::supports(iid);
}

QString guidText(const QUuid& id) {
    return id.toString(QUuid::WithBraces).toUpper();
}

// Each write runs only while every earlier one succeeded, since "ok &&" short-circuits: the first
// failure skips the rest and returns false, and keys already written stay.
bool registerInprocServer(Registry& r, const ServerInfo& info) {
    const Hive cr = Hive::ClassesRoot;
    const QString clsid = classKey(info);
    const TypeLibraryInfo& t = info.typeLibrary;
    const QString lib = typeLibKey(t) + QLatin1Char('\\') + versionText(t);
    bool ok = r.setString(cr, lib, {}, t.helpString);
    ok = ok && r.setString(cr, lib + QStringLiteral("\\FLAGS"), {}, QStringLiteral("0"));
    // The lcid goes in as lowercase hex, so 0 gives "...\1.0\0\linux64" and 1033 gives
    // "...\1.0\409\linux64".
    ok = ok && r.setString(cr, lib + QStringLiteral("\\%1\\linux64").arg(t.lcid, 0, 16), {}, info.serverPath);
    for (const TypeLibraryInfo::Interface& i : t.interfaces) {
        const QString key = QStringLiteral("Interface\\") + guidText(i.iid);
        ok = ok && r.setString(cr, key, {}, i.name);
        ok = ok &&
             r.setString(cr, key + QStringLiteral("\\ProxyStubClsid32"), {}, guidText(kAutomationMarshaller));
        ok = ok && r.setString(cr, key + QStringLiteral("\\TypeLib"), {}, guidText(t.libId));
        ok = ok &&
             r.setString(cr, key + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), versionText(t));
    }
    ok = ok && r.setString(cr, clsid, {}, info.description);
    ok = ok && r.setString(cr, clsid + QStringLiteral("\\InprocServer32"), {}, info.serverPath);
    ok = ok && r.setString(cr, clsid + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
                           info.threadingModel);
    ok = ok && r.setString(cr, clsid + QStringLiteral("\\ProgID"), {}, info.progId());
    ok = ok && r.setString(cr, clsid + QStringLiteral("\\TypeLib"), {}, guidText(t.libId));
    ok = ok && r.setString(cr, clsid + QStringLiteral("\\Version"), {}, versionText(t));
    ok = ok && r.setString(cr, info.progId(), {}, info.description);
    ok = ok && r.setString(cr, info.progId() + QStringLiteral("\\CLSID"), {}, guidText(info.classId));
    return ok;
}

// Unlike registration, every deletion is tried even after one fails, because each call stands
// before "&& ok"; the result is true only when all of them succeed.
bool unregisterInprocServer(Registry& r, const ServerInfo& info) {
    const Hive cr = Hive::ClassesRoot;
    bool ok = r.deleteKey(cr, info.progId());
    ok = r.deleteKey(cr, classKey(info)) && ok;
    for (const TypeLibraryInfo::Interface& i : info.typeLibrary.interfaces)
        ok = r.deleteKey(cr, QStringLiteral("Interface\\") + guidText(i.iid)) && ok;
    ok = r.deleteKey(cr, typeLibKey(info.typeLibrary)) && ok;
    return ok;
}

std::unique_ptr<InprocServer> InprocServer::load(const QString& path, QString* error) {
    // The reason is written only when the caller passed somewhere to put it; the result is always
    // null.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<InprocServer>();
    };
    // RTLD_NOW resolves all the library's symbols here, so a library with unresolved symbols fails
    // at load rather than on a later call; RTLD_LOCAL keeps its symbols out of lookups by other
    // libraries.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        return fail(QString::fromLocal8Bit(::dlerror()));
    // Qt keeps pointers into a library that made widgets (meta-objects, accessibility factories),
    // so its code stays mapped even after the server agrees to be unloaded.
    std::unique_ptr<InprocServer> s(new InprocServer);
    s->m_path = path;
    s->m_handle = handle;
    s->m_getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    s->m_canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    s->m_register = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
    s->m_unregister = reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle, "DllUnregisterServer"));
    // All four entry points are required; on failure s is destroyed on the way out, so its
    // destructor decides whether the handle is closed.
    if (!s->m_getClassObject || !s->m_canUnloadNow || !s->m_register || !s->m_unregister)
        return fail(QStringLiteral("%1 is not an in-process server: an entry point is missing").arg(path));
    return s;
}

// The null checks cover an object a failed load destroys, whose entry points may not have been
// found.
InprocServer::~InprocServer() {
    // A server that still has objects out must not even be asked to go.
    if (m_handle && m_canUnloadNow && m_canUnloadNow() == S_OK)
        ::dlclose(m_handle);
}

// Text that is not a valid id parses as the null QUuid.
QUuid InprocServer::classIdOf(const Registry& registry, const QString& progId) {
    return QUuid::fromString(registry.stringValue(Hive::ClassesRoot, progId + QStringLiteral("\\CLSID")));
}

QString InprocServer::serverPathOf(const Registry& registry, const QUuid& classId) {
    return registry.stringValue(Hive::ClassesRoot, QStringLiteral("CLSID\\") + guidText(classId) +
                                                       QStringLiteral("\\InprocServer32"));
}

// No null checks: the constructor is private, and load returns an object only when all four
// pointers are set.
HResult InprocServer::getClassObject(const QUuid& clsid, const QUuid& iid, ObjectPtr& out) const {
    return m_getClassObject(clsid, iid, out);
}
HResult InprocServer::canUnloadNow() const {
    return m_canUnloadNow();
}
HResult InprocServer::registerServer() const {
    return m_register();
}
HResult InprocServer::unregisterServer() const {
    return m_unregister();
}

// The factory is asked for first, and the requested iid only then passed to it.
ObjectPtr InprocServer::createInstance(const QUuid& clsid, const QUuid& iid) const {
    ObjectPtr factory;
    const HResult hr = getClassObject(clsid, IID_IClassFactory, factory);
    if (!succeeded(hr) || !factory)
        throw AutomationError(hr, QStringLiteral("Class not available: %1").arg(guidText(clsid)));
    // The server hands back an ObjectPtr, so the cast tells whether that object really is a
    // ClassFactory.
    auto* f = dynamic_cast<ClassFactory*>(factory.get());
    if (!f)
        throw AutomationError(E_NOINTERFACE, QStringLiteral("Interface not supported"));
    return f->createInstance(iid);
}

} // namespace automation
