/*
 * Turns drive commands into register traffic in two stages: SetDirection and Stop change run
 * fields of the bound parameters in memory, then SendRunHz or WriteReg sends their device integers
 * to the slave. LoadParams must come first, since it reads the register names, loads the table and
 * binds the command parameters; before that SetHz and Stop return false. FRunning decides whether
 * SetDirection sets or clears the run fields, so SetHzRun updates it before calling SetHz.
 * Commands call one another while holding FCommandLock, which therefore has to be recursive.
 */
#include "vcomp/bus/vYasParams.h"

#include "platform/ini/inifile.h"
#include "vcomp/bus/vBusReport.h"

#include <cmath>

namespace {

const QString& NoSlave() {
    static const QString k = QStringLiteral("No slave");
    return k;
}

bool IsRunRegisterName(const QString& Name) { return Name.startsWith(u'r') || Name.startsWith(u'R'); }

}  // namespace

// --- TYasParamValue ---

void TYasParamValue::DeviceWrite(bool NoVerify, QString& Msg, double V) {
    // Kept so that a failed read-back can undo the change. Without a usable slave, or with
    // NoVerify, the new value stays in memory.
    const double old = Value();
    SetValue(V);
    if (!FSlave->IsUsable()) {
        Msg = NoSlave();
        return;
    }
    FSlave->SetReg(Index, GetDeviceInteger());
    Msg = FSlave->ErrorText();
    if (NoVerify) return;
    int got = GetDeviceInteger();
    // The parameter takes what the drive reports, which may differ from what was sent.
    // AfterWriteHook runs on this path alone, so a NoVerify write does not trigger the RAM store
    // from here.
    if (FSlave->ReadReg(Index, got)) {
        SetDeviceInteger(got);
        AfterWriteHook();
    } else {
        SetValue(old);
        // An error from the write itself is kept in preference to the one from the read-back.
        if (Msg.isEmpty()) Msg = FSlave->ErrorText();
    }
}

void TYasParamValue::DeviceRead(QString& Msg) {
    if (!FSlave->IsUsable()) {
        Msg = NoSlave();
        return;
    }
    // A failed read leaves the parameter's value as it was, because v is stored only on success.
    int v = GetDeviceInteger();
    if (FSlave->ReadReg(Index, v)) {
        SetDeviceInteger(v);
        Msg.clear();
    } else {
        Msg = FSlave->ErrorText();
    }
}

void TYasParamValue::AfterStoreHook() {
    if (!StoreEEPROMRegister) return;
    FSlave->SetReg(StoreEEPROMRegister, 0);
    BusReport("yd", QStringLiteral("Yaskawa: Write to EEPROM - ") + Name + QLatin1Char('=') + GetAsString());
}

void TYasParamValue::AfterWriteHook() {
    if (StoreRamRegister) FSlave->SetReg(StoreRamRegister, 0);
}

// --- TYasParams ---

TYasParams::TYasParams(QObject* Owner) : TParams(Owner), FSlave(new TModBusSlave(nullptr, 1, this)) {}

TYasParams::~TYasParams() = default;

TYasParams::TNames TYasParams::Names() const {
    std::lock_guard g(FCommandLock);
    return FNames;
}

