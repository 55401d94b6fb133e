/*
 * Runs TModbus against a libmodbus slave, so requests and answers are judged by an independent
 * implementation. A request goes from the master's pseudo-terminal pair through the Relay to the
 * slave's pair, and the answer comes back the same way, changed if the test has set a fault. The
 * relay also counts requests, which shows retries the caller does not see. The last two tests need
 * no peer and look at the rules of TModBusSlave alone.
 */
#include "vcomp/bus/vBusReport.h"
#include "vcomp/bus/vModbus.h"

#include "tests/bus/busfixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace busfixtures;

namespace {

class ReportLog {
public:
    // Takes the place of the current report sink until the destructor puts the old one back. The
    // lock is there because reports can come from several threads.
    ReportLog() {
        old_ = SetBusReportSink({[](const char*) { return true; },
                                 [this](const char* ch, const QString& t) {
                                     std::lock_guard g(lock_);
                                     lines_.push_back(std::string(ch) + " " + t.toStdString());
                                 }});
    }
    ~ReportLog() { SetBusReportSink(old_); }
    // Compares only the start of each line, because many reports end in bytes, such as a CRC, that
    // a test does not spell out.
    bool HasPrefix(const std::string& prefix) {
        std::lock_guard g(lock_);
        for (auto& l : lines_)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    TBusReportSink old_;
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// Our master on one pseudo-terminal pair, libmodbus's slave 5 on another,
// the relay between them.
class ModbusPeer : public ::testing::Test {
protected:
    // The slave and the relay must run before the first request, or it would go unanswered. The
    // timeout of 300 keeps the tests with lost answers short. The retry count is read through a
    // function, so a test can change retries after the bus has been made.
    void SetUp() override {
        ASSERT_TRUE(ours.ok() && theirs.ok());
        slave = std::make_unique<LibmodbusSlave>(theirs.path(), 5);
        ASSERT_TRUE(slave->ok());
        relay = std::make_unique<Relay>(ours.fd(), theirs.fd());
        auto com = std::make_unique<TCom485>(QStringLiteral("Form485"));
        com->SetDevicePathOf([this](int) { return ours.path(); });
        TCom485::TSettings s;
        s.ReadTotalTimeoutConstant = 300;
        com->SetSettings(s);
        bus = std::make_unique<TModbus>(std::move(com), nullptr, [this] { return retries.load(); });
        ASSERT_TRUE(bus->Open());
    }
    // From the master outwards: first nobody sends any more, then the relay's thread ends, then
    // the slave. The pairs, whose descriptors the relay uses, go last with the fixture.
    void TearDown() override {
        bus.reset();
        relay.reset();
        slave.reset();
    }
    PtyPair ours, theirs;
    std::unique_ptr<LibmodbusSlave> slave;
    std::unique_ptr<Relay> relay;
    std::atomic<double> retries{0};
    std::unique_ptr<TModbus> bus;
};

TEST_F(ModbusPeer, WritesAndReadsTheRegistersOfAnIndependentSlave) {
    // Starts filled, to show that a successful call empties it.
    QString err = QStringLiteral("x");
    ASSERT_TRUE(bus->SetReg(5, 1, 1234, err)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(slave->reg(1), 1234);
    ASSERT_TRUE(bus->SetReg2(5, 10, 7, 65535, err)) << err.toStdString();
    EXPECT_EQ(slave->reg(10), 7);
    // A register is unsigned: 65535 must come back as that and not as -1.
    EXPECT_EQ(slave->reg(11), 65535);
    slave->setReg(0, 4321);
    int v = -1, w = -1;
    ASSERT_TRUE(bus->ReadReg(5, 0, err, v)) << err.toStdString();
    EXPECT_EQ(v, 4321);
    ASSERT_TRUE(bus->ReadReg2(5, 10, err, v, w));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(w, 65535);
    // Two writes and two reads. The calls for two registers use one request each, not two.
    EXPECT_EQ(relay->requests(), 4);
}

TEST_F(ModbusPeer, TheSlavesOwnExceptionComesBackAsItsText) {
    ReportLog log;
    QString err;
    int v = -1;
    // The slave has registers 0..99, so it refuses 200 itself with exception 2. v is set to 0
    // although the call fails, so a caller must go by the result and not by the value.
    EXPECT_FALSE(bus->ReadReg(5, 200, err, v));
    EXPECT_EQ(err.toStdString(), "Illegal data address");
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(
        log.HasPrefix("me Modbus: 5 Read register[200] Slave 5 function 3 (Read register) code: 2 (Illegal "
                      "data address): 0,0 : 05 83 02 "));
}

// Register 3 holds 777, and a spoiled answer must give false and 0, not a damaged number. Noise in
// front is the one fault that still gives a sound exchange. CutShort takes two of the seven bytes,
// hence "got only: 5"; OtherSlave turns address 5 into 6.
TEST_F(ModbusPeer, SpoiledAnswersAreErrorsAndNeverValues) {
    struct Case {
        Fault fault;
        const char* errText;  // "" a sound exchange
        const char* report;   // the start of the "me" report, or ""
    };
    const std::vector<Case> cases = {
        {Fault::NoiseBefore, "", ""},
        {Fault::FlipCrc, "Modbus crc error", "me Modbus: 5 Read register[3] CRC error! : "},
        {Fault::Drop, "Modbus len error", "me Modbus: 5 Read register[3] Did not get 7 bytes got only: 0"},
        {Fault::CutShort, "Modbus len error", "me Modbus: 5 Read register[3] Did not get 7 bytes got only: 5"},
        {Fault::Exception, "Can not change during run", "me Modbus: 5 Read register[3] Slave 5 function 3"},
        {Fault::OtherSlave, "Modbus wrong slave", "me Modbus: 5 Read register[3] wrong slave answer: 6"},
        {Fault::WrongEcho, "Modbus answer error", "me Modbus: 5 Read register[3] answer does not belong"},
    };
    slave->setReg(3, 777);
    for (const Case& c : cases) {
        // A new log for each case, so that a report from an earlier fault cannot satisfy this one.
        ReportLog log;
        relay->setFault(c.fault);
        QString err;
        int v = -1;
        const bool ok = bus->ReadReg(5, 3, err, v);
        EXPECT_EQ(err.toStdString(), c.errText) << int(c.fault);
        EXPECT_EQ(ok, std::string(c.errText).empty()) << int(c.fault);
        EXPECT_EQ(v, ok ? 777 : 0) << int(c.fault);
        if (*c.report) EXPECT_TRUE(log.HasPrefix(c.report)) << int(c.fault);
    }
}

// The echo names register 2 where 1 was written. The relay changes only the answer, so the slave
// has already taken the 99: an error from SetReg does not mean that the register is unchanged.
TEST_F(ModbusPeer, AWriteAnsweredForAnotherRegisterIsAnError) {
    relay->setFault(Fault::WrongEcho);
    QString err;
    EXPECT_FALSE(bus->SetReg(5, 1, 99, err));
    EXPECT_EQ(err.toStdString(), "Modbus answer error");
}

// A lost or short answer is asked for again, up to the retry count: 2 gives 1 + 2 = 3 frames. A
// fraction is cut off, so 2.7 also gives 3, and -1 counts as 0. An answer of full length with a
// wrong CRC is not repeated: 3 retries, 1 frame.
TEST_F(ModbusPeer, RetriesSendTheRightNumberOfFrames) {
    struct Case {
        double retries;
        Fault fault;
        int frames;
    };
    const std::vector<Case> cases = {
        {2, Fault::Drop, 3},     {0, Fault::Drop, 1}, {-1, Fault::Drop, 1},   {2.7, Fault::Drop, 3},
        {3, Fault::CutShort, 4}, {3, Fault::None, 1}, {3, Fault::FlipCrc, 1},
    };
    for (const Case& c : cases) {
        retries = c.retries;
        relay->setFault(c.fault);
        // The relay's counter runs on through all cases, so only the difference belongs to this
        // one.
        const int before = relay->requests();
        QString err;
        int v = 0;
        bus->ReadReg(5, 3, err, v);
        EXPECT_EQ(relay->requests() - before, c.frames) << c.retries << " " << int(c.fault);
    }
}

// A watchdog that counts the sound sends it hears of.
class CountingWatch : public TModbusWatch {
public:
    void Reset() override { ++resets; }
    void Pause() override { ++pauses; }
    void Continue() override {}
    void SetCurrent(QObject*) override {}
    std::atomic<int> resets{0}, pauses{0};
};

TEST_F(ModbusPeer, EverySoundSendTellsTheWatchdogTheLineIsAlive) {
    CountingWatch watch;
    bus->SetWatch(&watch);
    retries = 2;
    relay->setFault(Fault::Drop);
    QString err;
    int v = 0;
    bus->ReadReg(5, 3, err, v);
    // One send and two retries, all without an answer: the watchdog is told of each send, not of
    // each answer.
    EXPECT_EQ(watch.resets, 3);
    bus->WatchPause();
    EXPECT_EQ(watch.pauses, 1);
    // The watch is a local object and ends before the bus does, so it must be taken off first.
    // After that WatchPause reaches nobody and the count stays 1.
    bus->SetWatch(nullptr);
    bus->WatchPause();
    EXPECT_EQ(watch.pauses, 1);
}

TEST_F(ModbusPeer, ThreadsShareTheLineOneExchangeAtATime) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                QString err;
                int v = 0;
                // Each thread has its own register, 20 to 23, and reads back what it has just
                // written. An answer that went to the wrong thread would show as an error or a
                // wrong value.
                if (!bus->SetReg(5, 20 + t, i, err) || !bus->ReadReg(5, 20 + t, err, v) || v != i) ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    // 4 threads, 10 rounds, a write and a read each. With retries at 0 this also shows that no
    // exchange was skipped.
    EXPECT_EQ(relay->requests(), 80);
}

TEST(ModbusSlave, ASimulatedSlaveMakesNoTraffic) {
    PtyPair pty;
    auto com = std::make_unique<TCom485>(QStringLiteral("F"));
    com->SetDevicePathOf([&](int) { return pty.path(); });
    TModbus bus(std::move(com), nullptr, {});
    ASSERT_TRUE(bus.Open());
    TModBusSlave s(&bus, 5);
    s.SetSimulated(true);
    // In simulation writes answer false, while reads answer true and leave the caller's variables
    // as they were, so these must hold a sensible value beforehand.
    EXPECT_FALSE(s.SetReg(1, 5));
    EXPECT_FALSE(s.SetReg2(1, 5, 6));
    int v = 42, w = 43;
    EXPECT_TRUE(s.ReadReg(1, v));
    EXPECT_TRUE(s.ReadReg2(1, v, w));
    EXPECT_EQ(v, 42);
    EXPECT_EQ(w, 43);
    char buf[16];
    // Nothing may have reached the far end; a read without data gives 0 or -1.
    EXPECT_LE(::read(pty.fd(), buf, sizeof buf), 0);
}

// Each step changes one condition and asks again. Simulation makes up for the closed port, but not
// for address -2 or for a slave that is switched off. Address 0 counts as valid.
TEST(ModbusSlave, UsableNeedsALineAnOpenPortOrSimulationAnAddressAndEnable) {
    TModbus bus(QStringLiteral("F"), nullptr, {});
    TModBusSlave none(nullptr, 1);
    EXPECT_FALSE(none.IsUsable());
    TModBusSlave s(&bus, 1);
    EXPECT_FALSE(s.IsUsable());  // port closed
    s.SetSimulated(true);
    EXPECT_TRUE(s.IsUsable());
    s.setSlave(-2);
    EXPECT_FALSE(s.IsUsable());
    s.setSlave(0);
    EXPECT_TRUE(s.IsUsable());
    s.SetEnabled(false);
    EXPECT_FALSE(s.IsUsable());
}

}  // namespace
