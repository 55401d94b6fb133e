// A TwinCAT I/O library of our own for tests: per task port an input and an
// output image in memory, the field side of each scripted by the tests.
// FAKE_TCATIO_INCOMPLETE leaves out TCatIoReset.
#include "platform/vendor/tcatioapi.h"
#include "tools/fakes/fakehooks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kImageBytes = 64 * 1024;
constexpr int32_t kNotOpen = 1;
constexpr int32_t kTooLarge = 1797;
constexpr int kTimes = 4096;

// Data moves between the four buffers in whole images: field to input at an input update, output
// to sent at an output update. The program works on input and output, the test on field and sent.
struct Port {
    std::array<uint8_t, kImageBytes> input{};  // the program's input image
    std::array<uint8_t, kImageBytes> output{};
    std::array<uint8_t, kImageBytes> field{};  // what the task's inputs are now
    std::array<uint8_t, kImageBytes> sent{};   // what the last output update sent
    int64_t inputUpdates = 0;
    // A ring of update times: update number n, counted from 0, is kept in slot n % kTimes, so the
    // last 4096 are available.
    std::array<int64_t, kTimes> times{};
};

struct Io {
    std::mutex lock;
    // Entries are added but never removed, so an image pointer once handed out stays valid.
    std::map<uint16_t, std::unique_ptr<Port>> ports;
    bool open = false;
    int32_t failOpen = 0;
    int32_t opens = 0;
    int32_t closes = 0;
};

Io g_io;

// Creates the port with zeroed images at first use, so a test can script a port before the program
// opens the library. The caller holds g_io.lock.
Port& PortOf(uint16_t port) {
    auto& p = g_io.ports[port];
    if (!p) p = std::make_unique<Port>();
    return *p;
}

// Subtracting the length avoids the overflow that offset + length could have. Offset 65530 with
// length 10 is refused, since 65530 is more than 65536 - 10 = 65526.
bool Inside(int32_t offset, int32_t length) { return offset >= 0 && length >= 0 && offset <= kImageBytes - length; }

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

FAKE_EXPORT int32_t TCatIoOpen(void) {
    std::lock_guard l(g_io.lock);
    // Counted before the scripted failure is looked at, so failed attempts are part of
    // FakeTcatIo_OpenCalls.
    ++g_io.opens;
    if (g_io.failOpen) return g_io.failOpen;
    g_io.open = true;
    return 0;
}

FAKE_EXPORT int32_t TCatIoClose(void) {
    std::lock_guard l(g_io.lock);
    ++g_io.closes;
    g_io.open = false;
    return 0;
}

FAKE_EXPORT int32_t TCatIoInputUpdate(uint16_t port) {
    std::lock_guard l(g_io.lock);
    if (!g_io.open) return kNotOpen;
    Port& p = PortOf(port);
    // The program sees a snapshot: a field change made after this copy stays hidden until the next
    // input update of the same port.
    p.input = p.field;
    // The slot comes from the count before it is raised. The 4097th update has the count 4096 and
    // so overwrites slot 0.
    p.times[size_t(p.inputUpdates % kTimes)] = NowNs();
    ++p.inputUpdates;
    return 0;
}

FAKE_EXPORT int32_t TCatIoOutputUpdate(uint16_t port) {
    std::lock_guard l(g_io.lock);
    if (!g_io.open) return kNotOpen;
    Port& p = PortOf(port);
    // Until this copy, what the program writes to its output image is not seen by
    // FakeTcatIo_GetSent.
    p.sent = p.output;
    return 0;
}

FAKE_EXPORT int32_t TCatIoGetInputPtr(uint16_t port, void** image, int32_t size) {
    std::lock_guard l(g_io.lock);
    if (!g_io.open) return kNotOpen;
    // The size is just checked against the image, and all 65536 bytes may be asked for. The
    // pointer is to the start of the image whatever the size.
    if (!image || size < 0 || size > kImageBytes) return kTooLarge;
    *image = PortOf(port).input.data();
    return 0;
}

