#pragma once

#include "automation/InprocServer.h"
#include "automation/OutlookModel.h"

#include <QWidget>

#include <functional>
#include <memory>

// Plays the mail client for the add-in: an application whose explorer and inspector windows open
// and close, with selections, items, editors, command bars and clicks. The add-in is created
// through its class factory and connected as the client does.
class ScriptedOutlook {
  public:
    using Application = automation::outlook::Application;
    using Explorer = automation::outlook::Explorer;
    using Inspector = automation::outlook::Inspector;
    using WindowObject = automation::outlook::WindowObject;
    using Control = automation::outlook::CommandBarControl;

    ScriptedOutlook();
    ~ScriptedOutlook();

    std::shared_ptr<Application> app = std::make_shared<Application>();

    // Creates the add-in object through DllGetClassObject and calls OnConnection.
    automation::HResult connect();
    automation::HResult disconnect();
    automation::DTExtensibility2* addin() const { return m_addin; }
    automation::ObjectPtr addinObject() const { return m_object; }
    // The add-in's window objects.
    int explorerObjects() const;
    int inspectorObjects() const;

    // A window of the client; with a real (offscreen) window when windowed, whose closing by the
    // user closes the explorer or inspector.
    std::shared_ptr<Explorer> openExplorer(bool silently = false, bool windowed = false);
    std::shared_ptr<Inspector> openInspector(const automation::Variant& item, bool silently = false,
                                             bool windowed = false);
    QWidget* windowOf(const WindowObject& w) const;

    // The popup "Vorrel" on the window's "Standard" bar and the "Send to Vorrel..." inside it.
    static std::shared_ptr<Control> popup(const WindowObject& w);
    static std::shared_ptr<Control> sendButton(const WindowObject& w);

  private:
    void attachWindow(const std::shared_ptr<WindowObject>& w, const QString& title);
    automation::ObjectPtr m_object;
    automation::DTExtensibility2* m_addin = nullptr;
    std::vector<QWidget*> m_windows;
};
