#pragma once

// Timing helpers shared by the benchmark programs.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <time.h>

namespace {

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

// Processor time of the process: on a machine shared with builds it varies far less than the
// elapsed time, so it is reported beside it.
[[maybe_unused]] qint64 cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

[[maybe_unused]] double medianMs(QList<qint64> ns) {
    if (ns.isEmpty())
        return 0;
    std::sort(ns.begin(), ns.end());
    const qsizetype n = ns.size();
    return n % 2 ? ms(ns[n / 2]) : (ms(ns[n / 2 - 1]) + ms(ns[n / 2])) / 2;
}

[[maybe_unused]] double bestMs(const QList<qint64>& ns) {
    return ns.isEmpty() ? 0 : ms(*std::min_element(ns.begin(), ns.end()));
}

void processEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

[[maybe_unused]] bool waitExposed(QWidget& w, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        processEvents();
        if (w.windowHandle() && w.windowHandle()->isExposed())
            return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace
