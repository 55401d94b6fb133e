// The table of the atomic replace's steps failing in turn, as the system
// reports each, for the tests of every writer that goes through it.
#pragma once

#include "platform/text/atomicfile.h"

#include <cerrno>

namespace testfiles {

struct StepFault {
    const char* what;
    platform::AtomicStep step;
    int error;
    bool newFileInPlace;  // the failure comes after the rename
};

inline constexpr StepFault kStepFaults[] = {
    {"open", platform::AtomicStep::Open, EACCES, false},
    {"write", platform::AtomicStep::Write, EIO, false},
    {"disk full", platform::AtomicStep::Write, ENOSPC, false},
    {"fsync", platform::AtomicStep::Fsync, EIO, false},
    {"rename", platform::AtomicStep::Rename, EXDEV, false},
    {"directory sync", platform::AtomicStep::SyncDir, EIO, true},
};

}  // namespace testfiles
