/*
 * Runs the Beckhoff provider against fake ADS and I/O libraries, from symbol upload and slot
 * mapping to bits, counters, waits, closing and error reports. The fixture resets the fakes,
 * scripts symbol tables into them, hooks the reporter and then starts the driver, so a table has
 * to be complete before Start is called. After that a test writes bytes into the fake's input
 * image, calls through the IoDriver table, and compares the answers, the bytes sent or the
 * collected reports. Inputs and outputs alternate in blocks of slots: inputs from 0, 48 and 96,
 * outputs from 24 and 72.
 */
#include "fakelibs.h"
#include "io/bhio.h"
#include "vcomp/errors/vErrors.h"

#include "platform/kernel/worker.h"

#include <QMutex>

#include <atomic>
#include <optional>
#include <thread>

using fakelibs::AdsTable;
using fakelibs::Fake;
using fakelibs::FakeDir;
using fakelibs::Installation;
using platform::Event;
using platform::INFINITE;
using platform::Stopwatch;

namespace {

// The test keeps its own handles on both fakes, so symbols, fields and failures can be scripted
// before the driver loads them and changed while it runs. The lock lets the reporter be called
// from a thread other than the test's.
class Beckhoff : public ::testing::Test {
protected:
    // The order matters: the fakes are reset so nothing from an earlier test remains, then the
    // tables are set, because the driver uploads them while it starts. Passing nullopt for
    // counters leaves that port without symbols, which makes its connect fail. The set argument
    // picks the directory written to the program ini; the test's own handles come from the full
    // set either way.
    void Start(const AdsTable& io, std::optional<AdsTable> counters, const char* set = "full") {
        ads_ = std::make_unique<Fake>("full", "TcAdsDll");
        io_ = std::make_unique<Fake>("full", "TCatIoDrv");
        ads_->Hook<decltype(&FakeAds_Reset)>("FakeAds_Reset")();
        io_->Hook<decltype(&FakeTcatIo_Reset)>("FakeTcatIo_Reset")();
        auto setSymbols = ads_->Hook<decltype(&FakeAds_SetSymbols)>("FakeAds_SetSymbols");
        setSymbols(BhIoTaskPort, io.Bytes().data(), uint32_t(io.Bytes().size()), io.Count());
        if (counters)
            setSymbols(BhIoCountersPort, counters->Bytes().data(), uint32_t(counters->Bytes().size()),
                       counters->Count());
        // Installed before the driver starts, since the upload and mapping reports that tests look
        // for come out during the start.
        SetBhIoReporter([this](const QString& text) {
            QMutexLocker l(&reportsLock_);
            reports_ << text;
        });
        install_ = std::make_unique<Installation>(FakeDir(set), true);
        install_->Start();
    }
    // The driver is shut down first, because the reporter holds a pointer to this fixture and has
    // to stay usable until then.
    void TearDown() override {
        FinalizeIoDriver();
        SetBhIoReporter({});
    }
    QStringList Reports() {
        QMutexLocker l(&reportsLock_);
        return reports_;
    }
    // Takes a byte offset: bit n of a task lives in byte n / 8 under the mask 1 << (n % 8), so bit
    // 9 is offset 1, value 0x02. Sent uses the same layout for outputs.
    void SetField(uint16_t port, int32_t offset, std::vector<uint8_t> bytes) {
        io_->Hook<decltype(&FakeTcatIo_SetField)>("FakeTcatIo_SetField")(port, offset, bytes.data(),
                                                                         int32_t(bytes.size()));
    }
    uint8_t Sent(int32_t offset) {
        uint8_t b = 0;
        io_->Hook<decltype(&FakeTcatIo_GetSent)>("FakeTcatIo_GetSent")(BhIoTaskPort, offset, &b, 1);
        return b;
    }
    // An empty answer means the slot has no symbol. Names come back in lower case whatever the
    // table holds.
    static QString Name(int32_t slot) {
        QString n;
        IoDriver->GetBitName(slot, n);
        return n;
    }
    // Low byte first: 100000 is 0x000186A0 and becomes A0 86 01 00.
    static std::vector<uint8_t> Le32(uint32_t v) {
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }

