/*
 * Builds Modbus RTU requests and judges the answers, working only on the arguments passed in,
 * without shared state. The request builders leave out the checksum, which AppendCrc adds before
 * sending. CheckAnswer goes from exception to length, checksum, slave and finally content, so each
 * later test can rely on the bytes it indexes.
 */
#include "vcomp/bus/vModbusFrame.h"

namespace {

// High byte first, as Modbus orders registers: 500 becomes 01 F4.
void Put16(QByteArray& F, int V) {
    F.append(char((V >> 8) & 0xff));
    F.append(char(V & 0xff));
}
// The caller makes sure that At + 1 lies inside F. The casts keep bytes from 0x80 up from being
// sign-extended.
int Get16(const QByteArray& F, int At) { return (uint8_t(F.at(At)) << 8) | uint8_t(F.at(At + 1)); }

}  // namespace

uint16_t ModbusCrc(const char* Data, qsizetype Size) {
    uint16_t crc = 0xffff;
    for (qsizetype i = 0; i < Size; ++i) {
        crc ^= uint8_t(Data[i]);
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}

QByteArray AppendCrc(QByteArray Frame) {
    const uint16_t crc = ModbusCrc(Frame);
    // Unlike the registers, the checksum goes low byte first. For 01 03 00 00 00 01 it is 0x0A84,
    // sent as 84 0A.
    Frame.append(char(crc & 0xff));
    Frame.append(char(crc >> 8));
    return Frame;
}

// Running the CRC over a frame together with its own checksum, low byte first, leaves 0, so
// nothing has to be split off.
bool CrcSound(const QByteArray& Answer) { return Answer.size() >= 2 && ModbusCrc(Answer) == 0; }

// Count must be 1 or 2, as there are only two values to send; the byte count before them is 2 or
// 4.
QByteArray WriteRequest(int Slave, int Reg, int Count, int Value1, int Value2) {
    QByteArray f;
    f.append(char(Slave));
    f.append(char(kFnWrite));
    Put16(f, Reg);
    Put16(f, Count);
    f.append(char(2 * Count));
    Put16(f, Value1);
    if (Count == 2) Put16(f, Value2);
    return f;
}

QByteArray ReadRequest(int Slave, int Reg, int Count) {
    QByteArray f;
    f.append(char(Slave));
    f.append(char(kFnRead));
    Put16(f, Reg);
    Put16(f, Count);
    return f;
}

// A write answer repeats register and count: 8 bytes with CRC. A read answer has 5 bytes around
// its data, so two registers make 9.
int AnswerLength(int Function, int Count) { return Function == kFnWrite ? 8 : 5 + 2 * Count; }

QString FunctionName(int Function) {
    switch (Function) {
    case kFnRead:
        return QStringLiteral("Read register");
    case kFnWrite:
        return QStringLiteral("Write register");
    default:
        return QStringLiteral("Unknown");
    }
}

QString ExceptionText(int Code) {
    switch (Code) {
    case 1:
        return QStringLiteral("Illegal function");
    case 2:
        return QStringLiteral("Illegal data address");
    case 33:
        return QStringLiteral("Illegal value");
    case 34:
        return QStringLiteral("Can not change during run");
    default:
        return QStringLiteral("Unknown");
    }
}

TAnswerCheck CheckAnswer(const QByteArray& Answer, int Slave, int Function, int Reg, int Count, int Value1,
                         int Value2) {
    TAnswerCheck r;
    const int n = AnswerLength(Function, Count);
    // Tested before the length, because an exception answer has 5 bytes and would otherwise be
    // reported as a length error.
    if (Answer.size() >= 2 && (uint8_t(Answer.at(1)) & 0x80)) {
        if (Answer.size() >= 5 && CrcSound(Answer)) {
            const int code = uint8_t(Answer.at(2));
            // Clearing bit 7 gives back the requested function: 0x83 becomes 3.
            const int fn = uint8_t(Answer.at(1)) & 127;
            r.ErrText = ExceptionText(code);
            r.Report = QStringLiteral("Slave %1 function %2 (%3) code: %4 (%5): %6,%7")
                           .arg(Slave)
                           .arg(fn)
                           .arg(FunctionName(fn))
                           .arg(code)
                           .arg(r.ErrText)
                           .arg(Value1)
                           .arg(Count == 2 ? Value2 : 0);
        } else {
            r.ErrText = QStringLiteral("Modbus answ crc error");
        }
        return r;
    }
    if (Answer.size() != n) {
        r.Report = QStringLiteral("Did not get %1 bytes got only: %2").arg(n).arg(Answer.size());
        r.ErrText = QStringLiteral("Modbus len error");
        return r;
    }
    if (!CrcSound(Answer)) {
        // Computes the checksum the answer should have carried, printed low byte first so that it
        // compares directly with the last two bytes of the dump.
        const uint16_t crc = ModbusCrc(Answer.constData(), Answer.size() - 2);
        r.Report = QStringLiteral("CRC error! : %1 %2")
                       .arg(crc & 0xff, 2, 16, QLatin1Char('0'))
                       .arg(crc >> 8, 2, 16, QLatin1Char('0'));
        r.ErrText = QStringLiteral("Modbus crc error");
        return r;
    }
    if (uint8_t(Answer.at(0)) != uint8_t(Slave)) {
        r.ErrText = QStringLiteral("Modbus wrong slave");
        r.Report = QStringLiteral("wrong slave answer: %1").arg(uint8_t(Answer.at(0)));
        return r;
    }
    // A write answer can be matched by register and count. A read answer names no register, so its
    // byte count is compared instead: 4 for two registers.
    const bool belongs = uint8_t(Answer.at(1)) == Function &&
                         (Function == kFnWrite ? Get16(Answer, 2) == (Reg & 0xffff) && Get16(Answer, 4) == Count
                                               : uint8_t(Answer.at(2)) == 2 * Count);
    if (!belongs) {
        r.ErrText = QStringLiteral("Modbus answer error");
        r.Report = QStringLiteral("answer does not belong to the request");
        return r;
    }
    r.Ok = true;
    return r;
}
