// ADS symbol tables come from the TwinCAT system: read anything. The first
// four bytes give the number of symbols the table's information would
// announce; the rest is the table.
#include "io/tcads.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t count =
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    std::vector<TAdsSymbolEntry> out;
    const bool whole = ReadAdsSymbolEntries(data + 4, size - 4, count, out);
    // Every entry takes at least its header, so no more can be read than fit.
    if (out.size() > count || out.size() > (size - 4) / TcAdsSymbolEntryHeader) abort();
    if (whole && out.size() != count) abort();
    for (const TAdsSymbolEntry& e : out) {
        if (e.Name.size() > 0xFFFF || e.Type.size() > 0xFFFF || e.Comment.size() > 0xFFFF) abort();
        const int32_t code = TypeNameToCode(e.Type);
        if (code != 0 && TypeNameToCode(TypeCodeToName(code)) != code) abort();
    }
    return 0;
}
