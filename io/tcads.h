// The TwinCAT ADS library binding, the type-name table and the reader of ADS
// symbol tables.
//
// | operation           | library loaded and entry present | otherwise |
// |---------------------|----------------------------------|-----------|
// | AdsPortOpen         | the port opened, 0 on failure    | 0         |
// | AdsPortClose        | the library's result (0 success) | 1792      |
// | AdsGetLocalAddress  | the library's result             | 1792      |
// | AdsSyncReadReq      | the library's result             | 1792      |
//
// LoadTcAdsLibrary runs once at start before other threads use the binding;
// UnloadTcAdsLibrary at the end after they have stopped. The calls themselves
// may come from any thread; the library serialises them.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vendor/tcadsapi.h"

inline constexpr int32_t AdsErrNoLibrary = 0x700;  // 1792: the library or the entry is missing

bool LoadTcAdsLibrary(const QStringList& dirs);
void UnloadTcAdsLibrary();
bool TcAdsLibraryLoaded();

int32_t TcAdsPortOpen();
int32_t TcAdsPortClose();
int32_t TcAdsGetLocalAddress(TcAmsAddr* addr);
int32_t TcAdsSyncReadReq(TcAmsAddr* addr, uint32_t indexGroup, uint32_t indexOffset, uint32_t length, void* data);

// Type names and their codes, by exact (case-sensitive) name: "BIT" 1, "BIT2"
// to "BIT7" 2 to 7, "BYTE" and "UINT8" 8, "INT8" 9, "WORD" and "UINT16" 10,
// "INT16" 11, "UINT24" 12, "INT24" 13, "DWORD" and "UINT32" 14, "INT32" 15,
// "FLOAT" 16, "DOUBLE" 17; any other name 0. From a code back the first name
// ("BYTE", "WORD", "DWORD"); an unknown code "XX".
int32_t TypeNameToCode(const QString& name);
QString TypeCodeToName(int32_t code);

// One entry of an ADS symbol table, as read.
struct TAdsSymbolEntry {
    uint32_t IndexGroup = 0;
    uint32_t IndexOffset = 0;
    uint32_t Size = 0;
    uint32_t DataType = 0;
    uint32_t Flags = 0;
    QString Name;
    QString Type;
    QString Comment;
};

// Reads up to `count` entries of a table in the layout of tcadsapi.h.
// Reading stops, keeping what was read, at the first entry that does not
// fit: an entry length below the header, past the end of the data, or texts
// longer than the entry. Texts are taken by their lengths (a missing
// terminator does not matter) and read as Latin-1. Answers false when it
// stopped early.
bool ReadAdsSymbolEntries(const uint8_t* data, size_t size, uint32_t count, std::vector<TAdsSymbolEntry>& out);
