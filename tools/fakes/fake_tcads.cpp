// An ADS library of our own for tests: symbol tables of local tasks in
// memory, and failures at each step on request.
#include "platform/vendor/tcadsapi.h"
#include "tools/fakes/fakehooks.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kTargetPortNotFound = 6;
constexpr int32_t kInvalidSize = 1797;

struct Task {
    std::vector<uint8_t> table;
    uint32_t count = 0;
};

// One state serves the whole library. Each exported entry takes the lock first, so a test may
// script from one thread while the code under test calls from another.
struct Ads {
    std::mutex lock;
    std::map<uint16_t, Task> tasks;
    std::map<std::string, int32_t> fail;
    int32_t openPorts = 0;
};

Ads g_ads;

// Takes no lock itself: the caller must already hold g_ads.lock. A step that was not scripted
// answers 0, which callers read as no failure.
int32_t Failing(const char* step) {
    auto it = g_ads.fail.find(step);
    return it == g_ads.fail.end() ? 0 : it->second;
}

// Writes the low byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00.
void Le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

FAKE_EXPORT int32_t AdsPortOpen(void) {
    std::lock_guard l(g_ads.lock);
    // This entry answers a port number, not an error code, so a scripted failure shows as port 0
    // and its code is dropped. The first successful open answers 30001.
    if (Failing("open")) return 0;
    return 30000 + ++g_ads.openPorts;
}

FAKE_EXPORT int32_t AdsPortClose(void) {
    std::lock_guard l(g_ads.lock);
    // A close with nothing open leaves the count at zero instead of making it negative.
    if (g_ads.openPorts > 0) --g_ads.openPorts;
    return 0;
}

FAKE_EXPORT int32_t AdsGetLocalAddress(TcAmsAddr* addr) {
    std::lock_guard l(g_ads.lock);
    if (int32_t code = Failing("address")) return code;
    if (!addr) return kInvalidSize;
    const TcAmsNetId local = {{127, 0, 0, 1, 1, 1}};
    addr->netId = local;
    addr->port = 0;
    return 0;
}

FAKE_EXPORT int32_t AdsSyncReadReq(TcAmsAddr* addr, uint32_t indexGroup, uint32_t indexOffset, uint32_t length,
                                   void* data) {
    std::lock_guard l(g_ads.lock);
    if (!addr || indexOffset != 0) return kInvalidSize;
    auto task = g_ads.tasks.find(addr->port);
    // The port is looked up before the scripted failures, so a port without symbols answers 6 even
    // while "info" or "table" is set to fail.
    if (task == g_ads.tasks.end()) return kTargetPortNotFound;
    if (indexGroup == TcAdsIgSymbolInfo) {
        if (int32_t code = Failing("info")) return code;
        if (length < 8) return kInvalidSize;
        Le32(static_cast<uint8_t*>(data), task->second.count);
        // The second word is the real length of the stored table, while the count before it is
        // whatever the test gave.
        Le32(static_cast<uint8_t*>(data) + 4, uint32_t(task->second.table.size()));
        return 0;
    }
    if (indexGroup == TcAdsIgSymbolTable) {
        if (int32_t code = Failing("table")) return code;
        // A shorter read gets the start of the table; a longer one is refused with nothing copied.
        if (length > task->second.table.size()) return kInvalidSize;
        if (length > 0) std::memcpy(data, task->second.table.data(), length);
        return 0;
    }
    return kInvalidSize;
}

FAKE_EXPORT void FakeAds_Reset(void) {
    std::lock_guard l(g_ads.lock);
    g_ads.tasks.clear();
    g_ads.fail.clear();
    g_ads.openPorts = 0;
}

FAKE_EXPORT void FakeAds_SetSymbols(uint16_t port, const void* table, uint32_t length, uint32_t count) {
    std::lock_guard l(g_ads.lock);
    Task& t = g_ads.tasks[port];
    const auto* bytes = static_cast<const uint8_t*>(table);
    // The bytes are copied and replace the former table, so the test may free its buffer after the
    // call.
    t.table.assign(bytes, bytes + length);
    t.count = count;
}

FAKE_EXPORT void FakeAds_Fail(const char* step, int32_t code) {
    std::lock_guard l(g_ads.lock);
    if (code == 0)
        g_ads.fail.erase(step);
    else
        g_ads.fail[step] = code;
}

FAKE_EXPORT int32_t FakeAds_OpenPorts(void) {
    std::lock_guard l(g_ads.lock);
    return g_ads.openPorts;
}
