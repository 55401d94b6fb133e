/*
 * Checks which Modbus frames a TYasParams drive puts on the bus for run, stop, reset, status and
 * parameter commands. A RecordingPort stands in for the serial port: it decodes each request,
 * keeps the register values in a map and queues the reply that the TModbus above it then reads.
 * The Drive fixture writes a drive type file, sets up the drive from it and attaches the bus, so a
 * test calls Load first, then gives commands and compares the frames. The last test sends commands
 * through a real TCom485 and pseudo-terminals to libmodbus's slave.
 */
#include "vcomp/bus/vBusReport.h"
#include "vcomp/bus/vModbus.h"
#include "vcomp/bus/vModbusFrame.h"
#include "vcomp/bus/vYasParams.h"

#include "tests/bus/busfixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

namespace {

// A port with an in-memory Modbus slave behind it that records every frame:
// "W<reg> v1[,v2]" for a write, "R<reg>" for a read.
class RecordingPort : public TCom485 {
public:
    RecordingPort() : TCom485(QStringLiteral("Rec")) {}
    bool Opened() const override { return true; }
    bool Send(const QByteArray& f, const QByteArray&) override {
        auto u = [&](int i) { return uint8_t(f.at(i)); };
        // Register and count are big-endian at bytes 2 to 5. A write (function 16) has a byte
        // count at 6 and its data from 7, so bytes 0x0B 0xB8 there are recorded as 3000. Other
        // function codes are answered as reads.
        const int reg = (u(2) << 8) | u(3), count = (u(4) << 8) | u(5);
        QByteArray a;
        a += f.left(2);
        if (u(1) == 16) {
            std::string rec = "W" + std::to_string(reg) + " ";
            for (int i = 0; i < count; ++i) {
                const int v = (u(7 + 2 * i) << 8) | u(8 + 2 * i);
                regs[reg + i] = v;
                rec += (i ? "," : "") + std::to_string(v);
            }
            frames.push_back(rec);
            // A write is answered with its own register and count, without the data.
            a += f.mid(2, 4);
        } else {
            frames.push_back("R" + std::to_string(reg));
            // The send itself succeeds and only the reply is missing, so the master sees a timeout
            // rather than a send error. Writes are still answered.
            if (failReads) return true;  // silent
            a += char(2 * count);
            for (int i = 0; i < count; ++i) {
                // A register nobody has set reads as 0, because the map creates it on access.
                a += char(regs[reg + i] >> 8);
                a += char(regs[reg + i] & 0xff);
            }
        }
        pending = AppendCrc(a);
        return true;
    }
    QByteArray ReadUntil(const QByteArray& p) override {
        // A reply that does not start as expected is dropped whole, so it cannot be taken for the
        // answer to a later request.
        if (pending.startsWith(p)) return Take(p.size());
        pending.clear();
        return {};
    }
    QByteArray Read(int n) override { return Take(n); }
    std::vector<std::string> Writes() const {
        std::vector<std::string> w;
        for (auto& f : frames)
            if (f[0] == 'W') w.push_back(f);
        return w;
    }

