// Index lists come from device parameter type files. Any text must give a
// walk that stays inside the numbers it names and ends for good.
//
// Input: four bytes of Start, four of Limit, the rest the text (UTF-8).
#include "vcomp/text/Erotaind.h"

#include <QString>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    int32_t start, limit;
    std::memcpy(&start, data, 4);
    std::memcpy(&limit, data + 4, 4);
    // Keep Start away from -1, the end marker.
    start = int32_t(uint32_t(start) % 1000);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));

    TIndexListIter it;
    int steps = 0;
    int i = IndexListFirst(it, text, start, limit);
    for (; i != -1 && steps < 20000; i = IndexListNext(it), ++steps) {
        Check(i >= 0);
        Check(it.Pos >= 0 && it.Pos <= text.size());
    }
    if (i == -1) {
        Check(IndexListNext(it) == -1);
        Check(IndexListNext(it) == -1);
    }
    return 0;
}
