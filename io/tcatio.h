// The TwinCAT I/O library binding, the process images over it and the
// output thread.
//
// The library counts as loaded only with all nine of its entry points;
// otherwise it is released again. Wrappers, each under the one module lock:
//
// | wrapper            | library missing | loaded, not open | open                   |
// |--------------------|-----------------|------------------|------------------------|
// | TcIoOpen           | 9999            | TCatIoOpen; on 0 | the count goes up,     |
// |                    |                 | the count is 1   | answer 9999            |
// | TcIoClose          | 9999            | 9999             | count 1: TCatIoClose,  |
// |                    |                 |                  | count 0; higher: count |
// |                    |                 |                  | down, answer 9999      |
// | TcIoInputUpdate,   | 9999            | 9998             | the library's result   |
// | TcIoOutputUpdate,  |                 |                  |                        |
// | TcIoGetInputPtr,   |                 |                  |                        |
// | TcIoGetOutputPtr   |                 |                  |                        |
//
// The output thread (TOutputUpdateThread, asking for the highest priority)
// runs from the load to the unload: every 1 ms it sends every registered
// output image (every 10 ms while none is registered).
//
// Locks, always taken in this order: the list of output images, then an
// image's own lock, then the module lock. So the output thread, which walks
// the list, and a writer of an output image, which holds the image and then
// sends it, never wait on each other in a circle.
#pragma once

#include <QStringList>

#include <cstdint>
#include <vector>

#include "platform/kernel/kernel.h"

inline constexpr int32_t TCatIoErrNotOpen = 9998;
inline constexpr int32_t TCatIoErrNoLibrary = 9999;

// Start and end, while no other thread uses the binding.
bool LoadTCatIoLibrary(const QStringList& dirs);
void UnloadTCatIoLibrary();  // ends the output thread, closes what is open, releases
bool TCatIoLibraryLoaded();

int32_t TcIoOpen();
int32_t TcIoClose();
int32_t TcIoOpenCount();
int32_t TcIoInputUpdate(uint16_t port);
int32_t TcIoOutputUpdate(uint16_t port);
int32_t TcIoGetInputPtr(uint16_t port, void** image, int32_t size);
int32_t TcIoGetOutputPtr(uint16_t port, void** image, int32_t size);

// A process image of a task. The bytes are the library's; reads and writes
// outside the image answer 0 (false) and write nothing. Every access holds
// the image's lock.
class TTCatIoData {
public:
    virtual ~TTCatIoData();
    TTCatIoData(const TTCatIoData&) = delete;
    TTCatIoData& operator=(const TTCatIoData&) = delete;

    uint16_t Port() const { return port_; }
    int32_t Size() const { return size_; }
    // The library gave the image's address.
    bool Obtained() const { return image_ != nullptr; }
    int32_t Status() const;  // of the last library call

    // Input: the library's input update; output: its output update. True
    // when the status is 0.
    virtual bool Update() = 0;
    bool ReadBit(int32_t offset, int32_t bit);  // bit 0..7 of the byte at offset
    bool ReadBitIndex(int64_t index);           // byte index div 8, bit index mod 8
    uint8_t ReadByte(int32_t offset);
    uint16_t ReadWord(int32_t offset);
    uint32_t ReadDWord(int32_t offset);
    double ReadDouble(int32_t offset);

protected:
    TTCatIoData(uint16_t port, int32_t size);
    // Input images update before each read.
    virtual void BeforeRead() {}
    bool Fits(int64_t offset, int64_t width) const { return image_ && offset >= 0 && offset + width <= size_; }
    template <class T>
    T Read(int32_t offset);

    mutable platform::CriticalSection lock_;
    const uint16_t port_;
    const int32_t size_;
    uint8_t* image_ = nullptr;
    std::vector<uint8_t> copy_;  // as large as the image
    int32_t status_ = 0;
};

class TTCatIODataInput : public TTCatIoData {
public:
    TTCatIODataInput(uint16_t port, int32_t size);
    bool Update() override;
    // Updates the image: true when any byte changed since the last change
    // test, at this update or at the updates of reads in between (each is
    // compared with the copy, which it then refreshes).
    bool Changed();

protected:
    void BeforeRead() override { UpdateLocked(); }
    bool UpdateLocked();

private:
    bool changed_ = false;
};

class TTCatIODataOutput : public TTCatIoData {
public:
    TTCatIODataOutput(uint16_t port, int32_t size);  // registers with the output thread
    ~TTCatIODataOutput() override;                   // and leaves it
    bool Update() override;
    // Each write is followed by an output update; the answer is its success
    // (false also for a place outside the image).
    bool WriteBit(int32_t offset, int32_t bit, bool value);
    bool WriteBitIndex(int64_t index, bool value);
    bool WriteByte(int32_t offset, uint8_t value);
    bool WriteWord(int32_t offset, uint16_t value);
    bool WriteDWord(int32_t offset, uint32_t value);
    bool WriteDouble(int32_t offset, double value);

private:
    template <class T>
    bool Write(int32_t offset, T value);
    bool UpdateLocked();
};

// Images registered with the output thread now.
int32_t RegisteredOutputImages();