    std::unique_ptr<Fake> ads_, io_;
    std::unique_ptr<Installation> install_;
    QMutex reportsLock_;
    QStringList reports_;
};

// Both groups start at bit 0 without a clash because inputs and outputs have separate images; the
// word Outputs in the name decides which one a symbol belongs to.
AdsTable InputsAndOutputs(int inputs, int outputs) {
    AdsTable t;
    t.Bits("Term 1 (Inputs).Ch", inputs, 0);
    t.Bits("Term 9 (Outputs).Ch", outputs, 0);
    return t;
}

// Three of these become counters: enc16 is counter 1, enc32 counter 3 and encdouble counter 4. The
// symbol plain lacks the #Encoder mark and encbyte has a type that gives no encoder, so neither
// takes a place. A usable encoder with no counter left, encfourth is reported as one too many.
// Offsets here are in bytes, unlike those of BIT symbols.
AdsTable Encoders() {
    AdsTable t;
    t.Add("enc16", "UINT16", 0, 2, "line #Encoder");
    t.Add("plain", "UINT16", 2, 2, "no encoder");
    t.Add("enc32", "INT32", 4, 4, "#Encoder");
    t.Add("encbyte", "BYTE", 8, 1, "#Encoder of no type");
    t.Add("encdouble", "DOUBLE", 16, 8, "#Encoder");
    t.Add("encfourth", "UINT16", 24, 2, "#Encoder");
    return t;
}

// Slot s of a run holds the prefix followed by firstIndex + s - first, so slot 50 in the run from
// 48 with firstIndex 24 is channel 26.
struct Range {
    int32_t first, last;  // slots
    const char* prefix;
    int firstIndex;
};

}  // namespace

// The first 24 inputs fill slots 0 to 23 and the other six go on at 48, past the output block, so
// channel 29 lands on 53. The ten outputs take 24 to 33. With 53 as the highest slot in use, the
// count is rounded up to two cards of 48.
TEST_F(Beckhoff, ThirtyInputsAndTenOutputsMapOntoVirtualCards) {
    Start(InputsAndOutputs(30, 10), Encoders());
    ASSERT_EQ(&*IoDriver, &BeckhoffIoDriver);
    EXPECT_EQ(IoDriver->IsCardOK(), IoTrue);
    const Range mapped[] = {
        {0, 23, "term 1 (inputs).ch", 0}, {48, 53, "term 1 (inputs).ch", 24}, {24, 33, "term 9 (outputs).ch", 0}};
    for (const Range& r : mapped)
        for (int32_t slot = r.first; slot <= r.last; ++slot) {
            EXPECT_EQ(Name(slot), QLatin1String(r.prefix) + QString::number(r.firstIndex + slot - r.first)) << slot;
            EXPECT_EQ(IoDriver->GetBitSimulated(slot), IoFalse) << slot;
        }
    // Slots just past a run or at the edge of a block: without a symbol they stay simulated and
    // nameless.
    for (int32_t slot : {34, 47, 54, 72, 100}) {
        EXPECT_EQ(Name(slot), QString()) << slot;
        EXPECT_EQ(IoDriver->GetBitSimulated(slot), IoTrue) << slot;
    }
    EXPECT_EQ(IoDriver->GetCountOfBits(), 96);
    EXPECT_EQ(IoDriver->GetCountOfCards(), 2);
    EXPECT_EQ(IoDriver->GetCountOfBitsOnCard(1), 48);
    EXPECT_TRUE(Reports().filter(QStringLiteral("bit slot")).isEmpty()) << "every bit found a slot";
}

// Outputs 24 to 29 go to slots 72 to 77, although there are just 40 symbols. The count of bits has
// to follow the highest slot and not the number of symbols, or a caller walking the grid would
// miss mapped outputs.
TEST_F(Beckhoff, TenInputsAndThirtyOutputsLeaveNoMappedBitOutsideTheGrid) {
    Start(InputsAndOutputs(10, 30), Encoders());
    EXPECT_EQ(Name(77), QStringLiteral("term 9 (outputs).ch29"));
    EXPECT_EQ(Name(72), QStringLiteral("term 9 (outputs).ch24"));
    EXPECT_EQ(Name(9), QStringLiteral("term 1 (inputs).ch9"));
    const int32_t bits = IoDriver->GetCountOfBits();
    EXPECT_EQ(bits, 96);
    for (int32_t slot = 0; slot < BhIoBitCount; ++slot) {
        if (!Name(slot).isEmpty()) {
            EXPECT_LT(slot, bits) << "mapped slot " << slot << " outside the grid";
        }
    }
}

