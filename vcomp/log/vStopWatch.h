// Stopwatches on the monotonic clock: their readings never jump with a change
// of the wall clock. Each belongs to its one owner (no lock).
#pragma once

#include <chrono>

// A high-resolution stopwatch for timing inside the I/O and positioning code.
class TPerfStopWatch {
public:
    // Elapsed starts at StartValue seconds.
    explicit TPerfStopWatch(double StartValue = 0);
    // Elapsed becomes StartValue now and runs on from there.
    void Restart(double StartValue = 0);
    // Seconds since the last Restart, plus the value given to it.
    double Elapsed() const;

private:
    double Reading() const;  // seconds since construction
    std::chrono::steady_clock::time_point FStart;
    double FOffset = 0;
};

// An accumulating run-time timer: how long something has been running, over
// any number of runs. Times are in days (Seconds gives seconds).
class TLapTimer {
public:
    TLapTimer();
    bool Running() const { return FRunning; }
    // When stopped: a run starts now.
    void Start();
    // When running: the run so far is added to the accumulated time.
    void Stop();
    // The accumulated time becomes 0 and a running run starts again now; the
    // running state is kept.
    void Reset();
    // The accumulated time, plus the current run while running (days).
    double Elapsed() const;
    double Seconds() const { return Elapsed() * 3600 * 24; }
    void SetRunning(bool Run);
    // Runs while Value is not 0 (a drive's frequency drives its run-time timer).
    void RunIfNonZero(double Value) { SetRunning(Value != 0); }

private:
    bool FRunning = false;
    double FAccumulated = 0;  // days
    std::chrono::steady_clock::time_point FStartTime;
};
