/*
 * Holds one parameter value and converts it between real number, device integer, single bits and
 * text. SetBitLocal and SetFieldLocal change only the held value; Write goes through DeviceWrite,
 * and WriteAndSave also stores the result in the ini file. In the device and ini steps an empty
 * Msg means success, which Write turns into "Write OK!".
 */
#include "io/params/vParamValue.h"

#include "platform/ini/inifile.h"
#include "vcomp/text/vdouble.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Casting a double outside the int range is undefined, so it is clamped first: 3e9 gives
// 2147483647. NaN and infinities give 0.
int ClampToInt(double V) {
    if (!std::isfinite(V)) return 0;
    return static_cast<int>(
        std::clamp(V, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// 65535 becomes -1 and 40000 becomes -25536.
int LowSigned16(int N) { return static_cast<int16_t>(static_cast<uint16_t>(N & 0xffff)); }

}  // namespace

void TParamValue::SetTypeText(const QString& T) {
    FTypeText = T.left(10);
    // For "E16R" the kind is E and the value is read-only, hence online too. R and O count as
    // flags only after the first letter.
    Kind = FTypeText.isEmpty() ? QChar() : FTypeText.at(0).toUpper();
    const QString rest = FTypeText.mid(1).toUpper();
    ReadOnly = rest.contains(u'R');
    Online = ReadOnly || rest.contains(u'O');
}

QString TParamValue::LastMessage() const {
    std::lock_guard g(FMessageLock);
    return FLastMessage;
}
void TParamValue::SetLastMessage(const QString& M) {
    std::lock_guard g(FMessageLock);
    FLastMessage = M;
}

double TParamValue::UsedMult() {
    double m = FMult.load();
    if (m == 0) {
        // A 0 is replaced for good by 1, so GetDeviceInteger does not divide by it.
        m = 1.0;
        FMult.store(m);
    }
    return m;
}

int TParamValue::RoundedValue() const { return ClampToInt(std::nearbyint(Value())); }

int TParamValue::GetDeviceInteger() {
    // With a multiplier of 0.1 a value of 12.5 gives 125; 4000 gives 40000, which kind E returns
    // as -25536.
    const int n = ClampToInt(std::round(Value() / UsedMult()));  // halves away from zero
    return Kind == u'E' ? LowSigned16(n) : n;
}

void TParamValue::SetDeviceInteger(int N) {
    const double m = UsedMult();
    if (Kind == u'E') N = LowSigned16(N);
    SetValue(N * m);
}

QString TParamValue::GetAsString() { return RealToStrN(Decimals, Value()); }

void TParamValue::SetAsString(const QString& S) { SetValue(StrToRealLocal(S, Value())); }

void TParamValue::WriteAndSave(QString& Msg, double V) {
    Write(false, Msg, V);
    // A read-only value leaves Msg empty in Write, so it ends here just as a failed write does,
    // with nothing saved.
    if (Msg != QLatin1String("Write OK!")) return;
    SaveToIni(Msg);
    if (Msg.isEmpty()) Msg = QStringLiteral("Write OK!");
}

void TParamValue::SetBitLocal(int Bit, bool On) {
    if (Bit < 0 || Bit > 31) return;
    const uint32_t v = static_cast<uint32_t>(RoundedValue());
    const uint32_t b = 1u << Bit;
    SetValue(static_cast<int32_t>(On ? v | b : v & ~b));
}

bool TParamValue::TestBit(int Bit) {
    if (Bit < 0 || Bit > 31) return false;
    return (static_cast<uint32_t>(RoundedValue()) >> Bit) & 1u;
}

void TParamValue::DeviceWrite(bool, QString& Msg, double V) {
    SetValue(V);
    Msg.clear();
}

void TParamValue::DeviceRead(QString& Msg) { Msg.clear(); }

void TParamValue::SaveToIni(QString& Msg) {
    Msg.clear();
    if (Online || ReadOnly) return;
    platform::IniFile ini(IniName);
    const double v = Value();
    bool ok = true;
    // A factory value is not written as a number: an existing entry is blanked, and where there is
    // none the file is left alone.
    if (!IsFactoryValue(v))
        ok = ini.WriteString(Section, Name, RealToStr(Decimals, v));
    else if (!ini.ReadString(Section, Name, QString()).isEmpty())
        ok = ini.WriteString(Section, Name, QString());
    if (!ok) Msg = QStringLiteral("Can't write to ini-file: ") + IniName;
}

void TParamValue::Read(QString& Msg) {
    DeviceRead(Msg);
    if (Msg.isEmpty()) MarkDeviceValue();
    SetLastMessage(Msg);
}

bool TParamValue::IsFactory() { return IsFactoryValue(Value()); }
bool TParamValue::IsFactoryValue(double V) { return Factory == V; }

void TParamValue::Write(bool NoVerify, QString& Msg, double V) {
    Msg.clear();
    if (ReadOnly) return;
    DeviceWrite(NoVerify, Msg, V);
    if (Msg.isEmpty()) {
        Msg = QStringLiteral("Write OK!");
        MarkDeviceValue();
    }
}

void TParamValue::WriteBit(int Bit, bool On, QString& Msg, bool NoVerify) {
    const uint32_t v = static_cast<uint32_t>(RoundedValue());
    const uint32_t b = Bit >= 0 && Bit <= 31 ? 1u << Bit : 0u;
    Write(NoVerify, Msg, static_cast<int32_t>(On ? v | b : v & ~b));
}

void TParamValue::WriteBitAndSave(int Bit, bool On, QString& Msg) {
    const uint32_t v = static_cast<uint32_t>(RoundedValue());
    const uint32_t b = Bit >= 0 && Bit <= 31 ? 1u << Bit : 0u;
    WriteAndSave(Msg, static_cast<int32_t>(On ? v | b : v & ~b));
}

int TParamValue::FieldValue(int Shift, int V, int Mask, int Extra) const {
    if (Shift < 0 || Shift > 31) Shift = 0;
    // Value 0xA5 with Shift 4, V 3, Mask 0xF and Extra 0 keeps the 5 and gives 0x35. Extra is not
    // shifted and can set bits outside the field.
    const uint32_t m = static_cast<uint32_t>(Mask) << Shift;
    const uint32_t field = (static_cast<uint32_t>(V & Mask)) << Shift;
    return static_cast<int32_t>(field | static_cast<uint32_t>(Extra) | (static_cast<uint32_t>(RoundedValue()) & ~m));
}

void TParamValue::WriteField(int Shift, int V, int Mask, int Extra, QString& Msg) {
    WriteAndSave(Msg, FieldValue(Shift, V, Mask, Extra));
}

void TParamValue::SetFieldLocal(int Shift, int V, int Mask, int Extra) { SetValue(FieldValue(Shift, V, Mask, Extra)); }

// After a failed read this tests the value already held; the message is kept only in LastMessage.
bool TParamValue::ReadBit(int Bit) {
    QString msg;
    Read(msg);
    return TestBit(Bit);
}

double ReadStoredValue(platform::CustomIniFile& Ini, const QString& Section, const QString& Key, double Default) {
    // "3,5" is read as 3.5; text with both signs, such as "1.234,5", is passed on unchanged.
    QString text = Ini.ReadString(Section, Key, QString());
    // A file written where ',' is the decimal separator keeps its values.
    if (text.contains(u',') && !text.contains(u'.')) text.replace(u',', u'.');
    return StrToReal(text, Default);
}
