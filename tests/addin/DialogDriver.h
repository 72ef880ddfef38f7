#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// While it lives, runs action once on the "Add To Vorrel" dialog as soon as it shows, from inside
// its modal loop, and closes the dialog if the action left it open (a failed check).
class DialogDriver {
  public:
    explicit DialogDriver(std::function<void(QWidget* dialog)> action);
    ~DialogDriver();
    bool ran() const { return m_count > 0; }
    int count() const { return m_count; }
    // Runs action on every dialog that shows from now on, not only the first.
    void driveEach() { m_each = true; }

  private:
    std::unique_ptr<QTimer> m_timer;
    std::function<void(QWidget*)> m_action;
    int m_count = 0;
    bool m_each = false;
};