void TYasParams::ReadNames() {
    platform::IniFile type(TypeIniName());
    const QString sec = QStringLiteral("Names");
    auto text = [&](const char* Key, const QString& Default) {
        return type.ReadString(sec, QLatin1String(Key), Default);
    };
    auto num = [&](const char* Key, int Default) { return type.ReadInteger(sec, QLatin1String(Key), Default); };
    // Starts from the built-in defaults rather than from FNames, so nothing from a previously
    // loaded type file lingers.
    TNames n;
    n.NameRun = text("NameRun", n.NameRun);
    // Falls back to the run name just read. A type file that gives only NameRun thus gets one
    // register for run, reverse, reset and direction, which is what OneRunRegister detects.
    n.NameReverse = text("NameReverse", n.NameRun);
    n.NameReset = text("NameReset", n.NameRun);
    n.NameDirection = text("NameDirection", n.NameRun);
    n.NameHz = text("NameHz", n.NameHz);
    n.NameMaxHz = text("NameMaxHz", n.NameMaxHz);
    n.NameMinHz = text("NameMinHz", n.NameMinHz);
    n.NameAccTime = text("NameAccTime", n.NameAccTime);
    n.NameDecTime = text("NameDecTime", n.NameDecTime);
    n.NameOutWrite = text("NameOutWrite", n.NameOutWrite);
    n.NameOutRead = text("NameOutRead", n.NameOutRead);
    n.NameInRead = text("NameInRead", n.NameInRead);
    n.NameInWrite = text("NameInWrite", n.NameInWrite);
    n.NameInvStatus = text("NameInvStatus", n.NameInvStatus);
    n.NameReadHz = text("NameReadHz", n.NameReadHz);
    n.NameMaxA = text("NameMaxA", n.NameMaxA);
    n.NameReadA = text("NameReadA", n.NameReadA);
    n.NameMaxV = text("NameMaxV", n.NameMaxV);
    n.NameReadV = text("NameReadV", n.NameReadV);
    n.NameFreqRef = text("NameFreqRef", n.NameFreqRef);
    n.InputNames = text("InputNames", n.InputNames);
    n.OutputNames = text("OutputNames", n.OutputNames);
    n.cInvFault = num("cInvFault", n.cInvFault);
    n.ResetBitValue = num("cResetBitValue", n.ResetBitValue);
    n.InCount = num("cInCount", n.InCount);
    n.InReadShift = num("cInReadShift", n.InReadShift);
    n.InWriteShift = num("cInWriteShift", n.InWriteShift);
    n.InWriteStart = num("cInWriteStart", n.InWriteStart);
    n.OutCount = num("cOutCount", n.OutCount);
    n.OutReadShift = num("cOutReadShift", n.OutReadShift);
    n.OutWriteShift = num("cOutWriteShift", n.OutWriteShift);
    n.StoreRamRegister = num("cStoreRAMRegister", 0);
    n.StoreEEPROMRegister = num("cStoreEEPROMRegister", 0);
    n.StoreEEPROMSequence = text("StoreEEPROMSequence", QString());
    n.ResetSequence = text("ResetSequence", QString());
    n.cForwardRun = num("cForwardRun", n.cForwardRun);
    n.cReverseRun = num("cReverseRun", n.cReverseRun);
    n.cRunBit = num("cRunBit", n.cRunBit);
    // The direction field likewise follows the run field: cRunBit 2 with no cDirectionBit puts
    // both at bit 2.
    n.cDirectionBit = num("cDirectionBit", n.cRunBit);
    n.cRunMask = num("cRunMask", n.cRunMask);
    n.cDirectionMask = num("cDirectionMask", n.cRunMask);
    n.cRunMaskOr = num("cRunMaskOr", n.cRunMaskOr);
    n.cDirectionMaskOr = num("cDirectionMaskOr", n.cRunMaskOr);
    // Everything is read into a local copy first, so Names never returns a half-read set.
    std::lock_guard g(FCommandLock);
    FNames = n;
}

void TYasParams::LoadParams(QString& Msg) {
    std::lock_guard g(FCommandLock);
    // NewParamValue takes the store registers from FNames, so the names must be current before
    // parameters are created. Binding comes last because it looks the names up in the loaded
    // table.
    ReadNames();
    TParams::LoadParams(Msg);
    if (Msg.isEmpty() && !BindCommandParams()) Msg = QStringLiteral("Param error");
}

std::unique_ptr<TParamValue> TYasParams::NewParamValue(const QString& Name) {
    auto p = std::make_unique<TYasParamValue>(FSlave);
    // Registers named with r or R keep store registers of 0, which turns both hooks off for them;
    // run and frequency commands then cause no store writes.
    if (!IsRunRegisterName(Name)) {
        p->StoreRamRegister = FNames.StoreRamRegister;
        p->StoreEEPROMRegister = FNames.StoreEEPROMRegister;
        p->StoreEEPROMSequence = FNames.StoreEEPROMSequence;
    }
    return p;
}

void TYasParams::AfterSaveAll() {
    std::lock_guard g(FCommandLock);
    // A store sequence takes precedence; the single store register is used only when there is
    // none.
    if (!FNames.StoreEEPROMSequence.isEmpty()) {
        RunSequence(FNames.StoreEEPROMSequence);
        BusReport("yd", QStringLiteral("Write to EEPROM"));
    } else if (FNames.StoreEEPROMRegister) {
        FSlave->SetReg(FNames.StoreEEPROMRegister, 0);
        BusReport("yd", QStringLiteral("Yaskawa: Write to EEPROM"));
    }
}

void TYasParams::AfterStore() {
    std::lock_guard g(FCommandLock);
    if (FNames.StoreRamRegister) FSlave->SetReg(FNames.StoreRamRegister, 0);
}

