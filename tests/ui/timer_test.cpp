#include "platform/ui/component.h"
#include "platform/ui/timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

namespace {

int TicksWithin(TTimer& t, int ms) {
    int ticks = 0;
    t.SetOnTimer([&](QObject* sender) {
        EXPECT_EQ(sender, &t);
        ++ticks;
    });
    QElapsedTimer el;
    el.start();
    while (el.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.SetOnTimer({});
    return ticks;
}

TEST(Timer, TicksOnlyWhenEnabledWithAnIntervalAboveZero) {
    struct Case { bool enabled; int interval; bool ticks; } cases[] = {
        {true, 0, false}, {true, -5, false}, {false, 10, false}, {true, 10, true},
    };
    for (const auto& c : cases) {
        TTimer t;
        t.SetEnabled(c.enabled);
        t.SetInterval(c.interval);
        EXPECT_EQ(TicksWithin(t, 200) > 0, c.ticks) << c.enabled << " " << c.interval;
    }
}

TEST(Timer, IntervalAndEnabledWorkByNameAndFromOtherThreads) {
    TTimer t;
    EXPECT_TRUE(t.Enabled());
    EXPECT_EQ(t.Interval(), 1000);
    EXPECT_TRUE(SetPropByName(&t, "interval", 10));
    EXPECT_GT(TicksWithin(t, 200), 0);
    EXPECT_TRUE(SetPropByName(&t, "Interval", 0));
    EXPECT_EQ(TicksWithin(t, 200), 0);
    t.SetInterval(10);
    std::thread([&] { t.SetEnabled(false); }).join();
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(TicksWithin(t, 200), 0);
    std::thread([&] { t.SetEnabled(true); }).join();
    EXPECT_GT(TicksWithin(t, 200), 0);
}

TEST(Timer, AnOwnedTimerGoesWithItsOwner) {
    auto* owner = new QObject;
    QPointer<TTimer> t = new TTimer(owner);
    EXPECT_EQ(Owner(t), owner);
    delete owner;
    EXPECT_TRUE(t.isNull());
}

}  // namespace
