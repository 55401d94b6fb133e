// Helpers of the user-interface tests.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Runs the event loop until done() or a generous time-out; false on the
// time-out.
template <class F>
bool ProcessUntil(F done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for ms milliseconds.
inline void ProcessFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
