/*
 * Checks the Modbus frame functions and the pause between sends without a port, a device or real
 * time. Requests are compared with known wire bytes, and hand-made answers go through CheckAnswer
 * to see which error text and report each one gets. The pacing tests hand TPadBeforeByTime a clock
 * they move themselves and a sleep function that only notes its argument, so the waits can be
 * compared exactly.
 */
#include "vcomp/bus/vBusReport.h"
#include "vcomp/bus/vModbusFrame.h"
#include "vcomp/bus/vPadBefore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Values go high byte first, the CRC low byte first: 1234 is 0x04d2 and travels as 04 d2, followed
// by 17 dc. The arguments of WriteRequest are slave, first register, count and two values; with
// count 1 the second value is not sent.
TEST(ModbusFrames, RequestsAreTheWireBytesWithCrcLowByteFirst) {
    struct Case {
        const char* what;
        QByteArray frame;
        const char* wire;
    };
    const std::vector<Case> cases = {
        {"write 1234 to register 1 of slave 5", WriteRequest(5, 1, 1, 1234, 0), "05 10 00 01 00 01 02 04 d2 17 dc"},
        {"read register 0 of slave 1", ReadRequest(1, 0, 1), "01 03 00 00 00 01 84 0a"},
        {"read two registers", ReadRequest(1, 0, 2), "01 03 00 00 00 02 c4 0b"},
        {"write two registers", WriteRequest(1, 1, 2, 1, 3000), "01 10 00 01 00 02 04 00 01 0b b8"},
    };
    for (const Case& c : cases) {
        const QByteArray wire = AppendCrc(c.frame);
        // This row's text leaves out the CRC, so only the first 7 + 4 = 11 bytes are compared;
        // CrcSound below covers the other two.
        if (c.what == std::string("write two registers"))
            EXPECT_EQ(wire.left(11).toHex(' '), Hex(c.wire).toHex(' ')) << c.what;
        else
            EXPECT_EQ(wire.toHex(' '), Hex(c.wire).toHex(' ')) << c.what;
        EXPECT_TRUE(CrcSound(wire)) << c.what;
    }
}

// Each answer is held against a request to slave 5, register 1. An exception has 5 bytes where a
// read answer has 7, so it has to be recognised before the length is judged. The "short" row is
// also 5 bytes long but lacks the high bit in its function byte and is a length error. The last
// rows have a sound CRC and the right length, so only a look at the content can refuse them.
TEST(ModbusFrames, AnswerCheckTakesOnlyAnswersThatBelongToTheRequest) {
    struct Case {
        const char* what;
        QByteArray answer;
        int function, count;
        const char* errText;
    };
    const QByteArray readOk = AppendCrc(Hex("05 03 02 00 07"));
    QByteArray badCrc = readOk;
    // Spoils the last of the seven bytes, the CRC's high byte, and leaves the data alone.
    badCrc[6] = char(badCrc[6] ^ 1);
    const std::vector<Case> cases = {
        {"sound read", readOk, kFnRead, 1, ""},
        {"sound write", AppendCrc(Hex("05 10 00 01 00 01")), kFnWrite, 1, ""},
        {"exception to a write", AppendCrc(Hex("05 90 02")), kFnWrite, 1, "Illegal data address"},
        {"exception 1", AppendCrc(Hex("05 83 01")), kFnRead, 1, "Illegal function"},
        {"exception 33", AppendCrc(Hex("05 83 21")), kFnRead, 1, "Illegal value"},
        {"exception 34", AppendCrc(Hex("05 90 22")), kFnWrite, 1, "Can not change during run"},
        {"exception 7", AppendCrc(Hex("05 90 07")), kFnWrite, 1, "Unknown"},
        {"exception with a bad crc", Hex("05 90 02 00 00"), kFnWrite, 1, "Modbus answ crc error"},
        {"short", readOk.left(5), kFnRead, 1, "Modbus len error"},
        {"nothing", QByteArray(), kFnRead, 1, "Modbus len error"},
        {"crc flipped", badCrc, kFnRead, 1, "Modbus crc error"},
        {"another slave", AppendCrc(Hex("06 03 02 00 07")), kFnRead, 1, "Modbus wrong slave"},
        {"write echo of another register", AppendCrc(Hex("05 10 00 02 00 01")), kFnWrite, 1, "Modbus answer error"},
        {"write echo of another count", AppendCrc(Hex("05 10 00 01 00 02")), kFnWrite, 1, "Modbus answer error"},
        {"read byte count of two registers", AppendCrc(Hex("05 03 04 00 07")), kFnRead, 1, "Modbus answer error"},
    };
    for (const Case& c : cases) {
        const TAnswerCheck r = CheckAnswer(c.answer, 5, c.function, 1, c.count, 1234, 0);
        EXPECT_EQ(r.ErrText.toStdString(), c.errText) << c.what;
        EXPECT_EQ(r.Ok, std::string(c.errText).empty()) << c.what;
    }
}

