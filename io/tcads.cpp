/*
 * Binds the TwinCAT ADS library at run time and, apart from that, translates type names and
 * decodes ADS symbol tables from raw bytes. Loading fills the shared g_ads and unloading empties
 * it; the call wrappers look up their pointer there at call time and answer a fallback when it is
 * null. They take no lock, so loading and unloading must not overlap with a call. The type table
 * and the symbol reader never touch g_ads and work without the library.
 */
#include "io/tcads.h"

#include "platform/vendor/vendorlib.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>

namespace {

struct AdsLibrary {
    std::unique_ptr<platform::VendorLibrary> lib;
    decltype(&AdsPortOpen) portOpen = nullptr;
    decltype(&AdsPortClose) portClose = nullptr;
    decltype(&AdsGetLocalAddress) localAddress = nullptr;
    decltype(&AdsSyncReadReq) syncRead = nullptr;
};

// Written only while no other thread uses the binding (start and end).
AdsLibrary g_ads;

// Widens each byte before shifting, so a top byte of 0x80 or more does not shift into the sign bit
// of an int.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool LoadTcAdsLibrary(const QStringList& dirs) {
    // Emptying the binding first means that a failed load leaves null pointers, not those of the
    // previous library.
    UnloadTcAdsLibrary();
    g_ads.lib = platform::VendorLibrary::Load(QStringLiteral("TcAdsDll"), dirs);
    if (!g_ads.lib) return false;
    // A missing entry does not fail the load; it only makes its own wrapper answer the fallback.
    g_ads.portOpen = g_ads.lib->EntryAs<decltype(&AdsPortOpen)>("AdsPortOpen");
    g_ads.portClose = g_ads.lib->EntryAs<decltype(&AdsPortClose)>("AdsPortClose");
    g_ads.localAddress = g_ads.lib->EntryAs<decltype(&AdsGetLocalAddress)>("AdsGetLocalAddress");
    g_ads.syncRead = g_ads.lib->EntryAs<decltype(&AdsSyncReadReq)>("AdsSyncReadReq");
    return true;
}

void UnloadTcAdsLibrary() { g_ads = AdsLibrary{}; }

bool TcAdsLibraryLoaded() { return g_ads.lib != nullptr; }

int32_t TcAdsPortOpen() { return g_ads.portOpen ? g_ads.portOpen() : 0; }
int32_t TcAdsPortClose() { return g_ads.portClose ? g_ads.portClose() : AdsErrNoLibrary; }
int32_t TcAdsGetLocalAddress(TcAmsAddr* addr) {
    return g_ads.localAddress ? g_ads.localAddress(addr) : AdsErrNoLibrary;
}

int32_t TcAdsSyncReadReq(TcAmsAddr* addr, uint32_t indexGroup, uint32_t indexOffset, uint32_t length, void* data) {
    return g_ads.syncRead ? g_ads.syncRead(addr, indexGroup, indexOffset, length, data) : AdsErrNoLibrary;
}

namespace {

struct TypeName {
    const char* name;
    int32_t code;
};

// The first name of a code is the one a code gives back.
constexpr std::array<TypeName, 20> kTypes = {
    {{"BIT", 1},    {"BIT2", 2},   {"BIT3", 3},    {"BIT4", 4},   {"BIT5", 5},    {"BIT6", 6},   {"BIT7", 7},
     {"BYTE", 8},   {"UINT8", 8},  {"INT8", 9},    {"WORD", 10},  {"UINT16", 10}, {"INT16", 11}, {"UINT24", 12},
     {"INT24", 13}, {"DWORD", 14}, {"UINT32", 14}, {"INT32", 15}, {"FLOAT", 16},  {"DOUBLE", 17}}};

}  // namespace

int32_t TypeNameToCode(const QString& name) {
    for (const TypeName& t : kTypes)
        if (name == QLatin1String(t.name)) return t.code;
    return 0;
}

QString TypeCodeToName(int32_t code) {
    for (const TypeName& t : kTypes)
        if (t.code == code) return QString::fromLatin1(t.name);
    return QStringLiteral("XX");
}

bool ReadAdsSymbolEntries(const uint8_t* data, size_t size, uint32_t count, std::vector<TAdsSymbolEntry>& out) {
    size_t at = 0;
    for (uint32_t n = 0; n < count; ++n) {
        // The length check below keeps at from passing size, so this unsigned subtraction cannot
        // wrap.
        if (size - at < TcAdsSymbolEntryHeader) return false;
        const uint8_t* e = data + at;
        const size_t length = Le32(e);
        if (length < TcAdsSymbolEntryHeader || length > size - at) return false;
        // The sum of these 16-bit lengths is formed in size_t and cannot overflow. With lengths 4,
        // 3 and 0 the texts need 4 + 3 + 0 + 3 = 10 bytes after the header; the type then starts
        // at text + 5 and the comment at text + 9.
        const size_t nameLen = Le16(e + 24), typeLen = Le16(e + 26), commentLen = Le16(e + 28);
        // Three texts, each with its terminator.
        if (TcAdsSymbolEntryHeader + nameLen + typeLen + commentLen + 3 > length) return false;
        TAdsSymbolEntry entry;
        entry.IndexGroup = Le32(e + 4);
        entry.IndexOffset = Le32(e + 8);
        entry.Size = Le32(e + 12);
        entry.DataType = Le32(e + 16);
        entry.Flags = Le32(e + 20);
        const char* text = reinterpret_cast<const char*>(e + TcAdsSymbolEntryHeader);
        entry.Name = QString::fromLatin1(text, qsizetype(nameLen));
        entry.Type = QString::fromLatin1(text + nameLen + 1, qsizetype(typeLen));
        entry.Comment = QString::fromLatin1(text + nameLen + 1 + typeLen + 1, qsizetype(commentLen));
        out.push_back(std::move(entry));
        // Steps by the entry's own length, so extra bytes after the comment are skipped.
        at += length;
    }
    return true;
}
