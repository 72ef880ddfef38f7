/*
 * Runs one mail message through the add-in the way a mail client would: the message is parsed, the
 * add-in library is registered when the registry lacks it, the message is opened as an inspector
 * item, the add-ins with LoadBehavior 3 are loaded, and the send command is clicked while the
 * boxes and dialog that appear are watched. SendMail drives this path, RunMailHost feeds it from a
 * file or the input, and MailHostMain reads the command line or hands over to the native host.
 * Each add-in hears OnConnection and then, once all have connected, OnStartupComplete; on the way
 * out all hear OnBeginShutdown before each is disconnected. Each refusal made here goes both to
 * err and into a critical box.
 */
#include "MailHost.h"

#include "MailMessage.h"
#include "NativeHost.h"

#include "automation/InprocServer.h"
#include "automation/OutlookModel.h"
#include "automation/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>

using namespace automation;
using namespace automation::outlook;

namespace {
const QString kProgId = QStringLiteral("VorrelMail.Marrowin");
const QString kLibrary = QStringLiteral("libVorrelMail.so");

// One add-in as loaded: addin is the object's DTExtensibility2 interface, kept as a plain pointer
// next to the object that owns it, and it is null only after unloading or when the object lacks
// that interface.
struct LoadedAddin {
    QString progId;
    std::unique_ptr<InprocServer> server;
    ObjectPtr object;
    DTExtensibility2* addin = nullptr;
};

// The add-in is registered when its key is there and its class names a library that exists.
bool registered(const Registry& registry) {
    // Both the add-in key and a library file are checked: a key whose class or library has gone
    // counts as unregistered, so the library is registered again.
    if (!registry.keyExists(Hive::LocalMachine, kAddinsKey + QLatin1Char('\\') + kProgId))
        return false;
    const QUuid clsid = InprocServer::classIdOf(registry, kProgId);
    return !clsid.isNull() && QFileInfo(InprocServer::serverPathOf(registry, clsid)).isFile();
}

// Empty when the library registered itself; otherwise why not.
QString registerAddin(const QString& folder) {
    QString why;
    const QString path = QDir(folder).filePath(kLibrary);
    const auto server = InprocServer::load(path, &why);
    if (!server)
        return QStringLiteral("cannot load %1: %2").arg(path, why);
    // The library writes its own registry entries; an HRESULT that does not succeed becomes the
    // returned reason, printed in hex, so 0x80004005 reads "did not register (0x80004005)".
    const HResult hr = server->registerServer();
    if (!succeeded(hr))
        return QStringLiteral("%1 did not register (0x%2)").arg(path, QString::number(quint32(hr), 16));
    return {};
}

std::vector<LoadedAddin> loadAddins(const Registry& registry, const ObjectPtr& application,
                                    QTextStream& err) {
    std::vector<LoadedAddin> out;
    // Only a DWORD LoadBehavior of exactly 3 loads an add-in; a missing value, another kind or
    // another number skips it silently, while a class or library that cannot be loaded is reported
    // on err.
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
            // createInstance throws AutomationError rather than returning null, so the failure is
            // reported and the add-in skipped; an object without the DTExtensibility2 interface is
            // skipped without a word.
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
        // An add-in whose OnConnection did not succeed is still kept, so it also receives
        // OnStartupComplete and the shutdown calls.
        out.push_back(std::move(a));
    }
    // OnStartupComplete comes in a second pass, so each add-in hears it only after every one of
    // them has connected.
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
    // All add-ins hear OnBeginShutdown before any is disconnected; each object is then released
    // before the server that created it.
    for (LoadedAddin& a : addins) {
        Params custom;
        a.addin->OnDisconnection(DTExtensibility2::HostShutdown, custom);
        a.addin = nullptr;
        a.object.reset();
        a.server.reset();
    }
}

