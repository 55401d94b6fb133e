/*
 * Implements the bit and counter calls of the IO driver table on Beckhoff process images, with
 * simulated values where no image stands behind a bit. Opening uploads the symbol tables of two
 * ADS ports, gives the BIT symbols slot numbers and the encoder symbols counters, then starts a
 * thread that checks the input image about once a millisecond. Reads and writes go from the table
 * through a slot to its image, and a change pulses one event that wakes blocked waits. The calls
 * share one process-wide state, and closing stops the thread before the images are dropped.
 */
#include "io/bhio.h"

#include "io/bhiocounters.h"
#include "io/tcads.h"
#include "io/tcatio.h"
#include "platform/kernel/worker.h"
#include "vcomp/errors/vErrors.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>

using platform::CriticalSection;
using platform::Event;
using platform::EventPtr;
using platform::Lock;

namespace {

constexpr int32_t kSlotsPerHalfCard = 24;
constexpr int32_t kCardBits = 48;
constexpr int32_t kClosedBits = 48;
constexpr int32_t kTypeBit = 1;
// A process image larger than this comes from a broken symbol table.
constexpr int64_t kMaxImageBytes = 1 << 20;
constexpr uint32_t kMaxSymbolTableBytes = 16u << 20;
constexpr std::array<int32_t, 3> kEncoderPlaces = {1, 3, 4};

struct Slot {
    // Read by every thread; the name, the image and the offset change only
    // under the mapping lock held exclusively.
    std::atomic<bool> value{false};
    std::atomic<bool> inverted{false};
    std::atomic<bool> input{true};
    std::atomic<bool> simulated{true};
    QString name;
    // Borrowed from BhIo's inputImage or outputImage; null while the slot has no symbol. Its kind
    // follows input, which BhSetBit relies on for its cast.
    TTCatIoData* image = nullptr;
    int64_t bitOffset = 0;
};

// Close nests the locks as driverLock, mapping, counterLock; code that needs more than one has to
// keep that order or risk a deadlock. Open also holds driverLock while the upload takes
// uploadLock.
struct BhIo {
    std::array<Slot, BhIoBitCount> bitSlots;
    std::atomic<bool> open{false};
    std::atomic<int32_t> mappedInputs{0};
    std::atomic<int32_t> mappedOutputs{0};
    // Open and close one at a time; the mapping lock keeps the bitSlots' images
    // alive for the bit calls that use them.
    CriticalSection driverLock;
    std::shared_mutex mapping;
    std::shared_ptr<TTCatIODataInput> inputImage;
    std::shared_ptr<TTCatIODataOutput> outputImage;
    std::shared_ptr<TTCatIODataInput> counterImage;
    TBhIoSymbols ioSymbols;
    TBhIoSymbols counterSymbols;

    CriticalSection uploadLock;
    CriticalSection counterLock;
    CriticalSection bitChangedLock;
    std::vector<std::unique_ptr<TBhIoCounter>> counters;

    EventPtr bitChanged = Event::Create(Event::ResetMode::Manual, false, BhIoBitChangedEventName);
    EventPtr stopWait = Event::Create(Event::ResetMode::Manual, false, BhIoStopWaitEventName);
    platform::Stopwatch stopwatch;
    std::unique_ptr<platform::Worker> runThread;

    std::mutex reporterLock;
    TBhIoReporter reporter;

    BhIo() { MakeCounters(); }
    TBhIoTimeBase Time() {
        return [this] { return stopwatch.Seconds(); };
    }
    // New counters start with default settings, so directions, multipliers and values given
    // earlier are gone once Open has called this.
    void MakeCounters() {
        counters.clear();
        for (int32_t i = 0; i < BhIoCounterCount; ++i)
            counters.push_back(i == BhIoClockCounter ? std::make_unique<TBhIoClock>(Time())
                                                     : std::make_unique<TBhIoCounter>(Time()));
    }
};

BhIo& Bh() {
    static BhIo* state = new BhIo;  // lives to the end of the process
    return *state;
}

constexpr auto kRelaxed = std::memory_order_relaxed;

// The reporter is copied and called outside reporterLock, so that it may itself call
// SetBhIoReporter without blocking on that lock. An empty reporter sends the text to the error
// kind.
void Report(const QString& text) {
    BhIo& b = Bh();
    TBhIoReporter r;
    {
        std::lock_guard l(b.reporterLock);
        r = b.reporter;
    }
    if (r)
        r(text);
    else
        BhIoErrorKind()->Report(text);
}

// A number out of range lands on the last slot, so the reference is valid for whatever a caller
// passes.
Slot& SlotOf(int64_t i) { return Bh().bitSlots[i < 0 || i >= BhIoBitCount ? BhIoBitCount - 1 : size_t(i)]; }

bool IsOpen() { return Bh().open.load(std::memory_order_acquire); }

void PulseBitChanged() {
    BhIo& b = Bh();
    Lock l(b.bitChangedLock);
    b.bitChanged->Pulse();
}

// ---- symbol upload --------------------------------------------------------

struct AdsPort {
    int32_t port = TcAdsPortOpen();
    ~AdsPort() {
        if (port != 0) TcAdsPortClose();
    }
};

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---- bit bitSlots ------------------------------------------------------------

// The next free slot of a kind: inputs fill the first 24 of each 48, outputs
// the second 24; nth counts the symbols of that kind mapped before.
int32_t SlotFor(bool input, int32_t nth) {
    // With nth 25 an input gets card 1 and slot 48 + 0 + 1 = 49, an output 48 + 24 + 1 = 73. -1
    // means that the number lies past the last slot.
    const int32_t card = nth / kSlotsPerHalfCard;
    const int32_t slot = card * kCardBits + (input ? 0 : kSlotsPerHalfCard) + nth % kSlotsPerHalfCard;
    return slot < BhIoBitCount ? slot : -1;
}

// Needs the mapping lock held exclusively, as names and images change. Inversions set before the
// open are cleared as well.
void ResetSlots() {
    for (Slot& s : Bh().bitSlots) {
        s.value.store(false, kRelaxed);
        s.inverted.store(false, kRelaxed);
        s.input.store(true, kRelaxed);
        s.simulated.store(true, kRelaxed);
        s.name.clear();
        s.image = nullptr;
        s.bitOffset = 0;
    }
}

// Maps the BIT symbols of one direction; answers how many found no slot.
int32_t MapBits(bool input, TTCatIoData* image, std::atomic<int32_t>& mapped) {
    int32_t nth = 0, ignored = 0;
    for (const TBhIoSymbol& sym : Bh().ioSymbols.Symbols) {
        if (sym.Input != input || sym.TypeCode != kTypeBit) continue;
        const int32_t at = SlotFor(input, nth);
        // nth stays where it is, so once one symbol finds no slot the rest of its kind are ignored
        // too, and mapped holds the number that did get one.
        if (at < 0) {
            ++ignored;
            continue;
        }
        ++nth;
        Slot& s = Bh().bitSlots[size_t(at)];
        s.name = sym.Name;
        s.bitOffset = sym.Offset;
        s.image = image;
        s.input.store(input, kRelaxed);
        s.simulated.store(false, kRelaxed);
    }
    mapped.store(nth, kRelaxed);
    return ignored;
}

// Answers how many encoders found no counter.
int32_t MakeEncoders() {
    // Called with counterLock held and counterImage set, since the new counters are given that
    // image. Symbols tagged #Encoder but of another type are passed over without being counted as
    // ignored.
    BhIo& b = Bh();
    size_t place = 0;
    int32_t ignored = 0;
    for (const TBhIoSymbol& sym : b.counterSymbols.Symbols) {
        if (!sym.Comment.contains(QLatin1String("#Encoder"))) continue;
        std::unique_ptr<TBhIoCounter> encoder;
        const int32_t offset = int32_t(sym.Offset);
        switch (sym.TypeCode) {
        case 10:
        case 11:
            encoder = std::make_unique<TBhIo16BitCounter>(b.Time(), b.counterImage, offset);
            break;
        case 14:
        case 15:
            encoder = std::make_unique<TBhIo32BitCounter>(b.Time(), b.counterImage, offset);
            break;
        case 17:
            encoder = std::make_unique<TBhIoDoubleCounter>(b.Time(), b.counterImage, offset);
            break;
        default:
            continue;
        }
        if (place >= kEncoderPlaces.size()) {
            ++ignored;
            continue;
        }
        // The first encoder replaces counter 1, the second counter 3 and the third counter 4; the
        // counters made before stay at the other numbers.
        b.counters[size_t(kEncoderPlaces[place++])] = std::move(encoder);
    }
    return ignored;
}

// ---- input thread ---------------------------------------------------------

void RunInputThread(platform::WorkerContext& context) {
    // Reads inputImage without the mapping lock. That works because Open sets the image before it
    // starts this thread, and Close joins the thread before it resets the image.
    BhIo& b = Bh();
    using namespace std::chrono;
    constexpr auto kPeriod = milliseconds(1);
    auto next = steady_clock::now();
    for (uint32_t round = 1;; ++round) {
        next += kPeriod;
        // After a stall the schedule starts again from now rather than
        // running the missed rounds back to back.
        if (steady_clock::now() - next > 10 * kPeriod) next = steady_clock::now() + kPeriod;
        if (!context.SleepUntil(next)) break;
        if (b.inputImage && b.inputImage->Changed()) PulseBitChanged();
        // Rounds 101, 202, 303 and so on: the counters are polled about every tenth of a second,
        // under the lock the counter calls also take.
        if (round % 101 == 0) {
            Lock l(b.counterLock);
            for (auto& c : b.counters) c->Poll();
        }
    }
}

// ---- open and close -------------------------------------------------------

void Close() {
    BhIo& b = Bh();
    Lock driver(b.driverLock);
    if (!IsOpen()) return;
    // Done before counterLock is taken: the thread takes that lock itself, so joining it with the
    // lock held might never end.
    b.runThread.reset();  // stops and joins
    {
        std::unique_lock map(b.mapping);
        // Cleared under the exclusive lock, so a bit call holding it shared sees an open driver
        // with its images or a closed one with none. value and inverted keep their last state.
        b.open.store(false, std::memory_order_release);
        for (Slot& s : b.bitSlots) {
            s.image = nullptr;
            s.name.clear();
            s.simulated.store(true, kRelaxed);
        }
        b.mappedInputs.store(0, kRelaxed);
        b.mappedOutputs.store(0, kRelaxed);
        {
            Lock l(b.counterLock);
            // The counters outlive the close, so each is told to give up the image before this
            // state drops it.
            for (auto& c : b.counters) c->DetachImage();
        }
        b.inputImage.reset();
        b.outputImage.reset();
        b.counterImage.reset();
        b.ioSymbols = {};
        b.counterSymbols = {};
    }
    TcIoClose();
}

bool Open() {
    BhIo& b = Bh();
    Lock driver(b.driverLock);
    if (IsOpen()) return true;
    if (!TCatIoLibraryLoaded()) return false;
    // Already open for another user: this open is counted, and given back at
    // the close like any other.
    const int32_t r = TcIoOpen();
    if (r != 0 && !(r == TCatIoErrNoLibrary && TcIoOpenCount() > 1)) return false;

    // Upload and image creation come before the mapping lock, so bit calls are not held up by
    // device traffic. A failed upload does not fail the open: with no symbols nothing is mapped
    // and the slots stay simulated.
    TBhIoSymbols io;
    BhIoUploadSymbols(BhIoTaskPort, io);
    auto input = std::make_shared<TTCatIODataInput>(BhIoTaskPort, io.InputSize);
    auto output = std::make_shared<TTCatIODataOutput>(BhIoTaskPort, io.OutputSize);
    TBhIoSymbols counters;
    const bool countersUploaded = BhIoUploadSymbols(BhIoCountersPort, counters);
    auto counterImage = std::make_shared<TTCatIODataInput>(BhIoCountersPort, counters.InputSize);

    int32_t ignoredInputs = 0, ignoredOutputs = 0;
    {
        std::unique_lock map(b.mapping);
        b.open.store(true, std::memory_order_release);
        ResetSlots();
        b.ioSymbols = std::move(io);
        b.inputImage = input;
        b.outputImage = output;
        if (input->Obtained()) ignoredInputs = MapBits(true, input.get(), b.mappedInputs);
        if (output->Obtained()) ignoredOutputs = MapBits(false, output.get(), b.mappedOutputs);
    }
    if (ignoredInputs + ignoredOutputs > 0)
        Report(QStringLiteral("Beckhoff: %1 input and %2 output bits find no bit slot and are ignored")
                   .arg(ignoredInputs)
                   .arg(ignoredOutputs));

    const bool countersConnected = countersUploaded && counterImage->Obtained();
    int32_t ignoredEncoders = 0;
    {
        Lock l(b.counterLock);
        b.MakeCounters();
        if (countersConnected) {
            b.counterImage = counterImage;
            b.counterSymbols = std::move(counters);
            b.counters[BhIoClockCounter]->Simulated = false;
            ignoredEncoders = MakeEncoders();
        }
    }
    if (!countersConnected) Report(QStringLiteral("Beckhoff: Failed connect counters task"));
    if (ignoredEncoders > 0)
        Report(QStringLiteral("Beckhoff: %1 encoders find no counter and are ignored (room for %2)")
                   .arg(ignoredEncoders)
                   .arg(kEncoderPlaces.size()));

    b.runThread = std::make_unique<platform::Worker>("TRunThread", RunInputThread);
    b.runThread->SetPriority(6);
    b.runThread->Start();
    return true;
}

// ---- driver table entries --------------------------------------------------

TBhIoCounter& CounterOf(int32_t i) {
    BhIo& b = Bh();
    return *b.counters[i < 1 || i >= int32_t(b.counters.size()) ? 0 : size_t(i)];
}

// Runs f on the counter with counterLock held, against the polling thread and against Open
// replacing the counters; f must not keep the reference.
template <class F>
auto WithCounter(int32_t i, F f) {
    Lock l(Bh().counterLock);
    return f(CounterOf(i));
}

double BhReadCounter(int32_t i) {
    return WithCounter(i, [](TBhIoCounter& c) { return c.ReadValue(IsOpen()); });
}
double BhReadCntSpeed(int32_t i) {
    return WithCounter(i, [](TBhIoCounter& c) { return c.ReadSpeed(IsOpen()); });
}
void BhSetCounter(int32_t i, double v) {
    WithCounter(i, [v](TBhIoCounter& c) {
        c.SetValue(v, IsOpen());
        return 0;
    });
}
TIoBool BhSetCounterDirectionInverse(int32_t i, TIoBool inverse) {
    return WithCounter(i, [inverse](TBhIoCounter& c) {
        const bool was = c.Direction == -1.0;
        c.Direction = IoBoolValue(inverse) ? -1.0 : 1.0;
        return ToIoBool(was);
    });
}
// A multiplier below 1e-8 in size is refused. The speed multiplier follows as long as the two are
// equal: from 1 and 1, setting 0.5 gives 0.5 and 0.5; from 1 and 2, it gives 0.5 and 2.
void BhSetCounterMultiplier(int32_t i, double m) {
    WithCounter(i, [m](TBhIoCounter& c) {
        if (std::abs(m) < 1e-8) return 0;
        if (c.Multiplier == c.SpeedMultiplier) c.SpeedMultiplier = m;
        c.Multiplier = m;
        return 0;
    });
}
void BhSetCntSpeedMultiplier(int32_t i, double m) {
    WithCounter(i, [m](TBhIoCounter& c) {
        c.SpeedMultiplier = m;
        return 0;
    });
}
// On an open driver a real counter keeps the speed it has; the given one is taken just while
// simulated or closed.
void BhSetCntSpeed(int32_t i, double speed) {
    WithCounter(i, [speed](TBhIoCounter& c) {
        if (c.Simulated || !IsOpen()) c.Speed = speed;
        return 0;
    });
}
TIoBool BhSetCounterSimulated(int32_t i, TIoBool simulated) {
    return WithCounter(i, [simulated](TBhIoCounter& c) {
        if (!IsOpen()) return IoTrue;
        const bool was = c.Simulated;
        c.Simulated = IoBoolValue(simulated);
        return ToIoBool(was);
    });
}
TIoBool BhIsCounterSimulated(int32_t i) {
    return WithCounter(i, [](TBhIoCounter& c) {
        if (!IsOpen()) c.Simulated = true;
        return ToIoBool(c.Simulated);
    });
}
int32_t BhZeroIndex(int32_t) { return 0; }
TIoBool BhTrueIndexBool(int32_t, TIoBool) { return IoTrue; }
TIoBool BhIsCardOK() { return ToIoBool(IsOpen()); }
TIoBool BhTrueBool(TIoBool) { return IoTrue; }

// value takes the raw level: on with inversion is stored as false, and BhGetBit turns it back to
// on. The image is written just for a real output; on a real input the level lasts until the next
// read overwrites it.
void BhSetBit(int32_t i, TIoBool v) {
    {
        std::shared_lock map(Bh().mapping);
        Slot& s = SlotOf(i);
        const bool stored = IoBoolValue(v) != s.inverted.load(kRelaxed);
        s.value.store(stored, kRelaxed);
        if (!s.input.load(kRelaxed) && !s.simulated.load(kRelaxed) && IsOpen() && s.image)
            static_cast<TTCatIODataOutput*>(s.image)->WriteBitIndex(s.bitOffset, stored);
    }
    // After the store and outside the mapping lock, so a woken wait finds the new level. The pulse
    // comes even when the level did not change.
    PulseBitChanged();
}

// A real bit is read from the image, outputs included, and the level is kept in value; a bit
// switched to simulated therefore goes on from its last level.
TIoBool BhGetBit(int32_t i) {
    std::shared_lock map(Bh().mapping);
    Slot& s = SlotOf(i);
    if (!s.simulated.load(kRelaxed) && IsOpen() && s.image) s.value.store(s.image->ReadBitIndex(s.bitOffset), kRelaxed);
    return ToIoBool(s.value.load(kRelaxed) != s.inverted.load(kRelaxed));
}

void BhSetBitInverted(int32_t i, TIoBool inv) {
    SlotOf(i).inverted.store(IoBoolValue(inv), kRelaxed);
    PulseBitChanged();
}
TIoBool BhGetBitInverted(int32_t i) { return ToIoBool(SlotOf(i).inverted.load(kRelaxed)); }

// Gate 3 with 0x05 sets bits 24 and 26 and clears the other six of 24 to 31. Bits outside the
// slots are left out instead of landing on the last slot. The bits change one by one, so a wait
// may see half a gate.
void BhSetGate(int32_t gate, uint8_t b) {
    for (int k = 0; k < 8; ++k) {
        const int64_t bit = int64_t{gate} * 8 + k;
        if (bit >= 0 && bit < BhIoBitCount) BhSetBit(int32_t(bit), ToIoBool((b >> k) & 1));
    }
}

// Composed from the bitSlots, so it answers wherever the symbols lie in the
// image; bitSlots past 100 read 0.
uint8_t BhGetGate(int32_t gate) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k) {
        const int64_t bit = int64_t{gate} * 8 + k;
        if (bit >= 0 && bit < BhIoBitCount && IoBoolValue(BhGetBit(int32_t(bit)))) b |= uint8_t(1u << k);
    }
    return b;
}

