#include "uParentedWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {
QList<TParentedForm*>& forms() {
    static QList<TParentedForm*> list;
    return list;
}

// The native id of a window that has one, without making one for a window that has none yet.
automation::WindowHandle handleOf(QObject* object) {
    if (auto* w = qobject_cast<QWidget*>(object))
        return w->isWindow() ? automation::WindowHandle(w->internalWinId()) : 0;
    if (auto* w = qobject_cast<QWindow*>(object))
        return w->handle() ? automation::WindowHandle(w->winId()) : 0;
    return 0;
}

QWindow* windowOf(automation::WindowHandle handle) {
    if (handle == 0)
        return nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && automation::WindowHandle(w->winId()) == handle)
            return w;
    return nullptr;
}
} // namespace

// Watches every close request and every destroyed window of the application, as a message hook
// on the client's user-interface thread would, and frees the parented windows they own. Looks
// first and always lets the event go on.
class OwnerWatch : public QObject {
  public:
    static void ensure() {
        static QPointer<OwnerWatch> watch;
        if (!watch && qApp) {
            watch = new OwnerWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool closing = event->type() == QEvent::Close ||
                             (event->type() == QEvent::PlatformSurface &&
                              static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                                  QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed);
        if (!closing || forms().isEmpty())
            return false;
        const automation::WindowHandle handle = handleOf(watched);
        if (handle == 0)
            return false;
        for (qsizetype i = forms().size() - 1; i >= 0; --i) {
            if (i >= forms().size())
                continue;
            TParentedForm* f = forms().at(i);
            if (f->ParentWindow() == handle && f->windowHandle() != watched && f != watched)
                f->ownerClosing();
        }
        return false;
    }

  private:
    using QObject::QObject;
};

TParentedForm::TParentedForm(automation::WindowHandle parentWindow) : m_parentWindow(parentWindow) {
    forms().append(this);
    OwnerWatch::ensure();
}

TParentedForm::~TParentedForm() {
    forms().removeAll(this);
}

const QList<TParentedForm*>& TParentedForm::ParentedForms() {
    return forms();
}

automation::WindowHandle TParentedForm::ForegroundWindow() {
    if (QWindow* w = QGuiApplication::focusWindow())
        return automation::WindowHandle(w->winId());
    if (QWidget* w = QApplication::activeWindow())
        return automation::WindowHandle(w->winId());
    return 0;
}

QWidget* TParentedForm::widgetOf(automation::WindowHandle handle) {
    if (handle == 0)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (automation::WindowHandle(w->internalWinId()) == handle)
            return w;
    return nullptr;
}

void TParentedForm::showEvent(QShowEvent* event) {
    // Owned, not parented: the client's window must not delete this one behind its owner's back.
    if (QWindow* owner = windowOf(m_parentWindow))
        if (windowHandle() && windowHandle()->transientParent() != owner)
            windowHandle()->setTransientParent(owner);
    QDialog::showEvent(event);
}

int TParentedForm::exec() {
    winId(); // the native window exists before it is shown, so that the owner can be set
    if (QWindow* owner = windowOf(m_parentWindow))
        windowHandle()->setTransientParent(owner);
    // An owner that went before the window was shown takes the window with it.
    if (m_ownerGone)
        return QDialog::Rejected;
    m_inExec = true;
    const int result = QDialog::exec();
    m_inExec = false;
    return result;
}

void TParentedForm::ownerClosing() {
    // Whoever created the window frees it; here it only ends, so that nothing is freed while its
    // creator still runs (a message box of its preparation may be what let the owner close).
    m_ownerGone = true;
    if (m_inExec)
        done(QDialog::Rejected);
    else
        hide();
}
