// The Beckhoff TwinCAT I/O provider of the driver table.
//
// Chosen at start when the file "BeckhoffIOdef.ini" exists in the start
// directory (its existence alone counts). It learns the inputs and outputs
// from the symbol table of the I/O task (ADS port 301) and its encoders from
// the counters task (port 302).
//
// | what             | rule                                                       |
// |------------------|------------------------------------------------------------|
// | bit slots        | 101 (0..100; an index outside is slot 100). A slot is an   |
// |                  | unnamed simulated input until a symbol is mapped onto it   |
// | symbols          | names in lower case; an output when the name contains      |
// |                  | "outputs", else an input; sorted inputs first, then by     |
// |                  | offset in bits                                             |
// | mapping          | BIT symbols as virtual cards of 24 inputs and 24 outputs:  |
// |                  | inputs to 0..23, 48..71, 96..100; outputs to 24..47,       |
// |                  | 72..95. Further symbols find no slot: ignored, reported    |
// |                  | once                                                       |
// | bit counts       | cards = the larger of ceil(inputs / 24) and ceil(outputs / |
// |                  | 24); bits = cards × 48, at most 101 (48 while closed), so  |
// |                  | every mapped slot lies inside the grid                     |
// | GetGate          | composed from GetBit of the eight slots (gates 0..12)      |
// | encoders         | counters-task symbols whose comment holds "#Encoder", by   |
// |                  | type: 16-bit (codes 10, 11), 32-bit (14, 15), double (17); |
// |                  | at counters 1, 3, 4 (2 is the clock); more are ignored and |
// |                  | reported once                                              |
// | counters         | 5 (0..4); an index outside 1..4 means counter 0            |
// | input thread     | TRunThread, highest priority asked: every 1 ms the input   |
// |                  | image is compared with its copy and a change pulses the    |
// |                  | bit-changed event; every 101st round the encoders are      |
// |                  | polled                                                     |
// | waits            | as the simulated provider's, on the events                 |
// |                  | "V3700_IO_BhIoBitChangedEvent" and                         |
// |                  | "V3700_IO_BhIoStopWaitEvent"; after each wake the waiter   |
// |                  | passes through the bit-changed lock once, so it reads the  |
// |                  | image the input thread has just read                       |
//
// Reports go to the channel "bhioe" ("Beckhoff i/o error"), each failure once
// per open.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "io/v6cio.h"

inline constexpr const char* BhIoMarkerFileName = "BeckhoffIOdef.ini";
inline constexpr const char* BhIoBitChangedEventName = "V3700_IO_BhIoBitChangedEvent";
inline constexpr const char* BhIoStopWaitEventName = "V3700_IO_BhIoStopWaitEvent";
inline constexpr const char* BhIoErrorChannelId = "bhioe";
inline constexpr const char* BhIoErrorChannelText = "Beckhoff i/o error";
inline constexpr uint16_t BhIoTaskPort = 301;
inline constexpr uint16_t BhIoCountersPort = 302;
inline constexpr int32_t BhIoBitCount = 101;
inline constexpr int32_t BhIoCounterCount = 5;
inline constexpr int32_t BhIoClockCounter = 2;

extern const TV6cIoDriver BeckhoffIoDriver;

// Whether startDir holds the marker file.
bool BeckhoffMarkerExists(const QString& startDir);
// Makes the Beckhoff provider the one in use and opens it (CreateDriver).
void InstallBeckhoffDriver();

class TCommError;

// The channel "bhioe" "Beckhoff i/o error" (IsError, Show and Log on),
// registered at the first call; the driver table's start-up makes that call.
TCommError* BhIoErrorKind();

// Where the provider's reports go instead of the channel (tests watch them
// here); an empty reporter puts the channel back.
using TBhIoReporter = std::function<void(const QString& Text)>;
void SetBhIoReporter(TBhIoReporter Reporter);

// One symbol of a task as the upload gives it.
struct TBhIoSymbol {
    QString Name;  // lower case
    QString Comment;
    bool Input = true;  // the task writes it (its name does not contain "outputs")
    int32_t TypeCode = 0;
    uint32_t Size = 0;
    uint32_t Offset = 0;  // bits for a BIT symbol, else bytes
    int64_t OffsetBits() const { return TypeCode == 1 ? int64_t(Offset) : int64_t(Offset) * 8; }
};

struct TBhIoSymbols {
    std::vector<TBhIoSymbol> Symbols;  // inputs first, then by offset in bits
    int32_t InputSize = 0;             // bytes, over the input symbols
    int32_t OutputSize = 0;
};

// The symbol upload of a task at the local ADS port, under the upload lock:
// false, reported, when the port, the symbol information or the table cannot
// be read.
bool BhIoUploadSymbols(uint16_t Port, TBhIoSymbols& Out);