void BhSetBitSimulated(int32_t i, TIoBool simulated) {
    std::shared_lock map(Bh().mapping);
    Slot& s = SlotOf(i);
    if (IsOpen() && s.image) s.simulated.store(IoBoolValue(simulated), kRelaxed);
}

TIoBool BhGetBitSimulated(int32_t i) {
    Slot& s = SlotOf(i);
    if (!IsOpen()) s.simulated.store(true, kRelaxed);
    return ToIoBool(s.simulated.load(kRelaxed));
}

int32_t BhLoadV6cIoCardChips(int32_t, int32_t, int32_t) { return -1; }
TIoBool BhFalseIndex(int32_t) { return IoFalse; }
TIoBool BhFalseIndexBool(int32_t, TIoBool) { return IoFalse; }
void BhSetBitInputDFilter(int32_t, int32_t) {}
int32_t BhGetBitInputDFilter(int32_t) { return 1; }

// As the simulated provider's wait (generations read before each test), and
// after each wake through the bit-changed lock once: the input thread pulses
// under it, so the image it has just read is the one the test sees.
int32_t BhWait(int32_t index, bool on, uint32_t timeoutMs, Event* abortEvent) {
    BhIo& b = Bh();
    abortEvent = IoWaitAbortEvent(abortEvent);
    std::array<Event*, 3> events{b.stopWait.get(), abortEvent, b.bitChanged.get()};
    // The stop generation is read once, before the first test, so a stop sent during the test
    // still ends the wait. The bit-changed one is read anew each round, or pulses already dealt
    // with would wake it again.
    std::array<uint64_t, 3> seen{b.stopWait->Generation(), abortEvent ? abortEvent->Generation() : 0, 0};
    for (;;) {
        seen[2] = b.bitChanged->Generation();
        if (IoBoolValue(BhGetBit(index)) == on) return IoWaitDone;
        // The order of events gives r.index its meaning: 0 stop, 1 abort, 2 a bit change, which
        // leads to another test of the level.
        platform::WaitResult r = platform::WaitForAny(events, timeoutMs, seen);
        if (!r.signalled()) return IoWaitTimedOut;
        if (r.index == 0) return IoWaitStopped;
        if (r.index == 1) return IoWaitAborted;
        { Lock pass(b.bitChangedLock); }
    }
}

