/*
 * Runs the ADS and I/O wrappers against fake vendor libraries picked by the name of a set. The
 * fixture opens each fake directly to reset it, feed it input bytes and read back what was sent,
 * while the wrappers load their libraries from the directory of the same set. A test calls Load
 * first, then TcIoOpen if it needs process images, and TearDown undoes both. The last test needs
 * no library: it parses symbol entries from bytes built in memory.
 */
#include "fakelibs.h"
#include "io/tcads.h"
#include "io/tcatio.h"

#include <array>

using fakelibs::AdsTable;
using fakelibs::Fake;
using fakelibs::FakeDir;

namespace {

constexpr uint16_t kPort = 301;

class TwinCat : public ::testing::Test {
protected:
    // The fakes are reset before the wrappers load them, because tests compare absolute call
    // counts: the first TcIoOpen has to be the library's open number 1, whatever ran earlier in
    // the process.
    void Load(const char* set) {
        ads_ = std::make_unique<Fake>(set, "TcAdsDll");
        io_ = std::make_unique<Fake>(set, "TCatIoDrv");
        io_->Hook<decltype(&FakeTcatIo_Reset)>("FakeTcatIo_Reset")();
        ads_->Hook<decltype(&FakeAds_Reset)>("FakeAds_Reset")();
        LoadTcAdsLibrary({FakeDir(set)});
        LoadTCatIoLibrary({FakeDir(set)});
    }
    // Opens are counted, so one TcIoClose may not be enough; the loop closes until the count is
    // back at 0 and the next test starts unopened. With a count of 0 it does nothing, which covers
    // tests that never opened.
    void TearDown() override {
        while (TcIoOpenCount() > 0) TcIoClose();
        UnloadTCatIoLibrary();
        UnloadTcAdsLibrary();
    }
    // Needs Load first, since io_ is null until then.
    void SetField(uint16_t port, int32_t offset, std::vector<uint8_t> bytes) {
        io_->Hook<decltype(&FakeTcatIo_SetField)>("FakeTcatIo_SetField")(port, offset, bytes.data(),
                                                                         int32_t(bytes.size()));
    }
    // Fetches a single byte, so the byte order of wider writes can be checked: the word 0xBEEF
    // written at offset 2 shows up as 0xEF at 2 and 0xBE at 3.
    uint8_t Sent(uint16_t port, int32_t offset) {
        uint8_t b = 0;
        io_->Hook<decltype(&FakeTcatIo_GetSent)>("FakeTcatIo_GetSent")(port, offset, &b, 1);
        return b;
    }
    // Empty until Load. As fixture members they are destroyed after TearDown, so the fakes outlive
    // the unloading of the wrappers.
    std::unique_ptr<Fake> ads_, io_;
};

struct Results {
    int32_t portOpen, portClose, localAddress, syncRead;
    int32_t open, close, inputUpdate, outputUpdate, inputPtr, outputPtr;
};

// Makes the same calls in whatever state the caller has set up, so the states can be compared
// field by field. It leaves TcIoOpen to the caller, as that call would change the state under
// test. The read reuses the address that TcAdsGetLocalAddress was given and replaces just the
// port.
Results Call() {
    TcAmsAddr addr{};
    uint8_t buf[8];
    void* p = nullptr;
    Results r{};
    r.portOpen = TcAdsPortOpen();
    r.portClose = TcAdsPortClose();
    r.localAddress = TcAdsGetLocalAddress(&addr);
    addr.port = 999;  // no such task
    r.syncRead = TcAdsSyncReadReq(&addr, TcAdsIgSymbolInfo, 0, 8, buf);
    r.inputUpdate = TcIoInputUpdate(kPort);
    r.outputUpdate = TcIoOutputUpdate(kPort);
    r.inputPtr = TcIoGetInputPtr(kPort, &p, 8);
    r.outputPtr = TcIoGetOutputPtr(kPort, &p, 8);
    return r;
}

}  // namespace