TEST_F(Beckhoff, ANameWithOutputsInAnyCaseIsAnOutput) {
    AdsTable t;
    t.Add("Term 3 (OUTPUTS).Channel 1", "BIT", 0, 1);
    t.Add("Term 3 (Outputs).Channel 2", "BIT", 1, 1);
    t.Add("term 3 (outputs).channel 3", "BIT", 2, 1);
    t.Add("Term 4 (Output).Channel 1", "BIT", 0, 1);  // "output" alone is an input
    Start(t, Encoders());
    EXPECT_EQ(Name(24), QStringLiteral("term 3 (outputs).channel 1"));
    EXPECT_EQ(Name(25), QStringLiteral("term 3 (outputs).channel 2"));
    EXPECT_EQ(Name(26), QStringLiteral("term 3 (outputs).channel 3"));
    EXPECT_EQ(Name(0), QStringLiteral("term 4 (output).channel 1"));
}

// Slots go by bit offset within each image: inputs at 8 and 9 get slots 0 and 1, outputs at 3 and
// 12 get slots 24 and 25. Inversion and simulation are then laid over that mapping.
TEST_F(Beckhoff, BitsReadTheInputImageAndWriteTheOutputImage) {
    AdsTable t;
    // Out of order in the table: mapped by offset.
    t.Add("in b", "BIT", 9, 1)
        .Add("in a", "BIT", 8, 1)
        .Add("Term (Outputs) a", "BIT", 3, 1)
        .Add("Term (Outputs) b", "BIT", 12, 1);
    t.Add("status word", "UINT16", 4, 2);  // not a bit: no slot
    Start(t, Encoders());
    EXPECT_EQ(Name(0), QStringLiteral("in a"));
    EXPECT_EQ(Name(1), QStringLiteral("in b"));
    EXPECT_EQ(Name(2), QString());
    SetField(BhIoTaskPort, 1, {0x02});  // bit 9
    EXPECT_EQ(IoDriver->GetBit(0), IoFalse);
    EXPECT_EQ(IoDriver->GetBit(1), IoTrue);
    // Inversion applies on reading: the image still holds bit 9 on, and the answer flips to off.
    IoDriver->SetBitInverted(1, IoTrue);
    EXPECT_EQ(IoDriver->GetBit(1), IoFalse);
    IoDriver->SetBit(25, IoTrue);  // "term (outputs) b", bit 12
    EXPECT_EQ(Sent(1), 0x10);
    IoDriver->SetBitInverted(24, IoTrue);
    IoDriver->SetBit(24, IoFalse);  // stored true: bit 3 goes out on
    EXPECT_EQ(Sent(0), 0x08);
    EXPECT_EQ(IoDriver->GetBit(24), IoFalse);
    IoDriver->SetBitSimulated(0, IoTrue);
    SetField(BhIoTaskPort, 1, {0x01});
    EXPECT_EQ(IoDriver->GetBit(0), IoFalse) << "a simulated slot keeps its own value";
}

// Gate g covers the eight slots from 8 * g. Inputs 24 to 29 sit in image byte 3 but on slots 48 to
// 53, so that byte comes back as gate 6; using the gate number as an image offset would read the
// wrong byte.
TEST_F(Beckhoff, GetGateIsComposedFromTheSlotsAlsoPastSlot48) {
    Start(InputsAndOutputs(30, 10), Encoders());
    SetField(BhIoTaskPort, 3, {0x2D});  // inputs 24..29 -> slots 48..53
    SetField(BhIoTaskPort, 0, {0x81});  // inputs 0 and 7
    EXPECT_EQ(IoDriver->GetGate(6), 0x2D);
    EXPECT_EQ(IoDriver->GetGate(0), 0x81);
    // Slot 1 is off in the image and reads on once inverted, which adds 0x02 to 0x81.
    IoDriver->SetBitInverted(1, IoTrue);
    EXPECT_EQ(IoDriver->GetGate(0), 0x83);
    // An output reads back what was set: slot 26 is bit 2 of gate 3, hence 0x04. Gate 13 would
    // start at slot 104, past the last one, and answers 0 like a negative gate.
    IoDriver->SetBit(26, IoTrue);
    EXPECT_EQ(IoDriver->GetGate(3), 0x04);
    EXPECT_EQ(IoDriver->GetGate(13), 0);
    EXPECT_EQ(IoDriver->GetGate(-1), 0);
}

