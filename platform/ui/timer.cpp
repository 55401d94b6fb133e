#include "platform/ui/timer.h"

#include "platform/kernel/report.h"

#include <QThread>
#include <QTimer>

namespace platform {

TTimer::TTimer(QObject* owner) : QObject(nullptr), timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { Fire(); });
    if (owner) SetOwner(this, owner);
}

TTimer::~TTimer() = default;

void TTimer::Fire() {
    if (!onTimer_ || !Active()) return;
    // The handler may free the timer: keep a copy, and the names a report
    // gives.
    TNotifyEvent h = onTimer_;
    const QString name = Name(this);
    const QString owner = Name(Owner(this));
    try {
        h(this);
    } catch (...) {
        ReportCurrentException(QStringLiteral("timer %1 of %2").arg(name, owner).toStdString());
    }
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled_.exchange(enabled) != enabled) RequestUpdate();
}

void TTimer::SetInterval(int ms) {
    if (ms < 0) ms = 0;
    // A new interval starts the count again, as the form library's timer
    // does; the same interval set again leaves the count running, so a timer
    // whose interval is set on every pass of a faster one still fires.
    if (interval_.exchange(ms) != ms) RequestUpdate();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    hasHandler_.store(bool(onTimer_));
    RequestUpdate();
}

bool TTimer::Active() const { return enabled_.load() && interval_.load() > 0 && hasHandler_.load(); }

void TTimer::RequestUpdate() {
    if (QThread::currentThread() == thread())
        Update();
    else
        QMetaObject::invokeMethod(
            this, [this] { Update(); }, Qt::QueuedConnection);
}

void TTimer::Update() {
    timer_->stop();
    if (Active()) timer_->start(interval_.load());
}

}  // namespace platform