// TcAdsPortOpen is the odd one out: it answers a positive number on success and 0 on failure,
// while the other calls answer 0 on success. For the image calls 9999 means no library and 9998
// means loaded but not open.
TEST_F(TwinCat, ResultCodesWithTheLibrariesMissingPresentAndOpen) {
    // Missing: nothing loaded.
    Results missing = Call();
    EXPECT_EQ(missing.portOpen, 0);
    EXPECT_EQ(missing.portClose, 1792);
    EXPECT_EQ(missing.localAddress, 1792);
    EXPECT_EQ(missing.syncRead, 1792);
    EXPECT_EQ(TcIoOpen(), 9999);
    EXPECT_EQ(TcIoClose(), 9999);
    for (int32_t r : {missing.inputUpdate, missing.outputUpdate, missing.inputPtr, missing.outputPtr})
        EXPECT_EQ(r, 9999);

    Load("full");
    Results notOpen = Call();
    EXPECT_GT(notOpen.portOpen, 0);
    EXPECT_EQ(notOpen.portClose, 0);
    EXPECT_EQ(notOpen.localAddress, 0);
    EXPECT_NE(notOpen.syncRead, 0) << "a task that does not answer";
    for (int32_t r : {notOpen.inputUpdate, notOpen.outputUpdate, notOpen.inputPtr, notOpen.outputPtr})
        EXPECT_EQ(r, 9998);
    EXPECT_EQ(TcIoClose(), 9999) << "not open";

    ASSERT_EQ(TcIoOpen(), 0);
    Results open = Call();
    for (int32_t r : {open.inputUpdate, open.outputUpdate, open.inputPtr, open.outputPtr}) EXPECT_EQ(r, 0);
}

TEST_F(TwinCat, OpenAndCloseAreCounted) {
    Load("full");
    auto opens = io_->Hook<decltype(&FakeTcatIo_OpenCalls)>("FakeTcatIo_OpenCalls");
    auto closes = io_->Hook<decltype(&FakeTcatIo_CloseCalls)>("FakeTcatIo_CloseCalls");
    struct Step {
        bool open;
        int32_t result, count, libraryOpens, libraryCloses;
    };
    // Only the first open and the last close reach the library. The second open raises the count
    // to 2 but answers 9999 and leaves the library's opens at 1; the close that takes the count
    // from 1 to 0 answers 0. A further close keeps the count at 0, and the last row shows that the
    // library can be opened again.
    const Step steps[] = {
        {true, 0, 1, 1, 0},     {true, 9999, 2, 1, 0}, {true, 9999, 3, 1, 0},  {false, 9999, 2, 1, 0},
        {false, 9999, 1, 1, 0}, {false, 0, 0, 1, 1},   {false, 9999, 0, 1, 1}, {true, 0, 1, 2, 1},
    };
    int n = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(s.open ? TcIoOpen() : TcIoClose(), s.result) << "step " << n;
        EXPECT_EQ(TcIoOpenCount(), s.count) << "step " << n;
        EXPECT_EQ(opens(), s.libraryOpens) << "step " << n;
        EXPECT_EQ(closes(), s.libraryCloses) << "step " << n;
        ++n;
    }
}

TEST_F(TwinCat, AFailedOpenAnswersTheLibrarysResultAndCountsNothing) {
    Load("full");
    // The fake's own code has to come through unchanged, not be replaced by 9999. The 9998 below
    // then shows that the library still counts as loaded but not open.
    io_->Hook<decltype(&FakeTcatIo_FailOpen)>("FakeTcatIo_FailOpen")(1793);
    EXPECT_EQ(TcIoOpen(), 1793);
    EXPECT_EQ(TcIoOpenCount(), 0);
    EXPECT_EQ(TcIoInputUpdate(kPort), 9998);
}

TEST_F(TwinCat, AnIoLibraryWithoutAllNineEntriesCountsAsMissing) {
    Load("incomplete");
    EXPECT_FALSE(TCatIoLibraryLoaded());
    EXPECT_EQ(TcIoOpen(), 9999);
    EXPECT_EQ(TcIoInputUpdate(kPort), 9999);
    EXPECT_TRUE(TcAdsLibraryLoaded()) << "the ADS library loads on its own";
}

TEST(TypeNames, NamesAndCodesBothWays) {
    struct Case {
        const char* name;
        int32_t code;
    };
    // Several names share a code (BYTE and UINT8 are both 8), and names are matched by case, so
    // "bit" is unknown. Unknown names give 0.
    const Case names[] = {{"BIT", 1},     {"BIT2", 2},   {"BIT7", 7},    {"BYTE", 8},   {"UINT8", 8},
                          {"INT8", 9},    {"WORD", 10},  {"UINT16", 10}, {"INT16", 11}, {"UINT24", 12},
                          {"INT24", 13},  {"DWORD", 14}, {"UINT32", 14}, {"INT32", 15}, {"FLOAT", 16},
                          {"DOUBLE", 17}, {"bit", 0},    {"LREAL", 0},   {"", 0},       {"XX", 0}};
    for (const Case& c : names) EXPECT_EQ(TypeNameToCode(QLatin1String(c.name)), c.code) << c.name;
    // The way back gives one name per code: 8 answers BYTE, not UINT8. Codes outside the table,
    // below or above, answer "XX".
    const Case codes[] = {{"BIT", 1},     {"BYTE", 8}, {"WORD", 10}, {"DWORD", 14},
                          {"DOUBLE", 17}, {"XX", 0},   {"XX", 18},   {"XX", -1}};
    for (const Case& c : codes) EXPECT_EQ(TypeCodeToName(c.code), QLatin1String(c.name)) << c.code;
}