// Follows the "Standard" bar to the "Vorrel" popup and the "Send to Vorrel..." item in it; any
// missing link gives null, which clickSend reports as no add-in offering the command.
std::shared_ptr<CommandBarControl> sendCommand(const Inspector& inspector) {
    const auto bar = inspector.commandBars()->bar(QStringLiteral("Standard"));
    const auto popup = bar ? bar->controls()->find(QStringLiteral("Vorrel")) : nullptr;
    if (!popup || !popup->controls())
        return nullptr;
    return popup->controls()->find(QStringLiteral("Send to Vorrel..."));
}

// What the add-in showed while it handled a click: the texts of its boxes, and the task its
// dialog stored, which the dialog names in its property "vorrelTask".
class ClickWatch : public QObject {
  public:
    // The filter is installed on the application, so it sees events of every object while it
    // lives; clickSend keeps it only around the click.
    ClickWatch() { qApp->installEventFilter(this); }
    ~ClickWatch() override { qApp->removeEventFilter(this); }
    QStringList boxes;
    bool dialogShown = false;
    qint64 task = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool dialog = watched->objectName() == QLatin1String("dlgTranslate");
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                boxes << box->text();
            else if (dialog)
                dialogShown = true;
        } else if (event->type() == QEvent::Hide && dialog) {
            // The task is read when the dialog hides, so the value it holds as it closes is the
            // one kept; a dialog hidden without the property leaves task at -1.
            if (const QVariant id = watched->property("vorrelTask"); id.isValid())
                task = id.toLongLong();
        }
        // Returning false lets each event go on to its object: the watch only looks.
        return false;
    }
};

// A user who clicked a button in a mail client reads no standard error.
void showRefusal(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString(), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

// The returned result has no task and shown set, since the text is already in a box; code is the
// exit code RunMailHost passes on.
SendResult refuse(int code, const QString& logged, const QString& shown, QTextStream& err) {
    err << "vorrel-mail: " << logged << Qt::endl;
    showRefusal(shown);
    return SendResult{code, -1, shown, false, true};
}

SendResult clickSend(const Registry& registry, const MailMessage& message, QTextStream& err) {
    auto application = std::make_shared<Application>();
    // The message is open before the add-ins connect, as one opened in the client is.
    const auto inspector = application->openInspector(makeMailItem(message.subject, message.body), true);
    // Add-ins are loaded after the inspector is open and unloaded only after it is closed, so they
    // see the item the whole time.
    std::vector<LoadedAddin> addins = loadAddins(registry, application, err);
    SendResult result;
    const auto command = sendCommand(*inspector);
    if (command) {
        ClickWatch watch;
        command->click();
        result.task = watch.task;
        // Without a task the error says why: boxes the add-in showed win, joined by line breaks,
        // so boxes "A" and "B" give "A\nB" with shown set; only a dialog and no box means
        // cancelled; neither gives "Nothing was stored.".
        if (watch.task < 0) {
            result.shown = !watch.boxes.isEmpty();
            result.cancelled = !result.shown && watch.dialogShown;
            result.error = result.shown ? watch.boxes.join(QLatin1Char('\n'))
                           : result.cancelled
                               ? QStringLiteral("Nothing was stored: the dialog was cancelled.")
                               : QStringLiteral("Nothing was stored.");
        }
    }
    inspector->close();
    unloadAddins(addins);
    // The refusal comes after unloading, so the box is shown with no add-in loaded.
    if (!command) {
        const QString why = QStringLiteral("no add-in offers \"Send to Vorrel...\"");
        return refuse(1, why,
                      QStringLiteral("Vorrel's mail add-in cannot be used: ") + why + QLatin1Char('.'), err);
    }
    return result;
}
} // namespace