int32_t BhWaitOn(int32_t i, uint32_t t, Event* abortEvent) { return BhWait(i, true, t, abortEvent); }
int32_t BhWaitOff(int32_t i, uint32_t t, Event* abortEvent) { return BhWait(i, false, t, abortEvent); }
void BhSendStopEvent() { Bh().stopWait->Pulse(); }
int32_t BhOne() { return 1; }
TIoBool BhCreateDriver(int32_t, int32_t) { return ToIoBool(Open()); }
void BhDeleteDriver() { Close(); }

// 30 inputs and 10 outputs need 2 and 1 half cards; the larger counts, so 2 cards or 96 bits, cut
// to BhIoBitCount. Open with nothing mapped gives 0, closed gives 48.
int32_t BhCountOfBits() {
    if (!IsOpen()) return kClosedBits;
    auto halfCards = [](int32_t n) { return (n + kSlotsPerHalfCard - 1) / kSlotsPerHalfCard; };
    const int32_t cards =
        std::max(halfCards(Bh().mappedInputs.load(kRelaxed)), halfCards(Bh().mappedOutputs.load(kRelaxed)));
    return std::min(cards * kCardBits, BhIoBitCount);
}
int32_t BhCountOfBitsOnCard(int32_t) { return kCardBits; }
int32_t BhCountOfCards() { return (BhCountOfBits() + kCardBits - 1) / kCardBits; }
int32_t BhCountOfFysCounters() {
    Lock l(Bh().counterLock);
    return int32_t(Bh().counters.size()) - 1;
}

