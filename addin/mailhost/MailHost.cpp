#include "MailHost.h"

#include "MailMessage.h"

#include "automation/InprocServer.h"
#include "automation/OutlookModel.h"
#include "automation/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace automation;
using namespace automation::outlook;

namespace {
const QString kProgId = QStringLiteral("VorrelMail.Marrowin");
const QString kLibrary = QStringLiteral("libVorrelMail.so");

struct LoadedAddin {
    QString progId;
    std::unique_ptr<InprocServer> server;
    ObjectPtr object;
    DTExtensibility2* addin = nullptr;
};

// The add-in is registered when its key is there and its class names a library that exists.
bool registered(const Registry& registry) {
    if (!registry.keyExists(Hive::LocalMachine, kAddinsKey + QLatin1Char('\\') + kProgId))
        return false;
    const QUuid clsid = InprocServer::classIdOf(registry, kProgId);
    return !clsid.isNull() && QFileInfo(InprocServer::serverPathOf(registry, clsid)).isFile();
}

bool registerAddin(const QString& folder, QTextStream& err) {
    QString why;
    const QString path = QDir(folder).filePath(kLibrary);
    const auto server = InprocServer::load(path, &why);
    if (!server) {
        err << "vorrel-mail: cannot load " << path << ": " << why << Qt::endl;
        return false;
    }
    const HResult hr = server->registerServer();
    if (!succeeded(hr)) {
        err << "vorrel-mail: " << path << " did not register (0x" << QString::number(quint32(hr), 16) << ")"
            << Qt::endl;
        return false;
    }
    return true;
}

std::vector<LoadedAddin> loadAddins(const Registry& registry, const ObjectPtr& application,
                                    QTextStream& err) {
    std::vector<LoadedAddin> out;
    for (const QString& progId : registry.subKeys(Hive::LocalMachine, kAddinsKey)) {
        const auto behavior = registry.value(Hive::LocalMachine, kAddinsKey + QLatin1Char('\\') + progId,
                                             QStringLiteral("LoadBehavior"));
        if (!behavior || behavior->kind != RegValue::Kind::Dword || behavior->number != 3)
            continue;
        LoadedAddin a;
        a.progId = progId;
        const QUuid clsid = InprocServer::classIdOf(registry, progId);
        QString why = QStringLiteral("its class is not registered");
        if (!clsid.isNull())
            a.server = InprocServer::load(InprocServer::serverPathOf(registry, clsid), &why);
        if (!a.server) {
            err << "vorrel-mail: add-in " << progId << ": " << why << Qt::endl;
            continue;
        }
        try {
            a.object = a.server->createInstance(clsid, DTExtensibility2::iid);
            a.addin = dynamic_cast<DTExtensibility2*>(a.object.get());
        } catch (const AutomationError& e) {
            err << "vorrel-mail: add-in " << progId << ": " << e.message() << Qt::endl;
            continue;
        }
        if (!a.addin)
            continue;
        Params custom;
        const HResult hr = a.addin->OnConnection(application, DTExtensibility2::Startup, a.object, custom);
        if (!succeeded(hr))
            err << "vorrel-mail: add-in " << progId << " failed to connect (0x"
                << QString::number(quint32(hr), 16) << ")" << Qt::endl;
        out.push_back(std::move(a));
    }
    for (LoadedAddin& a : out) {
        Params custom;
        a.addin->OnStartupComplete(custom);
    }
    return out;
}

void unloadAddins(std::vector<LoadedAddin>& addins) {
    for (LoadedAddin& a : addins) {
        Params custom;
        a.addin->OnBeginShutdown(custom);
    }
    for (LoadedAddin& a : addins) {
        Params custom;
        a.addin->OnDisconnection(DTExtensibility2::HostShutdown, custom);
        a.addin = nullptr;
        a.object.reset();
        a.server.reset();
    }
}

std::shared_ptr<CommandBarControl> sendCommand(const Inspector& inspector) {
    const auto bar = inspector.commandBars()->bar(QStringLiteral("Standard"));
    const auto popup = bar ? bar->controls()->find(QStringLiteral("Vorrel")) : nullptr;
    if (!popup || !popup->controls())
        return nullptr;
    return popup->controls()->find(QStringLiteral("Send to Vorrel..."));
}
} // namespace

int RunMailHost(const MailHostOptions& options, QIODevice& input, QTextStream& err) {
    const QString source =
        options.messageFile.isEmpty() ? QStringLiteral("standard input") : options.messageFile;
    QString why;
    // A file is parsed where it lies; a pipe has to be read first.
    const std::optional<MailMessage> message = options.messageFile.isEmpty()
                                                   ? ParseMailMessage(input.readAll(), &why)
                                                   : ParseMailFile(options.messageFile, &why);
    if (!message) {
        err << "vorrel-mail: " << source << ": " << why << Qt::endl;
        return 2;
    }

    // The add-ins register themselves into the registry this host reads.
    if (!options.registryRoot.isEmpty())
        Registry::setDefaultRoot(options.registryRoot);
    const Registry registry = Registry::standard();
    if (!registered(registry) && !registerAddin(options.addinFolder, err))
        return 1;

    auto application = std::make_shared<Application>();
    // The message is open before the add-ins connect, as one opened in the client is.
    const auto inspector = application->openInspector(makeMailItem(message->subject, message->body), true);
    std::vector<LoadedAddin> addins = loadAddins(registry, application, err);
    int code = 0;
    if (const auto command = sendCommand(*inspector)) {
        command->click();
    } else {
        err << "vorrel-mail: no add-in offers \"Send to Vorrel...\"" << Qt::endl;
        code = 1;
    }
    inspector->close();
    unloadAddins(addins);
    return code;
}

int MailHostMain(const QStringList& arguments, QIODevice& input, QTextStream& out, QTextStream& err) {
    MailHostOptions options;
    options.addinFolder = QCoreApplication::applicationDirPath();
    QStringList args = arguments.mid(1);
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("-")) &&
           args.first() != QLatin1String("-")) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--registry") && !args.isEmpty()) {
            options.registryRoot = args.takeFirst();
        } else if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            out << "Usage: vorrel-mail [--registry FOLDER] [MESSAGE-FILE]\n"
                   "Adds a task to Vorrel from one mail message (RFC 822, as a .eml file or on standard "
                   "input).\n"
                   "  --registry FOLDER  the registry of add-ins (default "
                << Registry::standardRoot() << ")\n";
            return 0;
        } else {
            err << "vorrel-mail: unknown option " << opt << " (try --help)" << Qt::endl;
            return 3;
        }
    }
    if (args.size() > 1) {
        err << "vorrel-mail: one message at a time (try --help)" << Qt::endl;
        return 3;
    }
    if (!args.isEmpty() && args.first() != QLatin1String("-"))
        options.messageFile = args.first();
    return RunMailHost(options, input, err);
}