TEST_F(TwinCat, ImageReadsPastTheEndAnswerZero) {
    Load("full");
    ASSERT_EQ(TcIoOpen(), 0);
    // Low byte first: 0x34 at 4 and 0x12 at 5 read as the word 0x1234. 0x12 has bits 1 and 4 set,
    // so bit 4 of byte 5, which is index 5 * 8 + 4 = 44, is on, and index 47 (bit 7) is off.
    SetField(kPort, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12});
    TTCatIODataInput in(kPort, 6);
    ASSERT_TRUE(in.Obtained());
    EXPECT_EQ(in.ReadByte(5), 0x12);
    EXPECT_EQ(in.ReadWord(4), 0x1234);
    EXPECT_TRUE(in.ReadBit(5, 4));
    EXPECT_TRUE(in.ReadBitIndex(44));
    EXPECT_FALSE(in.ReadBitIndex(47));
    struct Case {
        const char* what;
        uint32_t value;
    };
    // A read that sticks out by even one byte answers 0 as a whole, not the part that fits: the
    // word at 5 would need byte 6, the dword at 3 bytes 3 to 6. The bytes in range are non-zero,
    // so a partial read would show. Bit 8 of byte 0 must not wrap round to bit 0, which is on. The
    // double is turned into a comparison because a cast to an integer would hide small values.
    const Case past[] = {{"byte at the size", in.ReadByte(6)},
                         {"word over the end", in.ReadWord(5)},
                         {"dword over the end", in.ReadDWord(3)},
                         {"negative offset", in.ReadByte(-1)},
                         {"bit index past", in.ReadBitIndex(48)},
                         {"bit 8 of a byte", in.ReadBit(0, 8)},
                         {"double over the end", uint32_t(in.ReadDouble(0) != 0.0)}};
    for (const Case& c : past) EXPECT_EQ(c.value, 0u) << c.what;
    EXPECT_EQ(in.ReadDouble(-2), 0.0);
}

TEST_F(TwinCat, TheChangeTestIsTrueOnceThenFalseAlsoPastByte1000) {
    Load("full");
    ASSERT_EQ(TcIoOpen(), 0);
    TTCatIODataInput in(kPort, 2000);
    ASSERT_TRUE(in.Obtained());
    EXPECT_FALSE(in.Changed());
    for (int32_t offset : {0, 999, 1000, 1999}) {
        // The value lies between 1 and 251, so it fits a byte and is never 0: offset 999 gives 247
        // and offset 1000 gives 248. The offsets are both ends of the image and both sides of byte
        // 1000.
        SetField(kPort, offset, {uint8_t(offset % 251 + 1)});
        EXPECT_TRUE(in.Changed()) << "byte " << offset;
        EXPECT_FALSE(in.Changed()) << "byte " << offset << " again";
    }
}

// A program's read between two change tests moves the image on; an input
// that it saw go off and that comes on again before the next test is still
// a change, or a waiter that read "off" would sleep on an input that is on.
TEST_F(TwinCat, TheChangeTestCountsChangesThatReadsSawInBetween) {
    Load("full");
    ASSERT_EQ(TcIoOpen(), 0);
    TTCatIODataInput in(kPort, 4);
    SetField(kPort, 2, {0x01});
    EXPECT_TRUE(in.Changed());
    SetField(kPort, 2, {0x00});
    EXPECT_FALSE(in.ReadBit(2, 0)) << "a waiter reads the input off";
    // Byte 2 has gone 1, 0, 1. Comparing it with its value at the last test would find 1 both
    // times and miss the change, so the read in between has to leave a trace that Changed picks
    // up.
    SetField(kPort, 2, {0x01});
    EXPECT_TRUE(in.Changed()) << "on again: the waiter must be woken";
    EXPECT_FALSE(in.Changed());
}

