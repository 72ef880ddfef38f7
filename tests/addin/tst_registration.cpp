// The real add-in library loaded as a mail client loads it: its entry points, its class factory
// and what it writes into the registry stand-in.
#include "VorrelMail_TLB.h"

#include "automation/InprocServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QtTest>

using namespace automation;

class TestRegistration : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registrationWritesTheKeys();
    void unregistrationRemovesThemTwiceOver();
    void registrationWithoutAWritableRegistryFails();
    void classFactory();
    void typeLibraryData();

  private:
    // The library is expected beside the test binary; registration must record this same path.
    QString libraryPath() const {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/libVorrelMail.so");
    }
    // Loaded once in initTestCase and shared by every test.
    std::unique_ptr<InprocServer> m_server;
    // Recreated around each test by init and cleanup, so registry contents and a changed registry
    // root do not carry over.
    std::optional<TestEnvironment> m_env;
};

namespace {
// The class key under ClassesRoot that registration writes and unregistration must remove.
const QString kClassKey = QStringLiteral("CLSID\\{875D82C6-9395-40BE-993E-E77BC2D0B1AD}");
// The add-in's key under LocalMachine, beside which other add-ins' keys may sit.
const QString kAddinKey = QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins\\VorrelMail.Marrowin");
const QString kLibId = QStringLiteral("{C7F7AACD-CE44-47A8-8BFE-E92957338CFE}");
} // namespace

void TestRegistration::initTestCase() {
    QString why;
    // If loading fails, why receives the reason, and QVERIFY2 in initTestCase stops every test.
    m_server = InprocServer::load(libraryPath(), &why);
    QVERIFY2(m_server, qPrintable(why));
}

void TestRegistration::init() {
    m_env.emplace();
}

void TestRegistration::cleanup() {
    m_env.reset();
}

