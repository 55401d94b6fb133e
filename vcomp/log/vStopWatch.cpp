/*
 * Both timers measure differences of the steady clock: one keeps a fixed start and shifts an
 * offset, the other adds finished runs to a total in days.
 */
#include "vcomp/log/vStopWatch.h"

namespace {

constexpr double SecondsPerDay = 24.0 * 3600.0;

double SecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

TPerfStopWatch::TPerfStopWatch(double StartValue) : FStart(std::chrono::steady_clock::now()) { Restart(StartValue); }

// Only the offset moves: at a reading of 10 s, StartValue 3 makes it 7, so Elapsed gives 3.
void TPerfStopWatch::Restart(double StartValue) { FOffset = Reading() - StartValue; }

double TPerfStopWatch::Elapsed() const { return Reading() - FOffset; }

double TPerfStopWatch::Reading() const { return SecondsSince(FStart); }

TLapTimer::TLapTimer() : FStartTime(std::chrono::steady_clock::now()) {}

void TLapTimer::Start() {
    if (FRunning) return;
    FStartTime = std::chrono::steady_clock::now();
    FRunning = true;
}

void TLapTimer::Stop() {
    if (!FRunning) return;
    // Taken while FRunning is still true; otherwise Elapsed would leave out the current run.
    FAccumulated = Elapsed();
    FRunning = false;
}

void TLapTimer::Reset() {
    FAccumulated = 0;
    FStartTime = std::chrono::steady_clock::now();
}

double TLapTimer::Elapsed() const {
    double e = FAccumulated;
    if (FRunning) e += SecondsSince(FStartTime) / SecondsPerDay;
    return e;
}

void TLapTimer::SetRunning(bool Run) {
    if (Run && !FRunning)
        Start();
    else if (!Run && FRunning)
        Stop();
}
