// Thread priorities 0 (idle) ... 3 (normal) ... 6 (time critical) mapped onto
// what the process may use: levels 0 to 5 as nice values relative to the
// process's own, level 6 as real-time (FIFO) scheduling. Whatever the process
// may not use runs at normal priority, reported once per process on stderr.
#pragma once

#include <pthread.h>
#include <sys/types.h>

namespace platform::detail {

inline constexpr int kNormalPriority = 3;

// The kernel's id of the calling thread (what setpriority takes).
pid_t CurrentThreadId();
// Applies level (0..6) to the live thread (handle, tid).
void ApplyThreadPriority(pthread_t handle, pid_t tid, int level);

}  // namespace platform::detail