SendResult SendMail(const MailHostOptions& options, const QByteArray& raw, QTextStream& err) {
    const bool fromFile = !options.messageFile.isEmpty();
    QString why;
    // A file is parsed where it lies; a pipe has to be read first.
    const std::optional<MailMessage> message =
        fromFile ? ParseMailFile(options.messageFile, &why) : ParseMailMessage(raw, &why);
    // An unreadable message refuses with code 2, naming the file or standard input in the log and
    // giving the user the parser's reason.
    if (!message)
        return refuse(2,
                      (fromFile ? options.messageFile : QStringLiteral("standard input")) +
                          QStringLiteral(": ") + why,
                      (fromFile ? QStringLiteral("The mail in %1 cannot be read: ").arg(options.messageFile)
                                : QStringLiteral("The mail cannot be read: ")) +
                          why + QLatin1Char('.'),
                      err);

    // The add-ins register themselves into the registry this host reads.
    if (!options.registryRoot.isEmpty())
        Registry::setDefaultRoot(options.registryRoot);
    // The root is set before the standard registry is taken; registration is attempted only when
    // registered() finds the add-in missing.
    const Registry registry = Registry::standard();
    if (!registered(registry))
        if (const QString failed = registerAddin(options.addinFolder); !failed.isEmpty())
            return refuse(1, failed,
                          QStringLiteral("Vorrel's mail add-in cannot be used: ") + failed + QLatin1Char('.'),
                          err);
    return clickSend(registry, *message, err);
}

int RunMailHost(const MailHostOptions& options, QIODevice& input, QTextStream& err) {
    // With a message file the input is not read at all; otherwise all of it is read before
    // parsing.
    return SendMail(options, options.messageFile.isEmpty() ? input.readAll() : QByteArray(), err).code;
}

int MailHostMain(const QStringList& arguments, QIODevice& input, QIODevice& frames, QTextStream& out,
                 QTextStream& err) {
    MailHostOptions options;
    options.addinFolder = QCoreApplication::applicationDirPath();
    QStringList args = arguments.mid(1);
    // Thunderbird starts a native host with its manifest's path and the extension's id.
    if (StartedByThunderbird(args))
        return RunNativeHost(options, input, frames, err);
    bool native = false;
    bool install = false;
    // Options end at the first argument without a leading dash or at a lone "-", which stands for
    // the standard input; "--registry" without a folder after it falls through as an unknown
    // option and exits with 3.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("-")) &&
           args.first() != QLatin1String("-")) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--registry") && !args.isEmpty()) {
            options.registryRoot = args.takeFirst();
        } else if (opt == QLatin1String("--native")) {
            native = true;
        } else if (opt == QLatin1String("--install-thunderbird")) {
            install = true;
        } else if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            // Help prints and returns 0 at once, ignoring anything after it.
            out << "Usage: vorrel-mail [--registry FOLDER] [MESSAGE-FILE]\n"
                   "       vorrel-mail [--registry FOLDER] --native\n"
                   "       vorrel-mail --install-thunderbird\n"
                   "Adds a task to Vorrel from one mail message (RFC 822, as a .eml file or on standard "
                   "input).\n"
                   "  --registry FOLDER      the registry of add-ins (default "
                << Registry::standardRoot()
                << ")\n"
                   "  --native               answer Thunderbird's \"Send to Vorrel...\" (native messaging "
                   "on\n"
                   "                         standard input and output); also when Thunderbird starts it\n"
                   "  --install-thunderbird  let Thunderbird start this program for the current user\n";
            return 0;
        } else {
            err << "vorrel-mail: unknown option " << opt << " (try --help)" << Qt::endl;
            return 3;
        }
    }
    if ((native || install) && !args.isEmpty()) {
        err << "vorrel-mail: " << (native ? "--native" : "--install-thunderbird")
            << " takes no message file (try --help)" << Qt::endl;
        return 3;
    }
    // When both flags are given, installing wins and --registry has no effect on it.
    if (install)
        return InstallThunderbirdHost(QCoreApplication::applicationFilePath(), out, err);
    if (native)
        return RunNativeHost(options, input, frames, err);
    if (args.size() > 1) {
        err << "vorrel-mail: one message at a time (try --help)" << Qt::endl;
        return 3;
    }
    // A lone "-" leaves messageFile empty, so the message is read from input; for example
    // "--registry /r mail.eml" sets the root to /r and reads mail.eml.
    if (!args.isEmpty() && args.first() != QLatin1String("-"))
        options.messageFile = args.first();
    return RunMailHost(options, input, err);
}
