// The signals that ask a program to end (SIGTERM from a shut-down or a
// service manager, SIGINT from Ctrl+C, SIGHUP from a closed terminal) end it
// the way closing its main window does: the application's event loop quits
// and the code after the loop runs (the forms freed newest first, then what
// the first phase of start-up made, the settings store among them), where the
// default action would end the process on the spot.
//
// The signal handler only writes the signal's number to a pipe, which is all a
// handler may safely do; the user-interface thread reads the pipe and quits
// the loop, nested loops (a modal dialog) included. A signal that comes
// before the loop runs waits in the pipe until it does.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class EndSignals {
public:
    // Needs the application object; made on its thread, one at a time.
    // onSignal, when given, runs on that thread with the signal's number
    // before the loop quits.
    explicit EndSignals(std::function<void(int signal)> onSignal = {});
    // The signals' former actions come back.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The signal that asked the living watcher to end the program; 0 when
    // none has, or no watcher lives. The message loop (RunApplication) does
    // not start once one has, so a signal that ended a nested loop before
    // the main loop ran is not lost.
    static int Received();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform
