/*
 * Binds the TwinCAT I/O library, counts its opens and gives tasks typed access to its process
 * images. Calls into the opened library go through wrappers that hold the module lock, while each
 * image guards its bytes and status with its own lock. An input image asks the library for fresh
 * inputs before a read; an output image sends after a write and is sent again by the output
 * thread, which walks the shared list of registered images. The library must be loaded and opened
 * before an image is constructed, because the image address is requested only there.
 */
#include "io/tcatio.h"

#include "platform/kernel/worker.h"
#include "platform/vendor/tcatioapi.h"
#include "platform/vendor/vendorlib.h"

#include <algorithm>
#include <cstring>
#include <memory>

using platform::CriticalSection;
using platform::Lock;

namespace {

struct IoLibrary {
    std::unique_ptr<platform::VendorLibrary> lib;
    decltype(&TCatIoOpen) open = nullptr;
    decltype(&TCatIoClose) close = nullptr;
    decltype(&TCatIoInputUpdate) inputUpdate = nullptr;
    decltype(&TCatIoOutputUpdate) outputUpdate = nullptr;
    decltype(&TCatIoGetInputPtr) inputPtr = nullptr;
    decltype(&TCatIoGetOutputPtr) outputPtr = nullptr;
    decltype(&TCatIoReset) reset = nullptr;
    decltype(&TCatIoGetCpuTime) cpuTime = nullptr;
    decltype(&TCatIoGetCpuCounter) cpuCounter = nullptr;
};

// The library is written only at load and unload, while no other thread
// uses it; the open count only under the module lock.
IoLibrary g_io;
CriticalSection g_moduleLock;
int32_t g_openCount = 0;

// Guards g_outputs, whose pointers are not owned: an image enters itself in its constructor and
// removes itself in its destructor.
CriticalSection g_listLock;
std::vector<TTCatIODataOutput*> g_outputs;
std::unique_ptr<platform::Worker> g_outputThread;

void RunOutputThread(platform::WorkerContext& context) {
    while (!context.StopRequested()) {
        bool any = false;
        {
            // Held for the whole pass, so an image's destructor waits here and no image disappears
            // while it is being sent. The sleep comes after the release, which lets images
            // register and leave between passes.
            Lock l(g_listLock);
            any = !g_outputs.empty();
            for (TTCatIODataOutput* image : g_outputs) image->Update();
        }
        if (!context.SleepMs(any ? 1 : 10)) break;
    }
}

template <class F>
F Take(const platform::VendorLibrary& lib, const char* name) {
    return lib.EntryAs<F>(name);
}

// The library result of a call that needs the library open.
template <class Call>
int32_t WhenOpen(Call call) {
    // Held across the library call as well as the tests, so no TcIoClose can slip in between the
    // check of the count and the call.
    Lock l(g_moduleLock);
    if (!g_io.lib) return TCatIoErrNoLibrary;
    if (g_openCount == 0) return TCatIoErrNotOpen;
    return call();
}

}  // namespace

bool LoadTCatIoLibrary(const QStringList& dirs) {
    UnloadTCatIoLibrary();
    auto lib = platform::VendorLibrary::Load(QStringLiteral("TCatIoDrv"), dirs);
    if (!lib) return false;
    // The entries are gathered in a local binding, so an incomplete library never becomes visible
    // in g_io.
    IoLibrary io;
    io.open = Take<decltype(io.open)>(*lib, "TCatIoOpen");
    io.close = Take<decltype(io.close)>(*lib, "TCatIoClose");
    io.inputUpdate = Take<decltype(io.inputUpdate)>(*lib, "TCatIoInputUpdate");
    io.outputUpdate = Take<decltype(io.outputUpdate)>(*lib, "TCatIoOutputUpdate");
    io.inputPtr = Take<decltype(io.inputPtr)>(*lib, "TCatIoGetInputPtr");
    io.outputPtr = Take<decltype(io.outputPtr)>(*lib, "TCatIoGetOutputPtr");
    io.reset = Take<decltype(io.reset)>(*lib, "TCatIoReset");
    io.cpuTime = Take<decltype(io.cpuTime)>(*lib, "TCatIoGetCpuTime");
    io.cpuCounter = Take<decltype(io.cpuCounter)>(*lib, "TCatIoGetCpuCounter");
    if (!io.open || !io.close || !io.inputUpdate || !io.outputUpdate || !io.inputPtr || !io.outputPtr || !io.reset ||
        !io.cpuTime || !io.cpuCounter)
        return false;  // the library is released with lib
    io.lib = std::move(lib);
    g_io = std::move(io);
    g_openCount = 0;
    // Started last, since its first pass may already call through g_io.
    g_outputThread = std::make_unique<platform::Worker>("TOutputUpdateThread", RunOutputThread);
    g_outputThread->SetPriority(6);
    g_outputThread->Start();
    return true;
}

void UnloadTCatIoLibrary() {
    if (!g_io.lib) return;
    // The thread must end before the entries are cleared. It is joined without the module lock,
    // because a pass in progress needs that lock to finish.
    g_outputThread.reset();  // stops and joins
    {
        Lock l(g_moduleLock);
        // One close is enough whatever the count, as only the first open reached the library.
        if (g_openCount > 0) g_io.close();
        g_openCount = 0;
    }
    g_io = IoLibrary{};
}

bool TCatIoLibraryLoaded() { return g_io.lib != nullptr; }

// Nested opens are only counted. Three opens call the library once and leave the count at 3; two
// closes then bring it to 1, and the third calls the library's close. A failed first open leaves
// the count at 0, so the next call tries again.
int32_t TcIoOpen() {
    Lock l(g_moduleLock);
    if (!g_io.lib) return TCatIoErrNoLibrary;
    if (g_openCount > 0) {
        ++g_openCount;
        return TCatIoErrNoLibrary;
    }
    const int32_t r = g_io.open();
    if (r == 0) g_openCount = 1;
    return r;
}

int32_t TcIoClose() {
    Lock l(g_moduleLock);
    if (!g_io.lib || g_openCount == 0) return TCatIoErrNoLibrary;
    if (g_openCount > 1) {
        --g_openCount;
        return TCatIoErrNoLibrary;
    }
    // Cleared whatever the library answers, so after a failed close the wrappers still treat it as
    // not open.
    g_openCount = 0;
    return g_io.close();
}

int32_t TcIoOpenCount() {
    Lock l(g_moduleLock);
    return g_openCount;
}

int32_t TcIoInputUpdate(uint16_t port) {
    return WhenOpen([&] { return g_io.inputUpdate(port); });
}
int32_t TcIoOutputUpdate(uint16_t port) {
    return WhenOpen([&] { return g_io.outputUpdate(port); });
}
int32_t TcIoGetInputPtr(uint16_t port, void** image, int32_t size) {
    return WhenOpen([&] { return g_io.inputPtr(port, image, size); });
}
int32_t TcIoGetOutputPtr(uint16_t port, void** image, int32_t size) {
    return WhenOpen([&] { return g_io.outputPtr(port, image, size); });
}

// ---- process images -----------------------------------------------------

TTCatIoData::TTCatIoData(uint16_t port, int32_t size) : port_(port), size_(std::max<int32_t>(size, 0)) {}

TTCatIoData::~TTCatIoData() = default;

int32_t TTCatIoData::Status() const {
    Lock l(lock_);
    return status_;
}

template <class T>
T TTCatIoData::Read(int32_t offset) {
    // The update and the copy share one hold of the lock, so no other access to this image comes
    // between them. A place outside the image leaves v at zero, and memcpy allows offsets that are
    // not aligned for T.
    Lock l(lock_);
    BeforeRead();
    T v{};
    if (Fits(offset, sizeof(T))) std::memcpy(&v, image_ + offset, sizeof(T));
    return v;
}

bool TTCatIoData::ReadBit(int32_t offset, int32_t bit) {
    if (bit < 0 || bit > 7) return false;
    return (Read<uint8_t>(offset) >> bit) & 1;
}

bool TTCatIoData::ReadBitIndex(int64_t index) {
    // Tested in 64 bits before the casts narrow it. Index 19 is bit 3 of byte 2; in an image of 2
    // bytes, 19 / 8 = 2 is already outside.
    if (index < 0 || index / 8 >= size_) return false;
    return ReadBit(int32_t(index / 8), int32_t(index % 8));
}

uint8_t TTCatIoData::ReadByte(int32_t offset) { return Read<uint8_t>(offset); }
uint16_t TTCatIoData::ReadWord(int32_t offset) { return Read<uint16_t>(offset); }
uint32_t TTCatIoData::ReadDWord(int32_t offset) { return Read<uint32_t>(offset); }
double TTCatIoData::ReadDouble(int32_t offset) { return Read<double>(offset); }