TEST_F(TwinCat, OutputImagesSendWhatIsWrittenAndRegisterWithTheOutputThread) {
    Load("full");
    ASSERT_EQ(TcIoOpen(), 0);
    // Compared relative to this value, so images registered elsewhere do not matter. The inner
    // block ends the image's life before the last check, which proves that its destructor
    // unregisters it.
    const int32_t before = RegisteredOutputImages();
    {
        TTCatIODataOutput out(kPort, 16);
        ASSERT_TRUE(out.Obtained());
        EXPECT_EQ(RegisteredOutputImages(), before + 1);
        // Index 13 is byte 1, bit 5, hence 0x20. WriteBit(1, 5, false) further down clears the
        // same bit by its other address.
        EXPECT_TRUE(out.WriteBitIndex(13, true));
        EXPECT_EQ(Sent(kPort, 1), 0x20);
        EXPECT_TRUE(out.WriteWord(2, 0xBEEF));
        EXPECT_EQ(Sent(kPort, 2), 0xEF);
        EXPECT_EQ(Sent(kPort, 3), 0xBE);
        // Offset 8 is the last place where a double fits into 16 bytes. The dword at 14 would need
        // bytes 14 to 17 and is refused.
        EXPECT_TRUE(out.WriteDouble(8, 2.5));
        EXPECT_EQ(out.ReadDouble(8), 2.5);
        EXPECT_FALSE(out.WriteDWord(14, 1)) << "past the end";
        EXPECT_FALSE(out.WriteBit(0, 8, true));
        EXPECT_TRUE(out.WriteBit(1, 5, false));
        EXPECT_EQ(Sent(kPort, 1), 0x00);
    }
    EXPECT_EQ(RegisteredOutputImages(), before);
}

TEST_F(TwinCat, ImagesMadeWhileTheLibraryIsNotOpenHaveNoBytes) {
    Load("full");
    // Construction does not report the failure by itself: callers have to look at Obtained or
    // Status. Reads then answer 0, Changed answers false and writes are refused.
    TTCatIODataInput in(kPort, 4);
    EXPECT_FALSE(in.Obtained());
    EXPECT_EQ(in.Status(), 9998);
    EXPECT_EQ(in.ReadByte(0), 0);
    EXPECT_FALSE(in.Changed());
    TTCatIODataOutput out(kPort, 4);
    EXPECT_FALSE(out.WriteByte(0, 1));
}

TEST(AdsSymbolReader, ReadsEntriesAndStopsAtTheFirstThatDoesNotFit) {
    fakelibs::AdsTable table;
    table.Add("Term 1 (Inputs).Channel 1", "BIT", 3, 1, "a comment").Add("Enc", "UINT16", 4, 2, "#Encoder");
    const std::vector<uint8_t> good = table.Bytes();
    std::vector<TAdsSymbolEntry> out;
    ASSERT_TRUE(ReadAdsSymbolEntries(good.data(), good.size(), 2, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Name, QStringLiteral("Term 1 (Inputs).Channel 1"));
    EXPECT_EQ(out[0].Type, QStringLiteral("BIT"));
    EXPECT_EQ(out[0].Comment, QStringLiteral("a comment"));
    EXPECT_EQ(out[0].IndexOffset, 3u);
    EXPECT_EQ(out[1].Size, 2u);
    EXPECT_EQ(out[1].Comment, QStringLiteral("#Encoder"));

    const size_t first = good[0];  // the first entry's length (below 256 here)
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        uint32_t count;
        bool whole;
        size_t read;
    };
    // "whole" is the expected return value and "read" the number of entries kept. Entries before
    // the bad one stay in the result, but nothing after it is read: spoiling the first entry gives
    // 0 although the second is intact. b[25] is the high byte of the name length, so setting it to
    // 1 adds 256, more than the whole entry holds; b[1] likewise adds 4096 to the entry length.
    const Case cases[] = {
        {"fewer asked than there are", [](auto&) {}, 1, true, 1},
        {"more asked than there are", [](auto&) {}, 3, false, 2},
        {"cut inside the second header", [&](auto& b) { b.resize(first + 10); }, 2, false, 1},
        {"cut inside the second texts", [&](auto& b) { b.resize(b.size() - 2); }, 2, false, 1},
        {"entry length below the header", [](auto& b) { b[0] = 29; }, 2, false, 0},
        {"entry length past the end", [](auto& b) { b[1] = 0x10; }, 2, false, 0},
        {"name longer than its entry", [](auto& b) { b[25] = 0x01; }, 2, false, 0},
        {"comment longer than its entry", [](auto& b) { b[28] = 200; }, 2, false, 0},
        {"nothing at all", [](auto& b) { b.clear(); }, 1, false, 0},
    };
    for (const Case& c : cases) {
        // Each case spoils its own copy, so the damage does not add up from case to case.
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        out.clear();
        EXPECT_EQ(ReadAdsSymbolEntries(bytes.data(), bytes.size(), c.count, out), c.whole) << c.what;
        EXPECT_EQ(out.size(), c.read) << c.what;
    }
}