// Slots 0 to 100 hold 24 + 24 + 5 = 53 inputs and 48 outputs, so 60 and 50 leave 7 and 2 over,
// counted in a single report. The third card has just five slots, which is why the bit count stops
// at 101 and not 144.
TEST_F(Beckhoff, SymbolsPastTheSlotsAreIgnoredAndReportedOnce) {
    Start(InputsAndOutputs(60, 50), Encoders());
    EXPECT_EQ(Name(100), QStringLiteral("term 1 (inputs).ch52"));
    EXPECT_EQ(Name(95), QStringLiteral("term 9 (outputs).ch47"));
    EXPECT_EQ(IoDriver->GetCountOfBits(), 101);
    EXPECT_EQ(IoDriver->GetCountOfCards(), 3);
    EXPECT_EQ(Reports().filter(QStringLiteral("7 input and 2 output bits")).size(), 1)
        << Reports().join('\n').toStdString();
    EXPECT_EQ(Reports().filter(QStringLiteral("1 encoders")).size(), 1) << "the fourth encoder";
}

// Each field is decoded by its symbol's type: two bytes as 16, four as 100000, eight as the double
// 2.5.
TEST_F(Beckhoff, EncodersByTypeFromTheirComments) {
    Start(InputsAndOutputs(1, 1), Encoders());
    EXPECT_EQ(IoDriver->GetCountOfFysCounters(), 4);
    EXPECT_EQ(IoDriver->GetCountOfFysCountersOnCard(), 4);
    for (int32_t c : {1, 2, 3, 4}) EXPECT_EQ(IoDriver->IsCounterSimulated(c), IoFalse) << c;
    EXPECT_EQ(IoDriver->IsCounterSimulated(0), IoTrue);
    SetField(BhIoCountersPort, 0, {0x10, 0x00});
    SetField(BhIoCountersPort, 4, Le32(100000));
    double d = 2.5;
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &d, 8);
    SetField(BhIoCountersPort, 16, bytes);
    EXPECT_EQ(IoDriver->ReadCounter(1), 16.0);
    EXPECT_EQ(IoDriver->ReadCounter(3), 100000.0);
    EXPECT_EQ(IoDriver->ReadCounter(4), 2.5);
    EXPECT_EQ(IoDriver->ReadCounter(7), IoDriver->ReadCounter(0)) << "an index outside 1..4 is counter 0";
}

// A step is taken within the field's width, so 65530 to 4 counts +10 and not -65526. SetCounter
// makes the current position read as the given value: with zero set at 4, a field of 29 reads 25.
TEST_F(Beckhoff, ASixteenBitEncoderCountsOnAcrossTheWrapAndSetCounterMovesItsZero) {
    Start(InputsAndOutputs(1, 1), Encoders());
    SetField(BhIoCountersPort, 0, {0xFA, 0xFF});  // 65530
    const double before = IoDriver->ReadCounter(1);
    SetField(BhIoCountersPort, 0, {0x04, 0x00});
    EXPECT_EQ(IoDriver->ReadCounter(1) - before, 10.0);
    IoDriver->SetCounter(1, 0.0);
    EXPECT_EQ(IoDriver->ReadCounter(1), 0.0);
    SetField(BhIoCountersPort, 0, {0x1D, 0x00});  // 4 + 25
    EXPECT_EQ(IoDriver->ReadCounter(1), 25.0);
    // From 0xFFFFFFF0 to 0x10 is 16 up to zero and 16 beyond it, 32 in total.
    SetField(BhIoCountersPort, 4, Le32(0xFFFFFFF0u));
    const double before32 = IoDriver->ReadCounter(3);
    SetField(BhIoCountersPort, 4, Le32(0x10));
    EXPECT_EQ(IoDriver->ReadCounter(3) - before32, 32.0);
}

