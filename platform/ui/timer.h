// The timer component of the forms.
//
// It ticks on the thread that made it (the user-interface thread) while it is
// Enabled, its Interval is above 0 and it has an OnTimer handler; an Interval
// of 0 never fires. Setting Enabled or Interval from another thread takes
// effect on the timer's own thread. An exception out of the handler ends that
// tick and is reported ("timer <Name> of <owner's Name>"); the timer goes on.
#pragma once

#include "platform/ui/component.h"

#include <QObject>

#include <atomic>

class QTimer;

namespace platform {

class TTimer : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)

public:
    explicit TTimer(QObject* owner = nullptr);
    ~TTimer() override;

    bool Enabled() const { return enabled_.load(); }
    void SetEnabled(bool enabled);
    // Milliseconds; below 0 counts as 0.
    int Interval() const { return interval_.load(); }
    void SetInterval(int ms);
    // Assign on the timer's own thread.
    void SetOnTimer(TNotifyEvent handler);
    const TNotifyEvent& OnTimer() const { return onTimer_; }

    // True while ticks are due.
    bool Active() const;

private:
    void Fire();
    void Update();
    void RequestUpdate();

    std::atomic<bool> enabled_{true};
    std::atomic<int> interval_{1000};
    TNotifyEvent onTimer_;
    std::atomic<bool> hasHandler_{false};
    QTimer* timer_;
};

}  // namespace platform
