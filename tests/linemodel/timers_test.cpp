// The timers only call the tick logic: a running motor and a working blade
// move when the event loop runs. A generous watchdog ends the wait.
#include "linemodel/model/Cutter.h"
#include "linemodel/model/Motors.h"
#include "linemodel/model/Sheets.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool RunEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer watchdog(30000);
    while (!done()) {
        if (watchdog.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace

TEST(Timers, ARunningLineMovesItsSheetFromTheEventLoop) {
    TsLine line;
    TSheet sheet;
    line.SetSheet(&sheet);
    line.SetRpm(1);
    line.SetRatio(1);
    line.SetSpeed(-5);
    EXPECT_TRUE(RunEventsUntil([&] { return sheet.GetX() <= -10; }));
    line.SetSpeed(0);
    const double stopped = sheet.GetX();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(sheet.GetX(), stopped);
}

TEST(Timers, AWorkingBladeReportsFromTheEventLoop) {
    TCutter cutter;
    cutter.SetFast(true);
    TBlade& up = *cutter.BladeUpper();
    up.AutoCut = true;
    up.TimeRet = 0;
    bool back = false;
    up.OnBlade = [&](TBlade*, TBladeMessage m) { back = back || m == bmReturnDone; };
    up.Work();
    EXPECT_TRUE(RunEventsUntil([&] { return back; }));
    EXPECT_FALSE(up.Running());
}
