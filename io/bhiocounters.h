// The physical counters of the Beckhoff provider: plain counters, the clock
// and the encoders of the counters task.
//
// value = raw × multiplier × direction + offset.
//
// | counter             | raw count                                             |
// |---------------------|-------------------------------------------------------|
// | real, provider open | read from the register (an encoder): a 16-bit or      |
// |                     | 32-bit register adds its signed difference to the     |
// |                     | last register value, so the count goes on across the  |
// |                     | register's wrap-around; a float register is the count |
// | simulated, or the   | grows by speed × seconds / speed multiplier between   |
// | provider closed     | samples, so it depends on time and not on how often   |
// |                     | it is read                                            |
// | the clock           | the time base's seconds × 10000 at every read         |
//
// A sample is taken at a read when more than 1 ms passed since the last one;
// a real counter's speed is then (raw - last raw) / elapsed seconds, not at
// its first sample. Counters are not thread-safe: the provider's counter
// lock guards every call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TTCatIODataInput;

// Seconds on the provider's performance clock.
using TBhIoTimeBase = std::function<double()>;

class TBhIoCounter {
public:
    explicit TBhIoCounter(TBhIoTimeBase time);
    virtual ~TBhIoCounter();
    TBhIoCounter(const TBhIoCounter&) = delete;
    TBhIoCounter& operator=(const TBhIoCounter&) = delete;

    // Reads the register: nothing here and for the clock.
    virtual void RawUpdate() {}
    // The input thread's periodic call: the raw update of a 16-bit or 32-bit
    // encoder that is not simulated, so that no wrap-around is missed.
    virtual void Poll() {}
    // Makes the counter read Value from now on (moves the offset).
    virtual void SetValue(double Value, bool open);
    virtual double ReadValue(bool open);
    // abs(speed × speed multiplier), after a read.
    virtual double ReadSpeed(bool open);
    // The provider closes: the register's image goes away.
    virtual void DetachImage() {}

    double Raw = 0.0;
    double Offset = 0.0;
    double Multiplier = 1.0;
    double SpeedMultiplier = 1.0;
    double Direction = 1.0;
    double Speed = 0.0;
    bool Simulated = true;

protected:
    double Now() const { return time_(); }
    void Sample(bool real);

    TBhIoTimeBase time_;
    double lastRaw_ = 0.0;
    double lastTime_ = 0.0;
    bool sampled_ = false;  // a real sample was taken
};

class TBhIoClock : public TBhIoCounter {
public:
    using TBhIoCounter::TBhIoCounter;
    double ReadValue(bool open) override;
};

// An encoder: a register of the counters task's input image.
class TBhIoEncoder : public TBhIoCounter {
public:
    TBhIoEncoder(TBhIoTimeBase time, std::shared_ptr<TTCatIODataInput> image, int32_t byteOffset);
    void DetachImage() override { image_.reset(); }

protected:
    std::shared_ptr<TTCatIODataInput> image_;
    int32_t offset_;
};

class TBhIo16BitCounter : public TBhIoEncoder {
public:
    using TBhIoEncoder::TBhIoEncoder;
    void RawUpdate() override;
    void Poll() override;

private:
    uint16_t lastRegister_ = 0;
};

class TBhIo32BitCounter : public TBhIoEncoder {
public:
    using TBhIoEncoder::TBhIoEncoder;
    void RawUpdate() override;
    void Poll() override;

private:
    uint32_t lastRegister_ = 0;
};

class TBhIoDoubleCounter : public TBhIoEncoder {
public:
    using TBhIoEncoder::TBhIoEncoder;
    void RawUpdate() override;
};
