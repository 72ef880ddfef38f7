/*
 * Acts as the mail client for the add-in. connect asks the library's DllGetClassObject for the
 * class factory, creates the add-in object through it and calls OnConnection with the scripted
 * Application. Explorers and inspectors open either through the Application alone or with a real
 * widget whose handle the window object carries. The widgets are owned in m_windows and deleted
 * with the fixture, after the add-in has been disconnected and its object released.
 */
#include "ScriptedOutlook.h"

#include "uAddin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtTest>

using namespace automation;
using namespace automation::outlook;

namespace {
// A client window: closing it closes its explorer or inspector, as the client's would.
class HostWindow : public QWidget {
  public:
    explicit HostWindow(std::weak_ptr<WindowObject> object) : m_object(std::move(object)) {}

  protected:
    // The weak_ptr keeps the widget from holding the window object alive; if the object is already
    // gone, only the widget closes.
    void closeEvent(QCloseEvent* event) override {
        if (auto o = m_object.lock())
            o->close();
        QWidget::closeEvent(event);
    }

  private:
    std::weak_ptr<WindowObject> m_object;
};
} // namespace

ScriptedOutlook::ScriptedOutlook() = default;

ScriptedOutlook::~ScriptedOutlook() {
    // A connect that returned an error still set m_addin, so that add-in is disconnected here too.
    if (m_addin)
        disconnect();
    m_object.reset();
    for (QWidget* w : m_windows)
        delete w;
}

HResult ScriptedOutlook::connect() {
    ObjectPtr factory;
    HResult hr = DllGetClassObject(VorrelMail_TLB::CLASS_Marrowin, IID_IClassFactory, factory);
    if (!succeeded(hr))
        return hr;
    // A reference dynamic_cast throws std::bad_cast if the factory is not a ClassFactory.
    m_object = dynamic_cast<ClassFactory&>(*factory).createInstance(DTExtensibility2::iid);
    // Not owning: it points into m_object and is valid only while m_object lives.
    m_addin = dynamic_cast<DTExtensibility2*>(m_object.get());
    Params custom;
    return m_addin->OnConnection(app, DTExtensibility2::Startup, m_object, custom);
}

HResult ScriptedOutlook::disconnect() {
    Params custom;
    const HResult hr = m_addin->OnDisconnection(DTExtensibility2::HostShutdown, custom);
    // Cleared so the destructor does not disconnect a second time.
    m_addin = nullptr;
    return hr;
}

int ScriptedOutlook::explorerObjects() const {
    // Requires connect() to have created the object first.
    return dynamic_cast<TVorrel&>(*m_object).explorerCount();
}
int ScriptedOutlook::inspectorObjects() const {
    return dynamic_cast<TVorrel&>(*m_object).inspectorCount();
}

void ScriptedOutlook::attachWindow(const std::shared_ptr<WindowObject>& w, const QString& title) {
    auto* window = new HostWindow(w);
    window->setWindowTitle(title);
    window->setObjectName(title);
    window->resize(640, 480);
    window->show();
    // The handle stored on the object is what windowOf compares later.
    w->setWindow(WindowHandle(window->winId()));
    m_windows.push_back(window);
}

QWidget* ScriptedOutlook::windowOf(const WindowObject& w) const {
    for (QWidget* window : m_windows)
        if (const_cast<WindowObject&>(w).supports(IID_IOleWindow) &&
            WindowHandle(window->winId()) == const_cast<WindowObject&>(w).window())
            return window;
    // Also reached for objects opened without a window.
    return nullptr;
}

std::shared_ptr<Explorer> ScriptedOutlook::openExplorer(bool silently, bool windowed) {
    if (!windowed)
        return app->openExplorer(silently);
    // The window exists before the client announces the explorer.
    auto e = std::make_shared<Explorer>(*app);
    attachWindow(e, QStringLiteral("Inbox - Outlook"));
    // addSilently is how the tests open windows before connect, so the add-in finds them only by
    // walking the collections.
    silently ? app->explorers()->addSilently(e) : app->explorers()->add(e);
    return e;
}

std::shared_ptr<Inspector> ScriptedOutlook::openInspector(const Variant& item, bool silently, bool windowed) {
    if (!windowed)
        return app->openInspector(item, silently);
    auto i = std::make_shared<Inspector>(*app, item);
    attachWindow(i, QStringLiteral("Message - Outlook"));
    // Made the active inspector before the collection announces it.
    app->setActiveInspector(i);
    silently ? app->inspectors()->addSilently(i) : app->inspectors()->add(i);
    return i;
}

std::shared_ptr<CommandBarControl> ScriptedOutlook::popup(const WindowObject& w) {
    const auto bar = w.commandBars()->bar(QStringLiteral("Standard"));
    // Null when the window has no "Standard" bar or the bar has no control captioned "Vorrel".
    return bar ? bar->controls()->find(QStringLiteral("Vorrel")) : nullptr;
}

std::shared_ptr<CommandBarControl> ScriptedOutlook::sendButton(const WindowObject& w) {
    const auto p = popup(w);
    // Checked because a control without a controls collection has nothing to search.
    return p && p->controls() ? p->controls()->find(QStringLiteral("Send to Vorrel...")) : nullptr;
}
