/*
 * Carries register reads and writes over one line and gives each slave address its own error text.
 * A slave object's call passes to the master, where Operation takes the line lock, builds the
 * frame, lets Transact exchange it and has CheckAnswer judge the bytes left in FAnswer. That
 * buffer is shared by the exchange, the reports and LastAnswer, so it is touched only under the
 * line lock. Values reach the caller only when both the exchange and the check succeed.
 */
#include "vcomp/bus/vModbus.h"

#include "vcomp/bus/vBusReport.h"
#include "vcomp/bus/vModbusFrame.h"

#include <cmath>

TModbus::TModbus(const QString& PortName, std::unique_ptr<TPadBefore> Pacing, TSource Retries, QObject* Parent)
    : TModbus(std::make_unique<TCom485>(PortName), std::move(Pacing), std::move(Retries), Parent) {}

// A null Pacing is replaced here because Transact uses FPacing unchecked. Com has no such
// substitute and must not be null: even Lock goes through it.
TModbus::TModbus(std::unique_ptr<TCom485> Com, std::unique_ptr<TPadBefore> Pacing, TSource Retries, QObject* Parent)
    : QObject(Parent),
      FCom(std::move(Com)),
      FPacing(Pacing ? std::move(Pacing) : std::make_unique<TPadBefore>()),
      FRetries(std::move(Retries)) {}

TModbus::~TModbus() = default;

// Waits for a running exchange, including its retries and pacing, so the copy is never a
// half-received answer.
QByteArray TModbus::LastAnswer() const {
    std::lock_guard g(Lock());
    return FAnswer;
}

// The pointer is loaded once, so the test and the call see the same object even if SetWatch
// changes it in between. The watch is not owned and must outlive calls in progress.
void TModbus::WatchSetCurrent(QObject* Inverter) {
    if (TModbusWatch* w = FWatch.load()) w->SetCurrent(Inverter);
}
void TModbus::WatchReset() {
    if (TModbusWatch* w = FWatch.load()) w->Reset();
}
void TModbus::WatchPause() {
    if (TModbusWatch* w = FWatch.load()) w->Pause();
}
void TModbus::WatchContinue() {
    if (TModbusWatch* w = FWatch.load()) w->Continue();
}

void TModbus::Report(const char* Channel, int Slave, int Function, int Reg, const QString& Message) {
    if (!BusChannelActive(Channel)) return;
    BusReport(Channel, QStringLiteral("Modbus: %1 %2[%3] ").arg(Slave).arg(FunctionName(Function)).arg(Reg) + Message +
                           QStringLiteral(" : ") + HexBytes(FAnswer));
}

// The caller holds the line lock. FAnswer is left with the bytes of the last attempt, good or bad,
// for the check and the reports.
bool TModbus::Transact(int Slave, int Function, const QByteArray& Frame, int AnswerLength) {
    int attempts = 1;
    if (FRetries) {
        const double r = FRetries();
        // The integer part; a negative count (or one that is not a number)
        // still makes the one attempt.
        if (r >= 1 && std::isfinite(r)) attempts += static_cast<int>(std::min(r, 1000.0));
    }
    const QByteArray sent = AppendCrc(Frame);
    const QByteArray slaveByte(1, char(Slave));
    bool ok = false;
    for (int i = 0; i < attempts && !ok; ++i) {
        FPacing->WaitBefore(Slave);
        FAnswer.clear();
        // FAnswer was cleared before sending, so after a failed send the check sees an empty
        // answer, not the previous one.
        if (!FCom->Send(sent)) {
            FPacing->AfterSend(Slave);
            continue;
        }
        WatchReset();
        const QByteArray head = FCom->ReadUntil(slaveByte);
        if (head != slaveByte) {
            // ReadUntil gave up; the noise it returned is kept so that the error report can show
            // it.
            FAnswer = head;
        } else {
            FAnswer = head;
            const QByteArray fn = FCom->Read(1);
            FAnswer += fn;
            if (!fn.isEmpty()) {
                const int b = uint8_t(fn.at(0));
                if (b == Function) {
                    // Slave and function bytes are already in. For one register the whole answer
                    // has 7 bytes, so 5 remain.
                    FAnswer += FCom->Read(AnswerLength - 2);
                    ok = FAnswer.size() == AnswerLength;
                } else if (b == (Function | 0x80)) {
                    FAnswer += FCom->Read(3);
                    // A refusal by the slave ends the attempts, since it did answer; CheckAnswer
                    // still turns it into an error.
                    ok = true;
                }
            }
        }
        FPacing->AfterSend(Slave);
    }
    return ok;
}