void BhGetBitName(int32_t i, QString& name) {
    std::shared_lock map(Bh().mapping);
    name = SlotOf(i).name;
}

}  // namespace

// Filled by position, so the order has to follow the members of TV6cIoDriver; several neighbours
// share a signature, and swapping them would still compile.
const TV6cIoDriver BeckhoffIoDriver = {
    BhReadCounter,
    BhReadCntSpeed,
    BhSetCounter,
    BhSetCounter,
    BhSetCounterDirectionInverse,
    BhSetCounterMultiplier,
    BhSetCntSpeedMultiplier,
    BhSetCntSpeed,
    BhSetCounterSimulated,
    BhIsCounterSimulated,
    BhZeroIndex,
    BhTrueIndexBool,
    BhIsCardOK,
    BhTrueBool,
    BhSetBit,
    BhGetBit,
    BhSetBitInverted,
    BhGetBitInverted,
    BhSetGate,
    BhGetGate,
    BhSetBitSimulated,
    BhGetBitSimulated,
    BhLoadV6cIoCardChips,
    BhFalseIndex,
    BhFalseIndexBool,
    BhFalseIndex,
    BhSetBitInputDFilter,
    BhGetBitInputDFilter,
    BhWaitOn,
    BhWaitOff,
    BhSendStopEvent,
    BhOne,
    BhCreateDriver,
    BhDeleteDriver,
    BhCountOfBits,
    BhCountOfBitsOnCard,
    BhCountOfCards,
    BhCountOfFysCounters,
    BhCountOfFysCounters,
    BhGetBitName,
};