void TestRegistration::registrationWritesTheKeys() {
    QCOMPARE(m_server->registerServer(), S_OK);
    // Registering a second time over existing keys still succeeds.
    QCOMPARE(m_server->registerServer(), S_OK); // again changes nothing
    const Registry r = Registry::standard();
    const Hive cr = Hive::ClassesRoot;
    QCOMPARE(r.stringValue(cr, kClassKey), QStringLiteral("Marrowin Object"));
    // InprocServer32's default value is the path a client loads the library from; ThreadingModel
    // sits as a named value on the same key.
    QCOMPARE(r.stringValue(cr, kClassKey + QStringLiteral("\\InprocServer32")), libraryPath());
    QCOMPARE(
        r.stringValue(cr, kClassKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel")),
        QStringLiteral("Apartment"));
    QCOMPARE(r.stringValue(cr, kClassKey + QStringLiteral("\\ProgID")),
             QStringLiteral("VorrelMail.Marrowin"));
    QCOMPARE(r.stringValue(cr, kClassKey + QStringLiteral("\\TypeLib")), kLibId);
    QCOMPARE(r.stringValue(cr, kClassKey + QStringLiteral("\\Version")), QStringLiteral("1.0"));
    // The ProgID key names the object and, through its CLSID subkey, leads back to the class key.
    QCOMPARE(r.stringValue(cr, QStringLiteral("VorrelMail.Marrowin")), QStringLiteral("Marrowin Object"));
    QCOMPARE(r.stringValue(cr, QStringLiteral("VorrelMail.Marrowin\\CLSID")),
             QStringLiteral("{875D82C6-9395-40BE-993E-E77BC2D0B1AD}"));
    QCOMPARE(r.stringValue(cr, QStringLiteral("TypeLib\\") + kLibId + QStringLiteral("\\1.0")),
             QStringLiteral("VorrelMail Library"));
    QCOMPARE(r.stringValue(cr, QStringLiteral("Interface\\{E651E987-A095-4556-A26E-D0075C904527}")),
             QStringLiteral("IMarrowin"));
    // The host finds the server the way it loads it.
    QCOMPARE(InprocServer::serverPathOf(r, InprocServer::classIdOf(r, QStringLiteral("VorrelMail.Marrowin"))),
             libraryPath());

    const Hive lm = Hive::LocalMachine;
    // Exactly two values are allowed under the add-in key, in this order.
    QCOMPARE(r.valueNames(lm, kAddinKey),
             (QStringList{QStringLiteral("FriendlyName"), QStringLiteral("LoadBehavior")}));
    const auto name = r.value(lm, kAddinKey, QStringLiteral("FriendlyName"));
    QVERIFY(name && name->kind == RegValue::Kind::String);
    QCOMPARE(name->text, QStringLiteral("Vorrel Outlook Add-in"));
    const auto load = r.value(lm, kAddinKey, QStringLiteral("LoadBehavior"));
    QVERIFY(load && load->kind == RegValue::Kind::Dword);
    // LoadBehavior must be stored as a DWORD, not as text.
    QCOMPARE(load->number, 3u);
    // Key names are found whatever their case, as the client looks them up.
    QVERIFY(r.keyExists(lm, kAddinKey.toUpper()));
}

void TestRegistration::unregistrationRemovesThemTwiceOver() {
    Registry r = Registry::standard();
    // Someone else's key beside ours stays.
    r.setDword(Hive::LocalMachine,
               QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins\\Other.Addin"),
               QStringLiteral("LoadBehavior"), 3);
    QCOMPARE(m_server->registerServer(), S_OK);
    // The second pass unregisters with nothing left to remove and must still return S_OK and leave
    // the same state.
    for (int n = 0; n < 2; ++n) {
        QCOMPARE(m_server->unregisterServer(), S_OK);
        QVERIFY(!r.keyExists(Hive::LocalMachine, kAddinKey));
        QVERIFY(!r.keyExists(Hive::ClassesRoot, kClassKey));
        QVERIFY(!r.keyExists(Hive::ClassesRoot, QStringLiteral("VorrelMail.Marrowin")));
        QVERIFY(!r.keyExists(Hive::ClassesRoot, QStringLiteral("TypeLib\\") + kLibId));
        QVERIFY(!r.keyExists(Hive::ClassesRoot,
                             QStringLiteral("Interface\\{E651E987-A095-4556-A26E-D0075C904527}")));
    }
    // Only the add-in's own key goes; its parent Addins key and the other add-in stay.
    QCOMPARE(r.subKeys(Hive::LocalMachine, QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins")),
             QStringList{QStringLiteral("Other.Addin")});
}

void TestRegistration::registrationWithoutAWritableRegistryFails() {
    const QString blocked = m_env->configFolder() + QStringLiteral("/file");
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The registry root becomes an ordinary file, so registration has nowhere to write and must
    // report failure.
    m_env->setRegistryRoot(blocked);
    QVERIFY(!succeeded(m_server->registerServer()));
    // A failed registration leaves no add-in key behind.
    QVERIFY(!Registry::standard().keyExists(Hive::LocalMachine, kAddinKey));
}

void TestRegistration::classFactory() {
    ObjectPtr factory;
    // The library does not hand out a factory for ToolsOptionsPage, and factory stays empty.
    QCOMPARE(m_server->getClassObject(VorrelMail_TLB::CLASS_ToolsOptionsPage, IID_IClassFactory, factory),
             CLASS_E_CLASSNOTAVAILABLE);
    QVERIFY(!factory);
    // A known class asked for an interface other than IClassFactory gets E_NOINTERFACE.
    QCOMPARE(m_server->getClassObject(VorrelMail_TLB::CLASS_Marrowin, IID_IOleWindow, factory),
             E_NOINTERFACE);
    QCOMPARE(m_server->getClassObject(VorrelMail_TLB::CLASS_Marrowin, IID_IClassFactory, factory), S_OK);
    // Holding the factory alone does not keep the library loaded.
    QCOMPARE(m_server->canUnloadNow(), S_OK);

    // Every request gets a new object; the library stays while one is out.
    ObjectPtr a = m_server->createInstance(VorrelMail_TLB::CLASS_Marrowin, DTExtensibility2::iid);
    ObjectPtr b = m_server->createInstance(VorrelMail_TLB::CLASS_Marrowin, VorrelMail_TLB::IID_IMarrowin);
    QVERIFY(a && b && a != b);
    QVERIFY(dynamic_cast<DTExtensibility2*>(a.get()));
    QVERIFY(a->supports(VorrelMail_TLB::IID_IMarrowin));
    // canUnloadNow stays S_FALSE while either object is alive and turns S_OK only once both are
    // released.
    QCOMPARE(m_server->canUnloadNow(), S_FALSE);
    a.reset();
    QCOMPARE(m_server->canUnloadNow(), S_FALSE);
    b.reset();
    QCOMPARE(m_server->canUnloadNow(), S_OK);
    auto& f = dynamic_cast<ClassFactory&>(*factory);
    // lockServer(true) keeps the library loaded with no objects out, until lockServer(false).
    f.lockServer(true);
    QCOMPARE(m_server->canUnloadNow(), S_FALSE);
    f.lockServer(false);
    QCOMPARE(m_server->canUnloadNow(), S_OK);
    // An unsupported interface throws, and the failed attempt leaves nothing holding the library.
    QVERIFY_THROWS_EXCEPTION(AutomationError, f.createInstance(IID_IOleWindow));
    QCOMPARE(m_server->canUnloadNow(), S_OK);
}

void TestRegistration::typeLibraryData() {
    using namespace VorrelMail_TLB;
    // Entries in order: the library, IMarrowin, Marrowin, IToolsOptionsPage and ToolsOptionsPage.
    const QList<TypeInfo>& t = typeInfos();
    QCOMPARE(t.size(), 5);
    const QStringList names{t[0].name, t[1].name, t[2].name, t[3].name, t[4].name};
    QCOMPARE(names,
             (QStringList{"VorrelMail", "IMarrowin", "Marrowin", "IToolsOptionsPage", "ToolsOptionsPage"}));
    const QStringList help{t[0].helpString, t[1].helpString, t[2].helpString, t[3].helpString,
                           t[4].helpString};
    QCOMPARE(help, (QStringList{"VorrelMail Library", "Dispatch interface for Marrowin Object",
                                "Marrowin Object", QString(), QString()}));
    // Every GUID must be set, and all five distinct, which the set size checks.
    QSet<QUuid> ids;
    for (const TypeInfo& i : t) {
        QVERIFY(!i.guid.isNull());
        ids.insert(i.guid);
    }
    QCOMPARE(ids.size(), 5);
    // The Marrowin class's default interface is IMarrowin, and Marrowin can be created.
    QCOMPARE(t[2].defaultInterface, t[1].guid);
    QVERIFY(t[2].creatable);
    QCOMPARE(QString::fromLatin1(ImportedLibrary), QStringLiteral("stdole2.tlb"));
    QCOMPARE(Lcid, 0x409);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
