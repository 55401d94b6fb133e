/*
 * Turns register readings, elapsed time or the clock into one raw count and scales it to a value.
 * A read first refreshes the raw count of a real counter, then lets Sample update speed or
 * simulated motion; ReadSpeed and SetValue both go through that read, so they work on a current
 * count.
 */
#include "io/bhiocounters.h"

#include "io/tcatio.h"

#include <cmath>
#include <utility>

namespace {
constexpr double kSampleSeconds = 0.001;
constexpr double kClockTicksPerSecond = 10000.0;
}  // namespace

TBhIoCounter::TBhIoCounter(TBhIoTimeBase time) : time_(std::move(time)) { lastTime_ = Now(); }

TBhIoCounter::~TBhIoCounter() = default;

void TBhIoCounter::Sample(bool real) {
    const double now = Now();
    const double elapsed = now - lastTime_;
    if (real) {
        if (!sampled_) {
            sampled_ = true;
        } else if (elapsed > kSampleSeconds) {
            Speed = (Raw - lastRaw_) / elapsed;
        } else {
            // Leaves lastRaw_ and lastTime_ alone, so the next speed covers the whole span since
            // the last sample.
            return;
        }
    } else {
        if (elapsed <= kSampleSeconds) return;
        // With Speed 50, SpeedMultiplier 0.5 and 2 s, Raw grows by 200; a multiplier near zero
        // would blow up the division, so Raw then stands still.
        if (std::fabs(SpeedMultiplier) >= 1e-8) Raw += Speed * elapsed / SpeedMultiplier;
    }
    lastRaw_ = Raw;
    lastTime_ = now;
}

double TBhIoCounter::ReadValue(bool open) {
    const bool real = !Simulated && open;
    if (real) RawUpdate();
    Sample(real);
    return Raw * Multiplier * Direction + Offset;
}

// Reading 35 with Offset 5 and Value 100 gives Offset 70: 30 + 70 = 100.
void TBhIoCounter::SetValue(double Value, bool open) { Offset = Value - ReadValue(open) + Offset; }

double TBhIoCounter::ReadSpeed(bool open) {
    ReadValue(open);
    return std::fabs(Speed * SpeedMultiplier);
}

double TBhIoClock::ReadValue(bool) {
    Raw = Now() * kClockTicksPerSecond;
    return Raw * Multiplier * Direction + Offset;
}

TBhIoEncoder::TBhIoEncoder(TBhIoTimeBase time, std::shared_ptr<TTCatIODataInput> image, int32_t byteOffset)
    : TBhIoCounter(std::move(time)), image_(std::move(image)), offset_(byteOffset) {
    Simulated = false;
}

void TBhIo16BitCounter::RawUpdate() {
    if (!image_) return;
    const uint16_t reg = image_->ReadWord(offset_);
    // From 65530 to 4 the difference is +10, and back it is -10; this holds only while fewer than
    // 32768 counts pass between two reads.
    Raw += static_cast<int16_t>(static_cast<uint16_t>(reg - lastRegister_));
    lastRegister_ = reg;
}

void TBhIo16BitCounter::Poll() {
    if (!Simulated) RawUpdate();
}

void TBhIo32BitCounter::RawUpdate() {
    if (!image_) return;
    const uint32_t reg = image_->ReadDWord(offset_);
    Raw += static_cast<int32_t>(reg - lastRegister_);
    lastRegister_ = reg;
}

void TBhIo32BitCounter::Poll() {
    if (!Simulated) RawUpdate();
}

void TBhIoDoubleCounter::RawUpdate() {
    if (image_) Raw = image_->ReadDouble(offset_);
}