// If the address is not obtained here, image_ stays null for the object's life and its reads give
// zero, even if the library is opened later. The first copy is the baseline for the first change
// test.
TTCatIODataInput::TTCatIODataInput(uint16_t port, int32_t size) : TTCatIoData(port, size) {
    if (size_ == 0) return;
    void* p = nullptr;
    status_ = TcIoGetInputPtr(port_, &p, size_);
    if (status_ == 0 && p) {
        image_ = static_cast<uint8_t*>(p);
        copy_.assign(image_, image_ + size_);
    }
}

bool TTCatIODataInput::UpdateLocked() {
    status_ = TcIoInputUpdate(port_);
    // Every update, a read's as well as the change test's, is compared with
    // the copy: a waiter that read an input going off before the input thread
    // looked must still be woken when it comes on again within one cycle.
    if (image_ && std::memcmp(copy_.data(), image_, size_t(size_)) != 0) {
        std::memcpy(copy_.data(), image_, size_t(size_));
        changed_ = true;
    }
    return status_ == 0;
}

bool TTCatIODataInput::Update() {
    Lock l(lock_);
    return UpdateLocked();
}

bool TTCatIODataInput::Changed() {
    Lock l(lock_);
    // Updating first lets this test include the newest inputs. A change noticed by an earlier read
    // is still held in changed_, which is then cleared so that it is reported once.
    UpdateLocked();
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

TTCatIODataOutput::TTCatIODataOutput(uint16_t port, int32_t size) : TTCatIoData(port, size) {
    if (size_ > 0) {
        void* p = nullptr;
        status_ = TcIoGetOutputPtr(port_, &p, size_);
        if (status_ == 0 && p) image_ = static_cast<uint8_t*>(p);
    }
    // Registers after image_ and status_ are set, because the output thread may call Update as
    // soon as the list lock is free. An image without an address is registered too.
    Lock l(g_listLock);
    g_outputs.push_back(this);
}

TTCatIODataOutput::~TTCatIODataOutput() {
    Lock l(g_listLock);
    g_outputs.erase(std::remove(g_outputs.begin(), g_outputs.end(), this), g_outputs.end());
}

bool TTCatIODataOutput::UpdateLocked() {
    status_ = TcIoOutputUpdate(port_);
    return status_ == 0;
}

bool TTCatIODataOutput::Update() {
    Lock l(lock_);
    return UpdateLocked();
}

template <class T>
bool TTCatIODataOutput::Write(int32_t offset, T value) {
    Lock l(lock_);
    if (!Fits(offset, sizeof(T))) return false;
    std::memcpy(image_ + offset, &value, sizeof(T));
    // When the update fails the new bytes stay in the image, and the output thread sends them
    // again on its next pass.
    return UpdateLocked();
}

bool TTCatIODataOutput::WriteBit(int32_t offset, int32_t bit, bool value) {
    // Changing one bit rewrites the whole byte, so the lock must cover both the read and the
    // write, or two writers could undo each other's bits. Setting bit 3 uses mask 0x08 and turns
    // 0x41 into 0x49; clearing it gives 0x41 again.
    Lock l(lock_);
    if (bit < 0 || bit > 7 || !Fits(offset, 1)) return false;
    const uint8_t mask = uint8_t(1u << bit);
    image_[offset] = value ? uint8_t(image_[offset] | mask) : uint8_t(image_[offset] & ~mask);
    return UpdateLocked();
}

bool TTCatIODataOutput::WriteBitIndex(int64_t index, bool value) {
    if (index < 0 || index / 8 >= size_) return false;
    return WriteBit(int32_t(index / 8), int32_t(index % 8), value);
}

// The parameter type selects T, and with it the number of bytes written.
bool TTCatIODataOutput::WriteByte(int32_t offset, uint8_t value) { return Write(offset, value); }
bool TTCatIODataOutput::WriteWord(int32_t offset, uint16_t value) { return Write(offset, value); }
bool TTCatIODataOutput::WriteDWord(int32_t offset, uint32_t value) { return Write(offset, value); }
bool TTCatIODataOutput::WriteDouble(int32_t offset, double value) { return Write(offset, value); }

int32_t RegisteredOutputImages() {
    Lock l(g_listLock);
    return int32_t(g_outputs.size());
}