bool TModbus::Operation(int Slave, int Function, int Reg, int Count, int Value1, int Value2, QString& ErrText,
                        int* Out1, int* Out2) {
    std::lock_guard g(Lock());
    const QByteArray frame =
        Function == kFnWrite ? WriteRequest(Slave, Reg, Count, Value1, Value2) : ReadRequest(Slave, Reg, Count);
    const bool exchanged = Transact(Slave, Function, frame, AnswerLength(Function, Count));
    const TAnswerCheck check = CheckAnswer(FAnswer, Slave, Function, Reg, Count, Value1, Value2);
    if (!check.Report.isEmpty()) Report("me", Slave, Function, Reg, check.Report);
    // Both are needed: an exception answer counts as exchanged but fails the check.
    const bool ok = exchanged && check.Ok;
    ErrText = ok ? QString() : check.ErrText.isEmpty() ? QStringLiteral("Modbus len error") : check.ErrText;
    // The data of a read answer starts at offset 3, after slave, function and byte count, high
    // byte first: 01 F4 gives 500. Nothing is indexed unless ok, because a failed answer may be
    // too short.
    auto reg = [&](int At) { return ok ? (uint8_t(FAnswer.at(At)) << 8) | uint8_t(FAnswer.at(At + 1)) : 0; };
    if (Out1) *Out1 = reg(3);
    if (Out2) *Out2 = reg(5);
    // Values are reported after failures too, then as 0 for reads. A read must pass Out1, and Out2
    // as well when Count is 2, since they are dereferenced here.
    if (BusChannelActive("md")) {
        QString m;
        if (Function == kFnWrite)
            m = Count == 2 ? QStringLiteral("SetReg2: %1 %2").arg(Value1).arg(Value2)
                           : QStringLiteral("SetReg: %1").arg(Value1);
        else
            m = Count == 2 ? QStringLiteral("ReadReg2: %1 %2").arg(*Out1).arg(*Out2)
                           : QStringLiteral("ReadReg: %1").arg(*Out1);
        Report("md", Slave, Function, Reg, m);
    }
    return ok;
}

bool TModbus::SetReg(int Slave, int Reg, int Value, QString& ErrText) {
    // Reduced to 16 bits: -1 goes out as 65535 and a later read returns 65535, not -1.
    return Operation(Slave, kFnWrite, Reg, 1, Value & 0xffff, 0, ErrText, nullptr, nullptr);
}
bool TModbus::SetReg2(int Slave, int Reg, int Value1, int Value2, QString& ErrText) {
    return Operation(Slave, kFnWrite, Reg, 2, Value1 & 0xffff, Value2 & 0xffff, ErrText, nullptr, nullptr);
}
bool TModbus::ReadReg(int Slave, int Reg, QString& ErrText, int& Value) {
    return Operation(Slave, kFnRead, Reg, 1, 0, 0, ErrText, &Value, nullptr);
}
bool TModbus::ReadReg2(int Slave, int Reg, QString& ErrText, int& Value1, int& Value2) {
    return Operation(Slave, kFnRead, Reg, 2, 0, 0, ErrText, &Value1, &Value2);
}

// --- TModBusSlave ---

TModBusSlave::TModBusSlave(TModbus* Modbus, int Slave, QObject* Parent)
    : QObject(Parent), FModbus(Modbus), FSlave(Slave) {}

bool TModBusSlave::IsUsable() const {
    TModbus* m = modbus();
    // Simulation waives only the open port; the line, the address and Enabled still count. The
    // register methods do not consult this, so callers ask first.
    return m && (Simulated() || m->IsOpen()) && slave() >= 0 && Enabled();
}

void TModBusSlave::ShowErrors() const { ShowBusErrorWindow("me"); }

QString TModBusSlave::ErrorText() const {
    // A lock of its own, so that reading the text does not wait for a bus exchange.
    std::lock_guard g(FErrorLock);
    return FError;
}
void TModBusSlave::SetErrorText(const QString& T) {
    std::lock_guard g(FErrorLock);
    FError = T;
}

namespace {
constexpr auto kNoLine = "No slave";
}

// A simulated slave's write is no write: it answers false, and says why.
bool TModBusSlave::SetReg(int Reg, int Value) {
    TModbus* m = modbus();
    if (Simulated()) return SetErrorText(QStringLiteral("Simulated")), false;
    if (!m) return SetErrorText(QLatin1String(kNoLine)), false;
    // The exchange fills a local text, so FErrorLock is held only for the final store. On success
    // the text is empty and clears the previous error.
    QString e;
    const bool ok = m->SetReg(slave(), Reg, Value, e);
    SetErrorText(e);
    return ok;
}
bool TModBusSlave::SetReg2(int Reg, int Value1, int Value2) {
    TModbus* m = modbus();
    if (Simulated()) return SetErrorText(QStringLiteral("Simulated")), false;
    if (!m) return SetErrorText(QLatin1String(kNoLine)), false;
    QString e;
    const bool ok = m->SetReg2(slave(), Reg, Value1, Value2, e);
    SetErrorText(e);
    return ok;
}
bool TModBusSlave::ReadReg(int Reg, int& Value) {
    TModbus* m = modbus();
    if (Simulated()) return true;
    if (!m) return SetErrorText(QLatin1String(kNoLine)), false;
    QString e;
    int v = 0;
    const bool ok = m->ReadReg(slave(), Reg, e, v);
    // After a failed exchange this stores 0, whereas without a line the caller's value stays as it
    // was.
    Value = v;
    SetErrorText(e);
    return ok;
}
bool TModBusSlave::ReadReg2(int Reg, int& Value1, int& Value2) {
    TModbus* m = modbus();
    if (Simulated()) return true;
    if (!m) return SetErrorText(QLatin1String(kNoLine)), false;
    QString e;
    int a = 0, b = 0;
    const bool ok = m->ReadReg2(slave(), Reg, e, a, b);
    Value1 = a;
    Value2 = b;
    SetErrorText(e);
    return ok;
}
