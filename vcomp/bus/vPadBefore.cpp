/*
 * Works out how long the line must still stay quiet and sleeps for that time. AfterSend records
 * the moment and slave of a send, and PauseMs measures the next one against them, so it has to
 * follow the send it describes.
 */
#include "vcomp/bus/vPadBefore.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/threadcontext.h"
#include "vcomp/text/vdouble.h"

void TPadBefore::WaitBefore(int) {}
void TPadBefore::AfterSend(int) {}
QString TPadBefore::StateText() { return QString(); }

namespace {

void SleepUnlessStopped(unsigned Ms) {
    if (platform::Event* stop = platform::CurrentStopEvent())
        stop->Wait(Ms);
    else
        platform::SleepMs(Ms);
}

}  // namespace

TPadBeforeByTime::TPadBeforeByTime(TSource MinDt, TSource MinDtSame)
    : FMinDt(std::move(MinDt)),
      FMinDtSame(std::move(MinDtSame)),
      FNow(platform::MonotonicSeconds),
      FSleep(SleepUnlessStopped) {}

void TPadBeforeByTime::SetClock(TClock Now, TSleep Sleep) {
    FNow = std::move(Now);
    FSleep = std::move(Sleep);
}

unsigned TPadBeforeByTime::PauseMs(int Slave) const {
    double p = FMinDt ? FMinDt() : 0.01;
    if (FMinDtSame && Slave == FLastSlave.load()) {
        const double same = FMinDtSame();
        if (same >= 0) p = same;
    }
    if (p <= 1e-9) return 0;
    double e = FNow() - FLastSend.load();
    // FLastSend starts at -1e9, so the very first send ends up here and goes out without a wait.
    if (e > 3) e = -1;
    if (e < 0 || e >= p) return 0;
    // With p at 0.5 and e at 0.25 the result is 250 ms; the cast drops any fraction.
    return static_cast<unsigned>((p - e) * 1000);
}

void TPadBeforeByTime::WaitBefore(int Slave) {
    if (const unsigned ms = PauseMs(Slave)) FSleep(ms);
}

void TPadBeforeByTime::AfterSend(int Slave) {
    FLastSend.store(FNow());
    FLastSlave.store(Slave);
}

QString TPadBeforeByTime::StateText() {
    return RealToStr(4, FNow()) + QLatin1Char(' ') + RealToStr(4, FLastSend.load());
}
