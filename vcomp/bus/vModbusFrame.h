// Modbus RTU frames for the two functions the drives need, 3 (read holding
// registers) and 16 (write multiple registers), each for one or two
// consecutive registers; the CRC; and the check of an answer.
//
// Numbers are big-endian on the wire except the CRC (standard Modbus CRC-16:
// start FFFF hex, reflected polynomial A001 hex, low byte first). An answer
// is sound when the CRC over all of it, its own two CRC bytes included, is 0.
//
// The answer check, in this order:
// | answer                                 | ErrText                 |
// |----------------------------------------|-------------------------|
// | function with bit 7, CRC sound         | the exception's text    |
// | function with bit 7, CRC not sound     | "Modbus answ crc error" |
// | not the expected length                | "Modbus len error"      |
// | CRC not sound                          | "Modbus crc error"      |
// | another slave's address                | "Modbus wrong slave"    |
// | a write answer whose register or count,| "Modbus answer error"   |
// | a read answer whose byte count is not  |                         |
// | the request's                          |                         |
// | otherwise                              | "" (sound)              |
// An answer that does not belong to its request is never taken as a value.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

inline constexpr int kFnRead = 3;
inline constexpr int kFnWrite = 16;

uint16_t ModbusCrc(const char* Data, qsizetype Size);
inline uint16_t ModbusCrc(const QByteArray& Bytes) { return ModbusCrc(Bytes.constData(), Bytes.size()); }
QByteArray AppendCrc(QByteArray Frame);
bool CrcSound(const QByteArray& Answer);

// Requests without their CRC. Count is 1 or 2; Value2 goes to Reg + 1.
QByteArray WriteRequest(int Slave, int Reg, int Count, int Value1, int Value2);
QByteArray ReadRequest(int Slave, int Reg, int Count);
// The length of the sound answer: 8 for a write, 5 + 2 * Count for a read.
int AnswerLength(int Function, int Count);

// "Read register", "Write register", "Unknown".
QString FunctionName(int Function);
// "Illegal function", "Illegal data address", "Illegal value",
// "Can not change during run", "Unknown".
QString ExceptionText(int Code);

struct TAnswerCheck {
    bool Ok = false;
    QString ErrText;
    QString Report;  // the message for the error channel ("" when none)
};
// Values are those a write sent (for the exception report).
TAnswerCheck CheckAnswer(const QByteArray& Answer, int Slave, int Function, int Reg, int Count, int Value1, int Value2);