bool TYasParams::BindCommandParams() {
    std::lock_guard g(FCommandLock);
    // The command pointers are raw, so this shared pointer keeps their table alive for as long as
    // they are bound.
    FBound = Table();
    auto find = [&](const QString& N) { return FBound ? FBound->ParamByName(N) : nullptr; };
    FRun = find(FNames.NameRun);
    FReverse = find(FNames.NameReverse);
    FReset = find(FNames.NameReset);
    FDir = find(FNames.NameDirection);
    FHzParam = find(FNames.NameHz);
    // Only run and frequency are required. A reverse name missing from the table gives a null
    // FReverse, which differs from FRun and so counts as the two-register layout; SendRunHz then
    // returns false.
    return FRun && FHzParam;
}

// Replaces one bit field of the device integer in memory and keeps the other bits; nothing is
// sent. Or is added as it stands, not shifted by Bit. Example: value 10 hex, Bit 0, Mask 3, Or 0,
// X 3 gives 13 hex. The range check keeps the shifts defined, and a null P is ignored.
void TYasParams::SetField(TParamValue* P, int Bit, int Mask, int Or, int X) {
    if (!P || Bit < 0 || Bit > 31) return;
    const uint32_t v = static_cast<uint32_t>(P->GetDeviceInteger());
    const uint32_t m = static_cast<uint32_t>(Mask) << Bit;
    const uint32_t n =
        static_cast<uint32_t>(Or) | ((static_cast<uint32_t>(X) & static_cast<uint32_t>(Mask)) << Bit) | (v & ~m);
    P->SetDeviceInteger(static_cast<int32_t>(n));
}

void TYasParams::SetDirection(int Dir) {
    std::lock_guard g(FCommandLock);
    FDirection.store(Dir >= 0 ? 1 : -1);
    if (!FRun) return;
    const TNames& n = FNames;
    if (FRunning.load()) {
        if (OneRunRegister()) {
            // Run before direction matters: by default both use bit 0 with mask 3, so for reverse
            // the field goes to 1 and then to 3. In the other order the run value would wipe out
            // the reverse.
            SetField(FRun, n.cRunBit, n.cRunMask, n.cRunMaskOr, 1);
            SetField(FDir, n.cDirectionBit, n.cDirectionMask, n.cDirectionMaskOr,
                     Dir >= 0 ? n.cForwardRun : n.cReverseRun);
        } else if (Dir >= 0) {
            // In this layout cForwardRun and cReverseRun are bit positions, not field values as
            // above. With cForwardRun 1 and mask 3, running forward clears bits 1 and 2 and sets
            // bit 1.
            SetField(FReverse, n.cReverseRun, n.cRunMask, n.cRunMaskOr, 0);
            SetField(FRun, n.cForwardRun, n.cRunMask, n.cRunMaskOr, 1);
        } else {
            SetField(FRun, n.cForwardRun, n.cRunMask, n.cRunMaskOr, 0);
            SetField(FReverse, n.cReverseRun, n.cRunMask, n.cRunMaskOr, 1);
        }
    } else if (OneRunRegister()) {
        SetField(FRun, n.cRunBit, n.cRunMask, n.cRunMaskOr, 0);
    } else {
        SetField(FRun, n.cForwardRun, n.cRunMask, n.cRunMaskOr, 0);
        SetField(FReverse, n.cReverseRun, n.cRunMask, n.cRunMaskOr, 0);
    }
}

bool TYasParams::WriteReg(TParamValue* P, int Value) { return P && FSlave->SetReg(P->Index, Value); }

