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
    bool ran() const { return m_ran; }

  private:
    std::unique_ptr<QTimer> m_timer;
    std::function<void(QWidget*)> m_action;
    bool m_ran = false;
};