    std::map<int, int> regs;
    std::vector<std::string> frames;
    bool failReads = false;

private:
    QByteArray Take(int n) {
        QByteArray t = pending.left(n);
        pending.remove(0, t.size());
        return t;
    }
    QByteArray pending;
};

// In each section i is the register address and m the value of one count: r002 has i=2 and m=0.01,
// so 30 Hz travels as 3000 in register 2. r001 and r002 are neighbours, which lets one write carry
// both.
constexpr const char* kDefaultType =
    "[Params]\nModel=Test\n"
    "name0=r001\nRange0=x\nname1=r002\nRange1=x\nname2=r044\nRange2=x\nname3=n012\nRange3=x\n"
    "name4=n019\nRange4=x\nname5=n020\nRange5=x\nname6=r003\nRange6=x\nname7=n017\nRange7=x\n"
    "[r001]\nt=DO\ni=1\n[r002]\nt=DO\ni=2\nm=0.01\n[r044]\nt=DR\ni=68\n[n012]\nt=D\ni=268\nm=0.01\nf=60\n"
    "[n019]\nt=D\ni=275\nm=0.1\nf=10\n[n020]\nt=D\ni=276\nm=0.1\nf=10\n[r003]\nt=DO\ni=3\n[n017]\nt=D\ni=273\nm=0.01\n";

class Drive : public ::testing::Test {
protected:
    // Text in names goes into a [Names] section after the type and overrides the default register
    // names and bit values. A failed ASSERT here ends only Load, not the test that called it.
    void Load(const std::string& names = "", const char* type = kDefaultType) {
        const QString path = dir.filePath(QStringLiteral("YaskawaT.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(type);
        if (!names.empty()) f.write(("[Names]\n" + names).c_str());
        f.close();
        QFile::remove(dir.filePath(QStringLiteral("YaskawaT.vtr")));
        QString msg;
        yas.Setup(QStringLiteral("Line"), path, dir.filePath(QStringLiteral("YasMotorT.ini")), QStringLiteral("Params"),
                  msg);
        loadMsg = msg.toStdString();
        yas.SetModbus(&bus);
    }
    QTemporaryDir dir;
    // The bus owns the port; this pointer only lets tests look into it. It must be declared before
    // bus, whose initializer takes it over.
    RecordingPort* port = new RecordingPort;
    TModbus bus{std::unique_ptr<TCom485>(port), nullptr, {}};
    TYasParams yas;
    std::string loadMsg;
};

TEST_F(Drive, NamesDefaultToTheUsualLayout) {
    Load();
    const TYasParams::TNames n = yas.Names();
    EXPECT_EQ(n.NameRun.toStdString(), "r001");
    EXPECT_EQ(n.NameReverse.toStdString(), "r001");
    EXPECT_EQ(n.NameHz.toStdString(), "r002");
    EXPECT_EQ(n.NameInvStatus.toStdString(), "r044");
    EXPECT_EQ(n.cInvFault, 0x4000);
    EXPECT_EQ(n.ResetBitValue, 8);
    EXPECT_EQ(n.cDirectionBit, n.cRunBit);
    EXPECT_EQ(loadMsg, "");
    EXPECT_EQ(yas.GetSlave(), 1);
}

TEST_F(Drive, RunCommandsAreOneTwoRegisterWriteKeepingOtherBits) {
    Load();
    // Bit 0x10 belongs to neither run nor direction and has to survive every command: forward
    // gives 16+1=17, reverse 16+1+2=19, stop 16.
    yas.ParamByName(QStringLiteral("r001"))->SetValue(0x10);
    struct Step {
        const char* what;
        std::function<bool()> command;
        std::vector<std::string> frames;
    };
    // The steps build on each other, so their order matters. In the last one 0.005 Hz rounds to
    // one count of 0.01 Hz, which is written, but the run bit stays clear.
    const std::vector<Step> steps = {
        {"forward 30 Hz", [&] { return yas.SetHzRun(30); }, {"W1 17,3000"}},
        {"reverse 12.5 Hz", [&] { return yas.SetHzRun(-12.5); }, {"W1 19,1250"}},
        {"stop", [&] { return yas.Stop(); }, {"W1 16"}},
        {"0.005 Hz is no run", [&] { return yas.SetHzRun(0.005); }, {"W1 16,1"}},
    };
    for (const Step& s : steps) {
        port->frames.clear();
        EXPECT_TRUE(s.command()) << s.what;
        EXPECT_EQ(port->frames, s.frames) << s.what;
    }
    EXPECT_FALSE(yas.Running());
    EXPECT_EQ(yas.GetDirection(), 1);
}

TEST_F(Drive, AFrequencyRegisterElsewhereIsWrittenBeforeTheRun) {
    Load("NameHz=n017\n");
    port->frames.clear();
    EXPECT_TRUE(yas.SetHzRun(20));
    // Registers 273 and 1 cannot share a write. The frequency goes first, so the drive does not
    // start at an old one.
    EXPECT_EQ(port->frames, (std::vector<std::string>{"W273 2000", "W1 1"}));
}

TEST_F(Drive, SeparateRunAndReverseRegisters) {
    Load("NameReverse=r003\ncForwardRun=0\ncReverseRun=0\ncRunMask=1\n");
    struct Step {
        const char* what;
        std::function<bool()> command;
        std::vector<std::string> frames;
    };
    // The register of the opposite direction is cleared before the wanted one is set, so both are
    // never on together. Stopping clears both, and does so again when the drive already stands
    // still.
    const std::vector<Step> steps = {
        {"forward", [&] { return yas.SetHzRun(10); }, {"W2 1000", "W3 0", "W1 1"}},
        {"reverse", [&] { return yas.SetHzRun(-10); }, {"W2 1000", "W1 0", "W3 1"}},
        {"stop reaches the drive at once", [&] { return yas.Stop(); }, {"W1 0", "W3 0"}},
        {"zero frequency while stopped", [&] { return yas.SetHz(0); }, {"W1 0", "W3 0"}},
    };
    for (const Step& s : steps) {
        port->frames.clear();
        EXPECT_TRUE(s.command()) << s.what;
        EXPECT_EQ(port->frames, s.frames) << s.what;
    }
}

TEST_F(Drive, RatesReadTheDrive) {
    Load();
    port->regs[268] = 5000;  // 50 Hz
    port->regs[275] = 0;     // acceleration time 0 counts as 1 s
    port->regs[276] = 25;    // 2.5 s
    // A rate is the maximum frequency divided by the ramp time: 50 Hz over 2.5 s gives 20 Hz/s.
    EXPECT_DOUBLE_EQ(yas.GetMaxHz(), 50);
    EXPECT_DOUBLE_EQ(yas.GetAccRate(), 50);
    EXPECT_DOUBLE_EQ(yas.GetDecRate(), 20);
}

TEST_F(Drive, ActualFrequencyIsReadBackWithTheDirection) {
    Load();
    yas.SetHzRun(-20);
    // The register holds only the magnitude, 1990 for 19.9 Hz; the minus sign comes from the last
    // run command.
    port->regs[2] = 1990;
    EXPECT_DOUBLE_EQ(yas.GetActualHz(), -19.9);
    EXPECT_DOUBLE_EQ(yas.SetHzRunRead(15), 15);
}

TEST_F(Drive, IsOkReadsTheStatus) {
    Load();
    struct Case {
        const char* what;
        bool simulated, failReads;
        int status;
        bool ok;
        size_t frames;
    };
    // The fault is the bit 0x4000, so 0x4001 fails while 0x0001 passes. A silent drive counts as
    // not ok after one request, and a simulated one is ok without asking, even with the fault bit
    // set.
    const Case cases[] = {
        {"healthy", false, false, 0x0001, true, 1},
        {"fault bit", false, false, 0x4001, false, 1},
        {"no answer", false, true, 0, false, 1},
        {"simulated", true, true, 0x4000, true, 0},
    };
    for (const Case& c : cases) {
        port->frames.clear();
        port->regs[68] = c.status;
        port->failReads = c.failReads;
        yas.SetSimulated(c.simulated);
        EXPECT_EQ(yas.IsOk(), c.ok) << c.what;
        EXPECT_EQ(port->frames.size(), c.frames) << c.what;
    }
}

TEST_F(Drive, ResetPulsesTheResetValue) {
    Load();
    port->frames.clear();
    EXPECT_TRUE(yas.Reset());
    // Writes() leaves out the read-backs between these writes. The value 8 is the default
    // ResetBitValue, with zeros before and after it to form the pulse.
    EXPECT_EQ(port->Writes(), (std::vector<std::string>{"W1 0", "W1 0", "W1 8", "W1 0", "W1 0", "W1 0"}));
}

TEST_F(Drive, ResetStopsAtTheFirstBusError) {
    Load();
    port->failReads = true;  // the read-back of the first write fails
    port->frames.clear();
    EXPECT_FALSE(yas.Reset());
    EXPECT_EQ(port->Writes(), std::vector<std::string>{"W1 0"});
}

TEST_F(Drive, AResetSequenceRunsInsteadWithoutReadBack) {
    // Entries are separated by semicolons, each a name and a value around '#'. n999 is not in the
    // type, so it is reported and skipped while the reset still succeeds.
    Load("ResetSequence=r001#8;r001#0&4|2;n999#3;\n");
    std::vector<std::string> yd;
    const TBusReportSink old = SetBusReportSink({[](const char*) { return true; },
                                                 [&](const char* c, const QString& t) {
                                                     if (std::string(c) == "yd") yd.push_back(t.toStdString());
                                                 }});
    port->frames.clear();
    EXPECT_TRUE(yas.Reset());
    // The sink refers to the local yd, so the old one must be back before this test ends.
    SetBusReportSink(old);
    EXPECT_EQ(port->frames, (std::vector<std::string>{"W1 8", "W1 0"}));
    EXPECT_EQ(yd, (std::vector<std::string>{"Write sequence: no param for entry n999#3", "Reset"}));
}

TEST_F(Drive, ASimulatedDriveAnswersCommandsWithoutTraffic) {
    Load();
    yas.SetSimulated(true);
    port->frames.clear();
    EXPECT_TRUE(yas.SetHzRun(30));
    EXPECT_TRUE(yas.Stop());
    EXPECT_TRUE(yas.Reset());
    EXPECT_TRUE(yas.IsOk());
    EXPECT_FALSE(yas.ModbusSlave()->SetReg(1, 1));  // the raw write still answers false
    EXPECT_TRUE(port->frames.empty());
}

TEST_F(Drive, ADriveWithoutItsCommandRegistersIsAParamError) {
    // q999 is not defined in the type file, so the frequency register cannot be found.
    Load("NameHz=q999\n");
    EXPECT_EQ(loadMsg, "Param error");
}

TEST_F(Drive, ParameterWritesReadBackAndStoreToRam) {
    Load("cStoreRAMRegister=253\ncStoreEEPROMRegister=254\n");
    TParamValue* acc = yas.ParamByName(QStringLiteral("n019"));
    ASSERT_NE(acc, nullptr);
    port->frames.clear();
    QString msg;
    // With m=0.1 the value 3.5 is sent as 35, read back for comparison, and then followed by a
    // write of 0 to the RAM store register.
    acc->Write(false, msg, 3.5);
    EXPECT_EQ(msg.toStdString(), "Write OK!");
    EXPECT_EQ(port->frames, (std::vector<std::string>{"W275 35", "R275", "W253 0"}));
    port->frames.clear();
    // The EEPROM store register is written here, once after saving, not with each parameter.
    yas.AfterSaveAll();
    EXPECT_EQ(port->frames, std::vector<std::string>{"W254 0"});
    // Run registers carry no store registers.
    port->frames.clear();
    yas.ParamByName(QStringLiteral("r001"))->Write(false, msg, 0);
    EXPECT_EQ(port->frames, (std::vector<std::string>{"W1 0", "R1"}));
}

TEST_F(Drive, NotUsableMeansNoSlave) {
    Load();
    yas.SetEnabled(false);
    QString text;
    yas.GetLastError(text);
    EXPECT_EQ(text.toStdString(), "No slave");
    EXPECT_TRUE(yas.Reset());
    EXPECT_FALSE(yas.SetHzRun(10));
    // The refused command still leaves its 10 Hz as the frequency reported.
    EXPECT_DOUBLE_EQ(yas.GetActualHz(), 10);
    EXPECT_DOUBLE_EQ(yas.GetMinHz(), 0);
    // Frames are not cleared after Load, so this also shows that loading sends nothing.
    EXPECT_TRUE(port->frames.empty());
}

}  // namespace

namespace {

// The drive's commands through our master to libmodbus's slave.
TEST(DriveOnTheLine, CommandsReachAnIndependentSlave) {
    busfixtures::PtyPair ours, theirs;
    ASSERT_TRUE(ours.ok() && theirs.ok());
    busfixtures::LibmodbusSlave slave(theirs.path(), 1);
    ASSERT_TRUE(slave.ok());
    busfixtures::Relay relay(ours.fd(), theirs.fd());
    auto com = std::make_unique<TCom485>(QStringLiteral("Form485"));
    com->SetDevicePathOf([&](int) { return ours.path(); });
    TModbus bus(std::move(com), nullptr, [] { return 1.0; });
    ASSERT_TRUE(bus.Open());

    QTemporaryDir dir;
    const QString type = dir.filePath(QStringLiteral("YaskawaT.ini"));
    {
        // The inner block closes the file, so its text is on disk before Setup reads it.
        QFile f(type);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDefaultType);
    }
    TYasParams yas;
    QString msg;
    yas.Setup(QStringLiteral("Line"), type, dir.filePath(QStringLiteral("v.ini")), QStringLiteral("Params"), msg);
    ASSERT_TRUE(msg.isEmpty()) << msg.toStdString();
    yas.SetModbus(&bus);

    EXPECT_TRUE(yas.SetHzRun(-30));
    // Run bit 1 plus reverse bit 2; the frequency register holds the magnitude without a sign.
    EXPECT_EQ(slave.reg(1), 3);
    EXPECT_EQ(slave.reg(2), 3000);
    EXPECT_TRUE(yas.Stop());
    EXPECT_EQ(slave.reg(1), 0);
    slave.setReg(68, 0x4000);
    EXPECT_FALSE(yas.IsOk());
    slave.setReg(68, 0);
    EXPECT_TRUE(yas.IsOk());
    EXPECT_TRUE(yas.Reset());
    EXPECT_EQ(slave.reg(1), 0);
}

}  // namespace