// The missing counters table gives one report from the upload and one from the connect. Counters
// fall back to simulated ones that hold what SetCounter gives them.
TEST_F(Beckhoff, AFailedCountersTaskIsReportedOnceAndTheClockAndPlainCountersWork) {
    Start(InputsAndOutputs(2, 2), std::nullopt);
    EXPECT_EQ(Reports().filter(QStringLiteral("Beckhoff: Failed connect counters task")).size(), 1)
        << Reports().join('\n').toStdString();
    EXPECT_EQ(Reports().filter(QStringLiteral("Beckhoff: Failed to load symbol info")).size(), 1);
    EXPECT_EQ(Name(0), QStringLiteral("term 1 (inputs).ch0")) << "the I/O task is mapped all the same";
    for (int32_t c : {1, 2, 3, 4}) EXPECT_EQ(IoDriver->IsCounterSimulated(c), IoTrue) << c;
    IoDriver->SetCounter(1, 5.0);
    EXPECT_EQ(IoDriver->ReadCounter(1), 5.0);
    const double t0 = IoDriver->ReadCounter(BhIoClockCounter);
    // The stopwatch makes a standing clock fail the test instead of hanging it.
    for (Stopwatch sw; IoDriver->ReadCounter(BhIoClockCounter) <= t0;)
        ASSERT_LT(sw.Seconds(), 20.0) << "the clock stands";
}

// The ini names the incomplete set, so the card is never opened. The Beckhoff provider is chosen
// all the same and keeps bits in its own memory, with the default single card of 48.
TEST_F(Beckhoff, WithTheIoLibraryMissingEveryBitStaysSimulated) {
    Start(InputsAndOutputs(30, 10), Encoders(), "incomplete");
    ASSERT_EQ(&*IoDriver, &BeckhoffIoDriver);
    EXPECT_EQ(IoDriver->IsCardOK(), IoFalse);
    EXPECT_EQ(IoDriver->GetCountOfBits(), 48);
    EXPECT_EQ(IoDriver->GetCountOfCards(), 1);
    for (int32_t slot : {0, 24, 100}) {
        EXPECT_EQ(IoDriver->GetBitSimulated(slot), IoTrue);
        EXPECT_EQ(Name(slot), QString());
    }
    IoDriver->SetBit(5, IoTrue);
    EXPECT_EQ(IoDriver->GetBit(5), IoTrue);
    EXPECT_EQ(IoDriver->SetCounterSimulated(1, IoFalse), IoTrue) << "true while not open";
    EXPECT_EQ(IoDriver->IsCounterSimulated(1), IoTrue);
}

// A logic program waits for an input with its own event and an infinite
// time-out; the input comes on in the library's image, the input thread sees
// the change and wakes it.
TEST_F(Beckhoff, AProgramsWaitOnAnInputIsWokenByAChangeInTheImage) {
    Start(InputsAndOutputs(30, 10), Encoders());
    auto programEvent = Event::Create(Event::ResetMode::Automatic);
    // Opened by name, so the test can see when the program's wait has really blocked.
    auto changed = Event::Open(BhIoBitChangedEventName);
    ASSERT_TRUE(changed);
    std::atomic<int32_t> result{-1};
    platform::Worker program("program", [&](platform::WorkerContext&) {
        result = IoDriver->WaitBitConditionOn(50, INFINITE, programEvent.get());  // input 26
    });
    program.Start();
    // Changing the input before the wait has blocked would let it find the bit on at entry and
    // return, and the wake-up would go untested.
    for (Stopwatch sw; changed->WaiterCount() < 1;) {
        ASSERT_LT(sw.Seconds(), 20.0) << "the wait never blocked";
        std::this_thread::yield();
    }
    SetField(BhIoTaskPort, 3, {0x04});
    // On failure the wait is still blocked with no time-out, so its event has to be set before the
    // second Join, which would otherwise hang.
    if (!program.Join(20000)) {
        ADD_FAILURE() << "the change never woke the wait";
        programEvent->Set();
        program.Join();
    }
    EXPECT_EQ(result.load(), IoWaitDone);
    EXPECT_EQ(IoDriver->WaitBitConditionOff(50, 20, programEvent.get()), IoWaitTimedOut);
}

// The hook asks the fake itself whether it is open, independent of what the driver answers.
// Closing drops back to one card of 48 bits that is not OK; opening again restores the mapping,
// seen in slot 53.
TEST_F(Beckhoff, DeleteDriverClosesAndCreateDriverOpensAgain) {
    Start(InputsAndOutputs(30, 10), Encoders());
    auto isOpen = io_->Hook<decltype(&FakeTcatIo_IsOpen)>("FakeTcatIo_IsOpen");
    EXPECT_EQ(isOpen(), 1);
    IoDriver->DeleteDriver();
    EXPECT_EQ(isOpen(), 0);
    EXPECT_EQ(IoDriver->IsCardOK(), IoFalse);
    EXPECT_EQ(IoDriver->GetCountOfBits(), 48);
    EXPECT_EQ(IoDriver->ReadCounter(1), IoDriver->ReadCounter(1)) << "a closed encoder reads without its image";
    EXPECT_EQ(IoDriver->CreateDriver(0, 0), IoTrue);
    EXPECT_EQ(IoDriver->CreateDriver(0, 0), IoTrue) << "a second open does nothing";
    EXPECT_EQ(isOpen(), 1);
    EXPECT_EQ(Name(53), QStringLiteral("term 1 (inputs).ch29"));
}