// Without the test for empty, QDir would take an empty name as the current directory.
bool BeckhoffMarkerExists(const QString& startDir) {
    return !startDir.isEmpty() && QFileInfo::exists(QDir(startDir).absoluteFilePath(BhIoMarkerFileName));
}

void InstallBeckhoffDriver() {
    Bh();  // the events exist from here on
    // The table goes in first because CreateDriver is called through it. The result is not looked
    // at: if the open fails, the table stays and the bits work as simulated ones.
    IoDriver.Install(BeckhoffIoDriver);
    IoDriver->CreateDriver(0, 0);
}

TCommError* BhIoErrorKind() {
    static TCommError* kind = [] {
        TCommError* k = nullptr;
        RegisterErrorKind(k, QLatin1String(BhIoErrorChannelId), QLatin1String(BhIoErrorChannelText), true, true, true);
        return k;
    }();
    return kind;
}

void SetBhIoReporter(TBhIoReporter Reporter) {
    std::lock_guard l(Bh().reporterLock);
    Bh().reporter = std::move(Reporter);
}

// Out is emptied first, so a false answer leaves it without symbols. A table that breaks off
// part-way is not a failure: the entries before the break are used and the answer is true.
bool BhIoUploadSymbols(uint16_t Port, TBhIoSymbols& Out) {
    BhIo& b = Bh();
    Lock upload(b.uploadLock);
    Out = {};
    AdsPort ads;
    TcAmsAddr addr{};
    if (ads.port == 0 || TcAdsGetLocalAddress(&addr) != 0) {
        Report(QStringLiteral("Beckhoff: Failed to get local address"));
        return false;
    }
    addr.port = Port;
    uint8_t info[8] = {};
    if (TcAdsSyncReadReq(&addr, TcAdsIgSymbolInfo, 0, sizeof info, info) != 0) {
        Report(QStringLiteral("Beckhoff: Failed to load symbol info"));
        return false;
    }
    const uint32_t count = Le32(info), length = Le32(info + 4);
    std::vector<uint8_t> table(length <= kMaxSymbolTableBytes ? length : 0);
    if (length > kMaxSymbolTableBytes || TcAdsSyncReadReq(&addr, TcAdsIgSymbolTable, 0, length, table.data()) != 0) {
        Report(QStringLiteral("Beckhoff: Failed to load symbol table"));
        return false;
    }
    std::vector<TAdsSymbolEntry> entries;
    if (!ReadAdsSymbolEntries(table.data(), table.size(), count, entries))
        Report(QStringLiteral("Beckhoff: symbol table of port %1 ends in a broken entry after %2 symbols")
                   .arg(Port)
                   .arg(entries.size()));

    int32_t beyond = 0;
    int64_t inputSize = 0, outputSize = 0;
    for (const TAdsSymbolEntry& e : entries) {
        TBhIoSymbol s;
        // Lower case first, so that the search for "outputs" matches any spelling; names without
        // that word count as inputs.
        s.Name = e.Name.toLower();
        s.Comment = e.Comment;
        s.Input = !s.Name.contains(QLatin1String("outputs"));
        s.TypeCode = TypeNameToCode(e.Type);
        s.Size = e.Size;
        s.Offset = e.IndexOffset;
        // A bit covers its byte whatever size the table gives it.
        const int64_t bytes = s.TypeCode == kTypeBit ? std::max<int64_t>(e.Size, 1) : int64_t(e.Size);
        // First byte past the symbol: a bit at bit offset 83 with size 1 ends at 10 + 1 = 11. The
        // largest end of a direction becomes the size of its image.
        const int64_t end = s.OffsetBits() / 8 + bytes;
        if (end > kMaxImageBytes) {
            ++beyond;
            continue;
        }
        (s.Input ? inputSize : outputSize) = std::max(s.Input ? inputSize : outputSize, end);
        Out.Symbols.push_back(std::move(s));
    }
    if (beyond > 0)
        Report(QStringLiteral("Beckhoff: %1 symbols of port %2 lie past %3 bytes of the process image and are ignored")
                   .arg(beyond)
                   .arg(Port)
                   .arg(kMaxImageBytes));
    // Inputs come first, then rising offsets; equal offsets keep their table order. MapBits and
    // MakeEncoders hand out numbers in this order, so changing it renumbers the bits and encoders.
    std::stable_sort(Out.Symbols.begin(), Out.Symbols.end(), [](const TBhIoSymbol& a, const TBhIoSymbol& c) {
        if (a.Input != c.Input) return a.Input;
        return a.OffsetBits() < c.OffsetBits();
    });
    Out.InputSize = int32_t(inputSize);
    Out.OutputSize = int32_t(outputSize);
    return true;
}
