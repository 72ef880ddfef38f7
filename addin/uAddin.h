#pragma once

#include "VorrelMail_TLB.h"
#include "uOutlookEvents.h"

#include "automation/InprocServer.h"

#include <memory>
#include <vector>

class TVorrel;
class TAddinExplorer;
class TAddinInspector;

// One command bar control the add-in created or took over: its click goes to the add-in.
class TAddinOutlookButton : public TOutlookCommandBarButton {
  public:
    TAddinExplorer* Explorer = nullptr; // the owner window: one of the two
    TAddinInspector* Inspector = nullptr;
};

using ButtonList = std::vector<std::unique_ptr<TAddinOutlookButton>>;

// The add-in's object for one open folder window, with the buttons it put there.
class TAddinExplorer : public TOutlookExplorer {
  public:
    ~TAddinExplorer() override;
    ButtonList Buttons;
};

// The add-in's object for one opened item window, with the buttons it put there.
class TAddinInspector : public TOutlookInspector {
  public:
    ~TAddinInspector() override;
    ButtonList Buttons;
};

// The add-in object: connected to the mail client's application, it follows every folder and
// item window and puts "Send to Vorrel..." into each.
class TVorrel : public automation::Object, public automation::DTExtensibility2 {
  public:
    TVorrel();
    ~TVorrel() override;

    bool supports(const QUuid& iid) const override;

    automation::HResult OnConnection(const ObjectPtr& application, int connectMode,
                                     const ObjectPtr& addInInst, Params& custom) override;
    automation::HResult OnDisconnection(int removeMode, Params& custom) override;
    automation::HResult OnAddInsUpdate(Params& custom) override;
    automation::HResult OnStartupComplete(Params& custom) override;
    automation::HResult OnBeginShutdown(Params& custom) override;

    // The number of window objects it holds, for the host's own checks.
    int explorerCount() const { return int(ExplorerList.size()); }
    int inspectorCount() const { return int(InspectorList.size()); }

  private:
    void HandleNewExplorer(const ObjectPtr& explorer);
    void HandleNewInspector(const ObjectPtr& inspector);
    void HandleExplorerActivate(TAddinExplorer* explorer);
    void HandleSelectionChange(TAddinExplorer* explorer);
    void HandleExplorerClose(TAddinExplorer* explorer);
    void HandleInspectorClose(TAddinInspector* inspector);
    void HandleOptionsPagesAdd(const ObjectPtr& pages);
    void HandleButtonClick(TAddinOutlookButton* button);

    TAddinOutlookButton* AddCommandButton(TAddinExplorer* explorer, TAddinInspector* inspector,
                                          const automation::Variant& parent, const QString& caption,
                                          bool beginGroup, int controlType);
    // Puts the popup "Vorrel" with "Send to Vorrel..." on the window's "Standard" bar; any
    // failure ends it quietly, keeping what was made.
    void AddButtons(TAddinExplorer* explorer, TAddinInspector* inspector, const ObjectPtr& window);
    void AddExplorerButtons(TAddinExplorer* explorer);
    void FreeWindows();
    void Retire(std::unique_ptr<automation::OleServer> window);
    void FreeRetired();

    automation::Variant HostApplication;
    std::unique_ptr<TOutlookInspectors> InspectorsSink;
    std::vector<std::unique_ptr<TAddinInspector>> InspectorList;
    std::unique_ptr<TOutlookExplorers> ExplorersSink;
    std::vector<std::unique_ptr<TAddinExplorer>> ExplorerList;
    std::unique_ptr<TOutlookApplication> ApplicationSink;

    // Window objects closed or dropped: their own event may still be running, and a click runs
    // on inside one of their buttons while its dialog is open, so they go later.
    int m_clicking = 0;
    std::vector<std::unique_ptr<automation::OleServer>> m_retired;
};

// Makes a new TVorrel for every request.
class TVorrelFactory : public automation::ClassFactory {
  public:
    automation::ObjectPtr createInstance(const QUuid& iid) override;
    void lockServer(bool lock) override;
    // The add-in key of the mail client: written on registration, removed on unregistration.
    static void UpdateRegistry(bool registering);
    static automation::ServerInfo serverInfo(const QString& serverPath);
};

// The in-process server's entry points.
extern "C" {
__attribute__((visibility("default"))) automation::HResult
DllGetClassObject(const QUuid& clsid, const QUuid& iid, automation::ObjectPtr& out);
__attribute__((visibility("default"))) automation::HResult DllCanUnloadNow();
__attribute__((visibility("default"))) automation::HResult DllRegisterServer();
__attribute__((visibility("default"))) automation::HResult DllUnregisterServer();
}

namespace VorrelMail {
inline const QString ProgID = QStringLiteral("VorrelMail.Marrowin");
inline const QString AddinKey =
    QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins\\VorrelMail.Marrowin");
// The library file the server was loaded from; empty when it cannot be found.
QString ServerPath();
} // namespace VorrelMail