TEST(BeckhoffMarker, OnlyTheFilesExistenceInTheStartDirectoryCounts) {
    QTemporaryDir dir;
    EXPECT_FALSE(BeckhoffMarkerExists(dir.path()));
    QFile f(dir.filePath(QStringLiteral("BeckhoffIOdef.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));  // empty
    f.close();
    EXPECT_TRUE(BeckhoffMarkerExists(dir.path()));
    EXPECT_FALSE(BeckhoffMarkerExists(QString()));
}

// Works on counter 3, the INT32 encoder at byte offset 4. The direction setter answers the
// previous flag, so the first call gives false and the second true.
TEST_F(Beckhoff, CounterEntriesFollowTheirRules) {
    Start(InputsAndOutputs(1, 1), Encoders());
    EXPECT_EQ(IoDriver->SetCounterDirectionInverse(3, IoTrue), IoFalse);
    EXPECT_EQ(IoDriver->SetCounterDirectionInverse(3, IoTrue), IoTrue);
    SetField(BhIoCountersPort, 4, Le32(40));
    EXPECT_EQ(IoDriver->ReadCounter(3), -40.0) << "counting backwards";
    IoDriver->SetCounterDirectionInverse(3, IoFalse);

    // A multiplier this near zero is dropped, so 40 still reads 40. Then 0.5 gives 20, and 0.25
    // gives 10 while leaving the speed multiplier at 4, which the last speed check relies on.
    IoDriver->SetCounterMultiplier(3, 1e-9);  // ignored
    EXPECT_EQ(IoDriver->ReadCounter(3), 40.0);
    IoDriver->SetCounterMultiplier(3, 0.5);  // multiplier and speed multiplier were equal: both change
    EXPECT_EQ(IoDriver->ReadCounter(3), 20.0);
    IoDriver->SetCntSpeedMultiplier(3, 4.0);
    IoDriver->SetCounterMultiplier(3, 0.25);  // now they differ: only the multiplier
    EXPECT_EQ(IoDriver->ReadCounter(3), 10.0);

    // A real counter drops the preset of 99. Once simulated, the preset 5 times the speed
    // multiplier 4 reads 20.
    IoDriver->SetCntSpeed(3, 99.0);  // a real counter while open: no preset
    EXPECT_EQ(IoDriver->ReadCntSpeed(3), 0.0);
    EXPECT_EQ(IoDriver->SetCounterSimulated(3, IoTrue), IoFalse) << "answers the previous flag";
    EXPECT_EQ(IoDriver->IsCounterSimulated(3), IoTrue);
    IoDriver->SetCntSpeed(3, 5.0);
    EXPECT_EQ(IoDriver->ReadCntSpeed(3), 20.0) << "abs(speed x speed multiplier)";
}

// Bit and counter calls from several threads while the provider closes and
// opens again underneath them: no call uses an image that has gone (the
// sanitizer builds run this too).
TEST_F(Beckhoff, CallsDuringCloseAndOpenUseNoImageThatHasGone) {
    Start(InputsAndOutputs(30, 30), Encoders());
    std::atomic<bool> quit{false};
    std::vector<std::thread> callers;
    for (int n = 0; n < 4; ++n)
        callers.emplace_back([&, n] {
            // Writes stay on slots 24 to 47, the first output block, while reads walk all the
            // slots and gates 0 to 12.
            for (int32_t i = 0; !quit.load(); i = (i + 1) % BhIoBitCount) {
                IoDriver->SetBit(24 + (i % 24), ToIoBool(i & 1));
                (void)IoDriver->GetBit(i);
                (void)IoDriver->GetGate(i % 13);
                (void)IoDriver->ReadCounter(1 + n);
                QString name;
                IoDriver->GetBitName(i, name);
            }
        });
    for (int round = 0; round < 20; ++round) {
        SetField(BhIoTaskPort, 0, {uint8_t(round)});
        IoDriver->DeleteDriver();
        // EXPECT and not ASSERT: leaving the function here would destroy threads that are still
        // joinable, which ends the process.
        EXPECT_EQ(IoDriver->CreateDriver(0, 0), IoTrue);
    }
    quit = true;
    for (auto& t : callers) t.join();
    EXPECT_EQ(Name(0), QStringLiteral("term 1 (inputs).ch0"));
}

// Calls the upload directly after a normal start and makes one step fail at a time. A failure has
// to leave the symbol list empty, add exactly one report and leave no port open.
TEST_F(Beckhoff, EachFailedStepOfTheUploadIsReportedAndThePortClosed) {
    Start(InputsAndOutputs(2, 1), Encoders());
    auto fail = ads_->Hook<decltype(&FakeAds_Fail)>("FakeAds_Fail");
    auto openPorts = ads_->Hook<decltype(&FakeAds_OpenPorts)>("FakeAds_OpenPorts");
    struct Case {
        const char* step;
        const char* report;
    };
    const Case cases[] = {{"open", "Beckhoff: Failed to get local address"},
                          {"address", "Beckhoff: Failed to get local address"},
                          {"info", "Beckhoff: Failed to load symbol info"},
                          {"table", "Beckhoff: Failed to load symbol table"}};
    for (const Case& c : cases) {
        fail(c.step, 1861);
        // Marks the end of the earlier reports, so mid(before) holds just those of this step.
        const qsizetype before = Reports().size();
        TBhIoSymbols symbols;
        EXPECT_FALSE(BhIoUploadSymbols(BhIoTaskPort, symbols)) << c.step;
        EXPECT_TRUE(symbols.Symbols.empty()) << c.step;
        EXPECT_EQ(Reports().mid(before), QStringList{QLatin1String(c.report)}) << c.step;
        EXPECT_EQ(openPorts(), 0) << c.step;
        // Cleared so that the next case fails at its own step and the last upload can succeed.
        fail(c.step, 0);
    }
    TBhIoSymbols symbols;
    ASSERT_TRUE(BhIoUploadSymbols(BhIoTaskPort, symbols));
    // Table order is kept, two inputs and then the output. Sizes are in bytes, so two input bits
    // take one byte.
    ASSERT_EQ(symbols.Symbols.size(), 3u);
    EXPECT_TRUE(symbols.Symbols[0].Input);
    EXPECT_FALSE(symbols.Symbols[2].Input);
    EXPECT_EQ(symbols.InputSize, 1);
    EXPECT_EQ(symbols.OutputSize, 1);
    EXPECT_EQ(openPorts(), 0);
}

// The BIT offset of 9000000 is over a million bytes in, and the DWORD's byte offset lies near the
// top of 32 bits. Both are dropped into one report, while near still gets slot 0.
TEST_F(Beckhoff, ASymbolFarPastAnyImageIsIgnoredAndReported) {
    AdsTable t;
    t.Add("near", "BIT", 5, 1).Add("far", "BIT", 9000000, 1).Add("huge", "DWORD", 0xFFFFFFF0u, 4);
    Start(t, Encoders());
    EXPECT_EQ(Name(0), QStringLiteral("near"));
    EXPECT_EQ(Name(1), QString());
    EXPECT_EQ(Reports().filter(QStringLiteral("2 symbols of port 301 lie past")).size(), 1)
        << Reports().join('\n').toStdString();
}

// Starts in an empty directory, so the kind is registered without the marker file. Registering the
// id again fails and hands back the existing kind through its argument.
TEST(BeckhoffChannel, IsRegisteredAtStartWithErrorShowAndLogOn) {
    QTemporaryDir start;
    InitializeIoDriver(start.path());
    TCommError* kind = BhIoErrorKind();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->Id(), QStringLiteral("bhioe"));
    EXPECT_EQ(kind->Text(), QStringLiteral("Beckhoff i/o error"));
    EXPECT_TRUE(kind->IsError());
    EXPECT_TRUE(kind->Show());
    EXPECT_TRUE(kind->Log());
    TCommError* again = nullptr;
    EXPECT_FALSE(RegisterErrorKind(again, QStringLiteral("bhioe"), QStringLiteral("x"), false, false, false));
    EXPECT_EQ(again, kind) << "one channel";
    FinalizeIoDriver();
}