// 0x90 without its high bit is function 16. The 1,3000 at the end are the values of the request,
// passed in by the caller, as an exception does not carry them.
TEST(ModbusFrames, ReportsNameTheExceptionAndTheComputedCrc) {
    TAnswerCheck ex = CheckAnswer(AppendCrc(Hex("05 90 02")), 5, kFnWrite, 1, 2, 1, 3000);
    EXPECT_EQ(ex.Report.toStdString(), "Slave 5 function 16 (Write register) code: 2 (Illegal data address): 1,3000");
    QByteArray bad = AppendCrc(Hex("05 03 02 00 07"));
    const uint16_t crc = ModbusCrc(bad.constData(), 5);
    // Only the received CRC is changed, so the CRC computed over the first five bytes stays as
    // crc. The report gives that one, low byte first as on the wire.
    bad[5] = char(bad[5] ^ 0x10);
    TAnswerCheck c = CheckAnswer(bad, 5, kFnRead, 1, 1, 0, 0);
    EXPECT_EQ(c.Report, QStringLiteral("CRC error! : %1 %2")
                            .arg(crc & 0xff, 2, 16, QLatin1Char('0'))
                            .arg(crc >> 8, 2, 16, QLatin1Char('0')));
    // A read of one register needs 3 + 2 + 2 = 7 bytes.
    EXPECT_EQ(CheckAnswer(QByteArray(3, 5), 5, kFnRead, 1, 1, 0, 0).Report.toStdString(),
              "Did not get 7 bytes got only: 3");
    EXPECT_EQ(HexBytes(Hex("0a ff 00")).toStdString(), "0a ff 00 ");
}

TEST(ModbusFrames, FunctionNames) {
    EXPECT_EQ(FunctionName(3).toStdString(), "Read register");
    EXPECT_EQ(FunctionName(16).toStdString(), "Write register");
    EXPECT_EQ(FunctionName(4).toStdString(), "Unknown");
}

// A clock the test moves; sleeps are recorded, not slept.
struct FakeTime {
    // In seconds, while slept holds milliseconds. A recorded sleep does not move the clock.
    double now = 0;
    std::vector<unsigned> slept;
};

// The wait is the pause less the time since the last send: 0.05 - 0.02 s gives 30 ms. Without a
// parameter the pause is 0.01 s, so 0.002 s after a send 8 ms are left. When nothing is left the
// sleep function must not be called, not even with 0.
TEST(BusPacing, WaitsTheRestOfTheQuietTime) {
    struct Case {
        const char* what;
        double minDt, minDtSame;  // < -1: no such parameter
        int lastSlave, slave;
        double since;
        unsigned waitMs;
    };
    const std::vector<Case> cases = {
        {"0.05 s, sent 0.02 s ago", 0.05, -2, 1, 2, 0.02, 30},
        {"4 s after the last send", 0.05, -2, 1, 2, 4, 0},
        {"longer ago than the pause", 0.05, -2, 1, 2, 0.06, 0},
        {"no pause", 0, -2, 1, 2, 0.001, 0},
        {"no parameter: 0.01 s", -2, -2, 1, 2, 0.002, 8},
        {"same slave uses its own pause", 0.05, 0.2, 1, 1, 0.1, 100},
        {"same slave -1 uses the pause", 0.05, -1, 1, 1, 0.02, 30},
        {"another slave ignores the same-slave pause", 0.05, 0.2, 1, 2, 0.02, 30},
    };
    for (const Case& c : cases) {
        FakeTime t;
        TPadBeforeByTime::TSource minDt, same;
        // A value of -2 leaves the source empty, which stands for a missing parameter. -1 is
        // passed on as a real value, which for the same slave means that the general pause
        // applies.
        if (c.minDt >= -1) minDt = [v = c.minDt] { return v; };
        if (c.minDtSame >= -1) same = [v = c.minDtSame] { return v; };
        TPadBeforeByTime pad(minDt, same);
        pad.SetClock([&t] { return t.now; }, [&t](unsigned ms) { t.slept.push_back(ms); });
        // Stores the time and the slave of this send; WaitBefore compares both with the slave that
        // is next.
        pad.AfterSend(c.lastSlave);
        t.now += c.since;
        pad.WaitBefore(c.slave);
        if (c.waitMs == 0)
            EXPECT_TRUE(t.slept.empty()) << c.what;
        else
            EXPECT_EQ(t.slept, std::vector<unsigned>{c.waitMs}) << c.what;
    }
}

TEST(BusPacing, TheFirstSendNeverWaitsAndTheStateShowsBothTimes) {
    FakeTime t;
    TPadBeforeByTime pad([] { return 1.0; });
    pad.SetClock([&t] { return t.now; }, [&t](unsigned ms) { t.slept.push_back(ms); });
    // A pause of 1 s is set, but with no AfterSend before it there is nothing to keep a distance
    // from.
    pad.WaitBefore(1);
    EXPECT_TRUE(t.slept.empty());
    pad.AfterSend(1);
    t.now = 0.5;
    EXPECT_EQ(pad.StateText().toStdString(), "0.5000 0.0000");
    TPadBefore plain;
    EXPECT_TRUE(plain.StateText().isEmpty());
}

}  // namespace
