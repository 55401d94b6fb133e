// A signal to end quits the event loop, which then returns normally.
#include "platform/ui/endsignals.h"
#include "platform/ui/form.h"
#include "uitest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace platform;

namespace {

// Ends a loop that a signal failed to end, so that a fault fails the test
// instead of hanging it. Stopped when it goes, so it never ends a later loop.
class Watchdog {
public:
    Watchdog() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            QCoreApplication::exit(99);
        });
        timer_.start(20000);
    }
    bool Fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

TEST(EndSignals, EachSignalToEndQuitsTheRunningLoop) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::vector<int> seen;
        EndSignals watcher([&](int s) { seen.push_back(s); });
        Watchdog watchdog;
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(watchdog.Fired());
        EXPECT_EQ(seen, std::vector<int>{signal});
        EXPECT_EQ(EndSignals::Received(), signal);
    }
    EXPECT_EQ(EndSignals::Received(), 0);
}

TEST(EndSignals, ASignalBeforeTheLoopRunsEndsItWhenItStarts) {
    EndSignals watcher;
    std::raise(SIGTERM);
    Watchdog watchdog;
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(watchdog.Fired());
}

TEST(EndSignals, ASignalInANestedLoopEndsItAndTheMainLoopDoesNotStart) {
    EndSignals watcher;
    // A dialog's loop during start-up, before the main loop runs.
    QEventLoop dialog;
    Watchdog watchdog;
    QTimer::singleShot(0, [] { std::raise(SIGINT); });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(RunApplication(), 0);
    EXPECT_FALSE(watchdog.Fired());
}

TEST(EndSignals, TheFormerActionsComeBackWhenTheWatcherGoes) {
    static volatile std::sig_atomic_t formerRan;
    formerRan = 0;
    struct sigaction former = {}, saved[3] = {};
    former.sa_handler = [](int) { formerRan = formerRan + 1; };
    sigemptyset(&former.sa_mask);
    const int ends[] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 3; ++i) sigaction(ends[i], &former, &saved[i]);
    {
        EndSignals watcher;
        struct sigaction now = {};
        sigaction(SIGTERM, nullptr, &now);
        EXPECT_NE(now.sa_handler, former.sa_handler);
    }
    for (int s : ends) std::raise(s);
    EXPECT_EQ(formerRan, 3);
    // A signal that came while no loop ran is not handed to the next watcher.
    {
        EndSignals watcher;
        std::raise(SIGTERM);
    }
    {
        EndSignals watcher;
        QTimer::singleShot(0, [] { QCoreApplication::exit(5); });
        EXPECT_EQ(QCoreApplication::exec(), 5);
        EXPECT_EQ(EndSignals::Received(), 0);
    }
    for (int i = 0; i < 3; ++i) sigaction(ends[i], &saved[i], nullptr);
}

}  // namespace
