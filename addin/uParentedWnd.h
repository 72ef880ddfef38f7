#pragma once

#include "automation/Object.h"

#include <QDialog>
#include <QList>

// A window owned by a window of the mail client: it stays in front of that window, and when that
// window is closed or destroyed it goes too.
class TParentedForm : public QDialog {
    Q_OBJECT
  public:
    // parentWindow 0: no owner, a window of its own.
    explicit TParentedForm(automation::WindowHandle parentWindow);
    ~TParentedForm() override;

    automation::WindowHandle ParentWindow() const { return m_parentWindow; }
    // The owner as a widget of this process, for message boxes; null when it is none of ours.
    QWidget* ownerWidget() const { return widgetOf(m_parentWindow); }
    static QWidget* widgetOf(automation::WindowHandle handle);

    int exec() override;

    // Every live parented window, oldest first.
    static const QList<TParentedForm*>& ParentedForms();
    // The window the user is working in: the client's foreground window.
    static automation::WindowHandle ForegroundWindow();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    friend class OwnerWatch;
    // The owner is closing: the window ends with Cancel, and its creator frees it.
    void ownerClosing();

    automation::WindowHandle m_parentWindow;
    bool m_inExec = false;
    bool m_ownerGone = false;
};