bool TYasParams::SendRunHz() {
    std::lock_guard g(FCommandLock);
    if (!FSlave->IsUsable() || !FRun || !FHzParam) return false;
    if (Simulated()) return true;
    // The frequency goes out without a sign; the direction travels in the run fields.
    const int hz = std::abs(FHzParam->GetDeviceInteger());
    if (OneRunRegister()) {
        // Run command and frequency then reach the drive in one request, as with r001 and r002.
        if (FHzParam->Index == FRun->Index + 1 && FDir == FRun)
            return FSlave->SetReg2(FRun->Index, FRun->GetDeviceInteger(), hz);
        // Direction and frequency go ahead of the run command, so the drive does not start on old
        // ones.
        if (FDir && FDir != FRun) WriteReg(FDir, FDir->GetDeviceInteger());
        WriteReg(FHzParam, hz);
        return WriteReg(FRun, FRun->GetDeviceInteger());
    }
    if (!FReverse) return false;
    const TNames& n = FNames;
    auto isSet = [&](TParamValue* P, int Bit) {
        return Bit >= 0 && Bit <= 31 && ((static_cast<uint32_t>(P->GetDeviceInteger()) >> Bit) & uint32_t(n.cRunMask));
    };
    if (isSet(FRun, n.cForwardRun) || isSet(FReverse, n.cReverseRun)) {
        if (hz != 0) {
            WriteReg(FHzParam, hz);
        } else {
            // Zero frequency while running is turned into a stop: the run fields are cleared and
            // the frequency register is left alone. Both tests for a set field then fail, and the
            // last two writes send the cleared state.
            SetField(FRun, n.cForwardRun, n.cRunMask, n.cRunMaskOr, 0);
            SetField(FReverse, n.cReverseRun, n.cRunMask, n.cRunMaskOr, 0);
        }
    }
    if (isSet(FRun, n.cForwardRun)) {
        // The idle register is zeroed before the active one is written, so the drive is not told
        // to run both ways at once.
        WriteReg(FReverse, 0);
        return WriteReg(FRun, FRun->GetDeviceInteger());
    }
    // Serves reverse and stopped alike: when stopped, the reverse register goes out with its run
    // field already cleared.
    WriteReg(FRun, 0);
    return WriteReg(FReverse, FReverse->GetDeviceInteger());
}

bool TYasParams::SetHz(double Hz) {
    std::lock_guard g(FCommandLock);
    FHz.store(Hz);
    // Has to precede SendRunHz, which sends the fields set here. For -25 the direction becomes -1
    // and the parameter 25. FRunning is untouched, so a stopped drive gets no run command.
    SetDirection(Hz >= 0 ? 1 : -1);
    if (FHzParam) FHzParam->SetValue(std::fabs(Hz));
    return SendRunHz();
}

bool TYasParams::SetHzRun(double Hz) {
    std::lock_guard g(FCommandLock);
    // A magnitude of 0.01 or less counts as stopped, so SetHzRun(0) clears the run fields.
    FRunning.store(std::fabs(Hz) > 0.01);
    return SetHz(Hz);
}

void TYasParams::ReadRunHz() {
    std::lock_guard g(FCommandLock);
    QString m;
    if (FRun) FRun->Read(m);
    // With a single run register a second read would only repeat the first.
    if (FReverse && FReverse != FRun) FReverse->Read(m);
    if (FHzParam) FHzParam->Read(m);
}

double TYasParams::GetActualHz() {
    std::lock_guard g(FCommandLock);
    if (!FSlave->IsUsable() || !FHzParam) return FHz.load();
    ReadRunHz();
    // The sign is that of the last commanded direction, not one decoded from the registers: 25
    // with direction -1 gives -25.
    const double hz = FHzParam->Value() * (FDirection.load() == -1 ? -1 : 1);
    FHz.store(hz);
    return hz;
}

double TYasParams::GetMaxHz() { return ReadByName(Names().NameMaxHz); }

double TYasParams::GetMinHz() { return FSlave->IsUsable() ? ReadByName(Names().NameMinHz) : 0; }

double TYasParams::SetHzRunRead(double Hz) {
    std::lock_guard g(FCommandLock);
    SetHzRun(Hz);
    return GetActualHz();
}

double TYasParams::GetAccRate() {
    const double max = GetMaxHz();
    double t = ReadByName(Names().NameAccTime);
    // Avoids a division by zero. A maximum of 60 with a time of 10 gives a rate of 6.
    if (t == 0) t = 1;
    return max / t;
}

double TYasParams::GetDecRate() {
    const double max = GetMaxHz();
    double t = ReadByName(Names().NameDecTime);
    if (t == 0) t = 1;
    return max / t;
}

bool TYasParams::IsOk() {
    std::lock_guard g(FCommandLock);
    if (Simulated()) return true;
    if (!FSlave->IsUsable()) return false;
    auto table = Table();
    TParamValue* status = table ? table->ParamByName(FNames.NameInvStatus) : nullptr;
    if (!status) {
        SetLastMsg(QStringLiteral("No param!"));
        return false;
    }
    QString m;
    status->Read(m);
    SetLastMsg(m);
    // An empty message is not enough: the slave's error text must be empty too, and the bits of
    // cInvFault clear.
    return m.isEmpty() && !BusError() && (status->GetDeviceInteger() & FNames.cInvFault) == 0;
}

