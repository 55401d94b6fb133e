#include "platform/ui/component.h"
#include "platform/ui/timer.h"
#include "uitest.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace platform;

namespace {

// Counts the ticks of a timer; the handler stays in place, so that what
// starts and stops the timer is only what the test does to it.
class Ticks {
public:
    explicit Ticks(TTimer& t) {
        t.SetOnTimer([this, &t](QObject* sender) {
            EXPECT_EQ(sender, &t);
            ++count_;
        });
    }
    // The ticks while the event loop runs for ms.
    int Within(int ms) {
        int before = count_;
        ProcessFor(ms);
        return count_ - before;
    }

private:
    int count_ = 0;
};

TEST(Timer, TicksOnlyWhenEnabledWithAnIntervalAboveZero) {
    struct Case {
        bool enabled;
        int interval;
        bool ticks;
    } cases[] = {
        {true, 0, false},
        {true, -5, false},
        {false, 10, false},
        {true, 10, true},
    };
    for (const auto& c : cases) {
        // The handler given last and first.
        for (bool handlerFirst : {false, true}) {
            TTimer t;
            std::optional<Ticks> ticks;
            if (handlerFirst) ticks.emplace(t);
            t.SetEnabled(c.enabled);
            t.SetInterval(c.interval);
            if (!handlerFirst) ticks.emplace(t);
            EXPECT_EQ(ticks->Within(200) > 0, c.ticks) << c.enabled << " " << c.interval << " " << handlerFirst;
        }
    }
}

TEST(Timer, IntervalAndEnabledWorkByNameAndFromOtherThreads) {
    TTimer t;
    EXPECT_TRUE(t.Enabled());
    EXPECT_EQ(t.Interval(), 1000);
    Ticks ticks(t);
    EXPECT_TRUE(SetPropByName(&t, "interval", 10));
    EXPECT_GT(ticks.Within(200), 0);
    EXPECT_TRUE(SetPropByName(&t, "Interval", 0));
    EXPECT_EQ(ticks.Within(200), 0);
    // A stopped timer started from another thread ticks on its own thread.
    std::thread([&] { t.SetInterval(10); }).join();
    EXPECT_GT(ticks.Within(200), 0);
    t.SetEnabled(false);
    EXPECT_EQ(ticks.Within(100), 0);
    std::thread([&] { t.SetEnabled(true); }).join();
    EXPECT_TRUE(t.Enabled());
    EXPECT_GT(ticks.Within(200), 0);
    std::thread([&] { t.SetEnabled(false); }).join();
    EXPECT_EQ(ticks.Within(200), 0);
}

TEST(Timer, TheSameIntervalSetAgainKeepsTheCountRunning) {
    // A faster timer sets the slower one's interval on every tick of its own.
    // The test counts ticks, not time: in every pass of the loop the faster
    // one is due before the slower one, however late the pass comes.
    TTimer slow, fast;
    int slowTicks = 0, fastTicks = 0;
    slow.SetInterval(100);
    slow.SetOnTimer([&](QObject*) { ++slowTicks; });
    fast.SetInterval(10);

    // Set to what it already is, the slower one still fires.
    fast.SetOnTimer([&](QObject*) {
        ++fastTicks;
        slow.SetInterval(100);
    });
    ASSERT_TRUE(ProcessUntil([&] { return slowTicks > 0; }));

    // Another interval starts the count again: it keeps the timer from firing.
    // The count starts again here as well, so that where the first part left
    // the slower count (its tick may be due this very moment) plays no part.
    int next = 100;
    fast.SetOnTimer([&](QObject*) {
        ++fastTicks;
        slow.SetInterval(next = 201 - next);
    });
    slow.SetInterval(next = 201 - next);
    slowTicks = fastTicks = 0;
    // Three intervals of the slower timer.
    ASSERT_TRUE(ProcessUntil([&] { return fastTicks >= 30; }));
    EXPECT_EQ(slowTicks, 0);
}

TEST(Timer, AHandlerMayFreeItsTimer) {
    QPointer<TTimer> t = new TTimer;
    int calls = 0;
    t->SetInterval(5);
    t->SetOnTimer([&](QObject* sender) {
        ++calls;
        Free(sender);
    });
    ASSERT_TRUE(ProcessUntil([&] { return t.isNull(); }));
    ProcessFor(50);
    EXPECT_EQ(calls, 1);
}

TEST(Timer, AnOwnedTimerGoesWithItsOwner) {
    auto* owner = new QObject;
    QPointer<TTimer> t = new TTimer(owner);
    EXPECT_EQ(Owner(t), owner);
    delete owner;
    EXPECT_TRUE(t.isNull());
}

}  // namespace
