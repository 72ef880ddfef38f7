#pragma once

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

// Runs steps as soon as a modal window of kind W is up and active; a window still open afterwards
// is closed, so that a failed step cannot hang the test.
template <class W> class OnModal {
  public:
    explicit OnModal(std::function<void(W&)> steps) : m_steps(std::move(steps)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || QApplication::activeWindow() != w)
                return;
            m_timer.stop();
            const auto close = qScopeGuard([w] {
                if (w->isVisible())
                    w->reject();
                if (w->isVisible())
                    w->hide();
            });
            ran = true;
            m_steps(*w);
        });
        m_timer.start();
    }
    bool ran = false;

  private:
    QTimer m_timer;
    std::function<void(W&)> m_steps;
};

// Runs steps as soon as a window of kind W, as current() finds it, is up and visible: a modal
// window whose exec() does not return until it is closed, or a popup menu.
template <class W> class WhenShown {
  public:
    WhenShown(std::function<QWidget*()> current, std::function<void(W&)> steps)
        : m_current(std::move(current)), m_steps(std::move(steps)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* w = qobject_cast<W*>(m_current());
            if (!w || !w->isVisible())
                return;
            m_timer.stop();
            ran = true;
            m_steps(*w);
        });
        m_timer.start();
    }
    bool ran = false;

  private:
    QTimer m_timer;
    std::function<QWidget*()> m_current;
    std::function<void(W&)> m_steps;
};

// Near the left end, where a check box or radio button has its mark, whatever width its layout gave it.
inline void clickMark(QWidget* w) {
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(std::min(8, w->width() / 2), w->height() / 2));
}