bool TYasParams::Stop() {
    std::lock_guard g(FCommandLock);
    // The memory state is cleared before the slave is checked, so a stop given while the slave is
    // unusable still keeps a later SendRunHz from sending an old run command.
    FRunning.store(false);
    if (!FRun) return false;
    const TNames& n = FNames;
    if (OneRunRegister()) {
        SetField(FRun, n.cRunBit, n.cRunMask, n.cRunMaskOr, 0);
    } else {
        SetField(FRun, n.cForwardRun, n.cRunMask, n.cRunMaskOr, 0);
        SetField(FReverse, n.cReverseRun, n.cRunMask, n.cRunMaskOr, 0);
    }
    if (!FSlave->IsUsable()) return false;
    if (Simulated()) return true;
    // A stop reaches the drive now, whichever the layout.
    bool ok = WriteReg(FRun, FRun->GetDeviceInteger());
    // The write stands before "&& ok" so that the reverse register is still written when the first
    // write failed.
    if (!OneRunRegister() && FReverse) ok = WriteReg(FReverse, FReverse->GetDeviceInteger()) && ok;
    return ok;
}

bool TYasParams::Reset() {
    std::lock_guard g(FCommandLock);
    FRunning.store(false);
    if (!FSlave->IsUsable() || Simulated()) return true;
    if (!FNames.ResetSequence.isEmpty()) {
        const bool ok = RunSequence(FNames.ResetSequence);
        BusReport("yd", QStringLiteral("Reset"));
        return ok;
    }
    if (!FRun || !FReset) return false;
    QString m;
    // BusError looks at this text alone, so a leftover error would otherwise end the reset after
    // its first write.
    FSlave->SetErrorText(QString());
    FRun->WriteAndSave(m, 0);
    if (BusError()) return false;
    if (FReverse) FReverse->WriteAndSave(m, 0);
    if (BusError()) return false;
    // Sets the raw low 16 bits, and Value then hands the same setting to WriteAndSave. When reset
    // shares the run register and the value is 8, that register goes from 0 to 8 and back to 0.
    SetField(FReset, 0, 0xffff, 0, FNames.ResetBitValue);
    FReset->WriteAndSave(m, FReset->Value());
    if (BusError()) return false;
    FReset->WriteAndSave(m, 0);
    if (FReverse) FReverse->WriteAndSave(m, 0);
    FRun->WriteAndSave(m, 0);
    return !BusError();
}

bool TYasParams::RunSequence(const QString& Sequence) {
    std::lock_guard g(FCommandLock);
    auto table = Table();
    FSlave->SetErrorText(QString());
    for (const QString& raw : Sequence.split(u';')) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty()) continue;
        const qsizetype hash = entry.indexOf(u'#');
        const QString name = entry.left(hash).trimmed();
        // A "#" at position 0 means an empty name, which is treated like a missing one.
        TParamValue* p = hash > 0 && table ? table->ParamByName(name) : nullptr;
        // The value is the leading integer; numbers joined to it with '&' or
        // '|' have no effect.
        QString number = hash > 0 ? entry.mid(hash + 1).trimmed() : QString();
        qsizetype end = 0;
        // For "5&3" the digits stop at "&" and the value is 5. A lone sign, no digits or a number
        // too large for int makes toInt fail, and the entry is skipped.
        if (end < number.size() && (number.at(0) == u'-' || number.at(0) == u'+')) ++end;
        while (end < number.size() && number.at(end).isDigit()) ++end;
        bool ok = false;
        const int value = number.left(end).toInt(&ok);
        if (!p || !ok) {
            BusReport("yd", QStringLiteral("Write sequence: no param for entry ") + entry);
            continue;
        }
        // The number is a raw register value, so it is set as the device integer and passed on
        // through Value.
        p->SetDeviceInteger(value);
        QString m;
        p->Write(true, m, p->Value());
        if (BusError()) return false;
    }
    return true;
}

void TYasParams::ShowPanel() {
    if (PanelHook) PanelHook(this, false);
}
void TYasParams::ShowPanelModal() {
    if (PanelHook) PanelHook(this, true);
}
void TYasParams::ShowComm() { FSlave->ShowErrors(); }

void TYasParams::GetLastError(QString& Text) { Text = FSlave->IsUsable() ? FSlave->ErrorText() : NoSlave(); }