FAKE_EXPORT int32_t TCatIoGetOutputPtr(uint16_t port, void** image, int32_t size) {
    std::lock_guard l(g_io.lock);
    if (!g_io.open) return kNotOpen;
    if (!image || size < 0 || size > kImageBytes) return kTooLarge;
    *image = PortOf(port).output.data();
    return 0;
}

#ifndef FAKE_TCATIO_INCOMPLETE
FAKE_EXPORT int32_t TCatIoReset(void) { return 0; }
#endif
FAKE_EXPORT int32_t TCatIoGetCpuTime(int64_t* time) {
    // Counts in steps of 100 ns, so one millisecond is 10000, while TCatIoGetCpuCounter counts
    // single nanoseconds of the same clock.
    if (time) *time = NowNs() / 100;
    return 0;
}
FAKE_EXPORT int32_t TCatIoGetCpuCounter(int64_t* counter) {
    if (counter) *counter = NowNs();
    return 0;
}

FAKE_EXPORT void FakeTcatIo_Reset(void) {
    std::lock_guard l(g_io.lock);
    // Images keep their addresses: a program may still hold them.
    for (auto& [port, p] : g_io.ports) {
        p->input.fill(0);
        p->output.fill(0);
        p->field.fill(0);
        p->sent.fill(0);
        // The old times need no clearing: with a count of zero FakeTcatIo_InputUpdateTimes reads
        // none of them.
        p->inputUpdates = 0;
    }
    g_io.failOpen = 0;
    g_io.opens = g_io.closes = 0;
}

FAKE_EXPORT void FakeTcatIo_FailOpen(int32_t code) {
    std::lock_guard l(g_io.lock);
    g_io.failOpen = code;
}

FAKE_EXPORT void FakeTcatIo_SetField(uint16_t port, int32_t offset, const void* data, int32_t length) {
    std::lock_guard l(g_io.lock);
    // A range that does not fit the image is ignored as a whole, with no part copied. The library
    // need not be open for this.
    if (Inside(offset, length)) std::memcpy(PortOf(port).field.data() + offset, data, size_t(length));
}

FAKE_EXPORT void FakeTcatIo_GetSent(uint16_t port, int32_t offset, void* data, int32_t length) {
    std::lock_guard l(g_io.lock);
    // For a range outside the image the caller's buffer stays as it was.
    if (Inside(offset, length)) std::memcpy(data, PortOf(port).sent.data() + offset, size_t(length));
}

FAKE_EXPORT int32_t FakeTcatIo_OpenCalls(void) {
    std::lock_guard l(g_io.lock);
    return g_io.opens;
}

FAKE_EXPORT int32_t FakeTcatIo_CloseCalls(void) {
    std::lock_guard l(g_io.lock);
    return g_io.closes;
}

FAKE_EXPORT int32_t FakeTcatIo_IsOpen(void) {
    std::lock_guard l(g_io.lock);
    return g_io.open ? 1 : 0;
}

FAKE_EXPORT int64_t FakeTcatIo_InputUpdates(uint16_t port) {
    std::lock_guard l(g_io.lock);
    return PortOf(port).inputUpdates;
}

FAKE_EXPORT int32_t FakeTcatIo_InputUpdateTimes(uint16_t port, int64_t* ns, int32_t max) {
    std::lock_guard l(g_io.lock);
    Port& p = PortOf(port);
    // Limited by the updates made, by what the ring still holds and by the room of the caller.
    const int64_t n = std::min<int64_t>({p.inputUpdates, int64_t(kTimes), int64_t(max)});
    // Starts n updates back and goes forward. After 5000 updates with max 3 it reads updates 4997
    // to 4999, which lie in slots 901 to 903.
    for (int64_t i = 0; i < n; ++i) ns[i] = p.times[size_t((p.inputUpdates - n + i) % kTimes)];
    return int32_t(n);
}
