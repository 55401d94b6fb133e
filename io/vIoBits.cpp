/*
 * Holds the machine's bits with their names, required states and filter levels, and finds, checks
 * and saves them. The constructor asks the provider in use for its bit and card counts, so the
 * provider must be installed first; it then reads the name lines and passes each bit's settings on
 * through LoadBit. Bit states are read live through IoDriver, while names, position indexes, file
 * lines and the saved mark are shared under FLock. Saving rebuilds each bit's line from its
 * current settings and writes the file when one differs.
 */
#include "io/vIoBits.h"

#include "io/v6cio.h"
#include "platform/text/text.h"
#include "vcomp/translate/vTranslate.h"

#include <mutex>

// TIoBit -------------------------------------------------------------------

TIoBit::TIoBit(TvIoBits& Bits, int BitNr) : FBits(Bits), FBitNr(BitNr) {}

bool TIoBit::Value() const { return IoBoolValue(IoDriver->GetBit(FBitNr)); }
void TIoBit::SetValue(bool On) const { IoDriver->SetBit(FBitNr, ToIoBool(On)); }
bool TIoBit::Inverted() const { return IoBoolValue(IoDriver->GetBitInverted(FBitNr)); }
void TIoBit::SetInverted(bool On) const { IoDriver->SetBitInverted(FBitNr, ToIoBool(On)); }
bool TIoBit::Simulated() const { return IoBoolValue(IoDriver->GetBitSimulated(FBitNr)); }
void TIoBit::SetSimulated(bool On) const { IoDriver->SetBitSimulated(FBitNr, ToIoBool(On)); }

int TIoBit::Filter() const {
    // Every level set goes to the provider too; a provider that keeps it
    // answers the same, one that cannot (the simulated one answers 1) must
    // not change what the file keeps.
    return FFilter.load(std::memory_order_relaxed);
}

void TIoBit::SetFilter(int Level) {
    Level = Level < 0 ? 0 : (Level > MaxFilter ? MaxFilter : Level);
    FFilter.store(Level, std::memory_order_relaxed);
    IoDriver->SetBitInputDFilter(FBitNr, Level);
}

// Where the provider can give the bit an interrupt, its answer counts. Elsewhere the kept flag is
// answered, so a flag read from the file is still there when the line is written again.
bool TIoBit::HWInterrupt() const {
    const bool kept = FHWInterrupt.load(std::memory_order_relaxed);
    if (!IoBoolValue(IoDriver->PossibleBitHWIRQ(FBitNr))) return kept;
    return IoBoolValue(IoDriver->GetBitHWIRQ(FBitNr));
}

void TIoBit::SetHWInterrupt(bool On) {
    FHWInterrupt.store(On, std::memory_order_relaxed);
    if (IoBoolValue(IoDriver->PossibleBitHWIRQ(FBitNr))) IoDriver->SetBitHWIRQ(FBitNr, ToIoBool(On));
}

QString TIoBit::LinkName() const {
    QString name;
    IoDriver->GetBitName(FBitNr, name);
    return name;
}

// The lower the code, the worse: 0 and 1 are plain violations, 2 and 3 a bit still waited for, 4
// nothing to report. A mustOn bit that is off gives 1, a mustWaitOn bit that is off gives 3.
int TIoBit::CheckMustOf(TeMust Must, bool On) {
    switch (Must) {
    case mustOn:
    case mustWarnOn:
        return On ? 4 : 1;
    case mustOff:
        return On ? 0 : 4;
    case mustWaitOn:
        return On ? 4 : 3;
    case mustWaitOff:
        return On ? 2 : 4;
    default:
        return 4;
    }
}

int TIoBit::CheckMust() const {
    const TeMust must = MustBeOn();
    if (must == mustDoC) return 4;
    return CheckMustOf(must, Value());
}

QString TIoBit::Name() const {
    std::shared_lock lock(FBits.FLock);
    return FName;
}

int TIoBit::PosIndex() const {
    std::shared_lock lock(FBits.FLock);
    return FPosIndex;
}

// Links the bit to the first position name that matches without regard to case; with no match the
// index stays -1 and the text itself is the name. The name index is rebuilt under the same lock,
// so no reader sees the new name with an old index.
void TIoBit::SetCaption(const QString& Name) {
    std::unique_lock lock(FBits.FLock);
    FName = Name;
    FPosIndex = -1;
    for (int k = 0; k < FBits.FPosNames.size(); ++k) {
        if (FBits.FPosNames[k].compare(Name, Qt::CaseInsensitive) == 0) {
            FPosIndex = k;
            break;
        }
    }
    FBits.RebuildNameIndex();
}

void TIoBit::SetPosIndex(int Index) {
    std::unique_lock lock(FBits.FLock);
    FPosIndex = Index >= 0 && Index < FBits.FPosNames.size() ? Index : -1;
    FBits.RebuildNameIndex();
}

// The untranslated name, which is what goes into the file; ShownName translates it for display.
QString TIoBit::OrigName() const {
    std::shared_lock lock(FBits.FLock);
    return FPosIndex >= 0 ? FBits.FPosNames[FPosIndex] : FName;
}

QString TIoBit::ShownName() const {
    std::shared_lock lock(FBits.FLock);
    return FPosIndex >= 0 ? TranslateText(FBits.FPosNames[FPosIndex]) : FName;
}

QString TIoBit::DisplayText() const { return NumberText() + QLatin1Char(' ') + ShownName(); }

QString TIoBit::FlagsText() const { return IoBitFlagsText(Inverted(), MustBeOn(), Filter(), HWInterrupt()); }

QString TIoBit::LineText() const {
    return IoBitLineText(FBitNr, OrigName(), Inverted(), MustBeOn(), Filter(), HWInterrupt());
}

QString TIoBit::HintText() const {
    if (PosIndex() < 0) return LineText();
    return DisplayText() + QLatin1Char(' ') + LineText() + QStringLiteral(" -> ") + LinkName();
}

// TvIoBits -----------------------------------------------------------------

TvIoBits::TvIoBits(const QString& FileName, const QString& PosFileName)
    : FFileName(FileName.isEmpty() ? DefaultFileName : FileName) {
    FnBits = IoDriver->GetCountOfBits();
    FnCards = IoDriver->GetCountOfCards();
    if (FnBits < 0) FnBits = 0;

    QStringList pos;
    if (platform::ReadTextLines(PosFileName, &pos))
        FPosNames = pos;
    else
        FLoadMessages << QStringLiteral("File \"%1\" not found!").arg(PosFileName);

    // Stand-by lines for a file that cannot be read: "7" is only a number, so bit 7 loads with an
    // empty name and default settings.
    for (int k = 0; k < FnBits; ++k) FOrigNames << QString::number(k);
    QStringList lines;
    if (platform::ReadTextLines(FFileName, &lines))
        FOrigNames = lines;
    else
        FLoadMessages << QStringLiteral("File \"%1\" not found!").arg(FFileName);

    FBitsByIndex.resize(size_t(FnBits));
    int firstBit = 0;
    int bandTop = 5;
    for (int c = 0; c < FnCards; ++c) {
        const int onCard = IoDriver->GetCountOfBitsOnCard(c);
        // Bit objects are made in whole groups of eight. A card of 20 bits gets objects for its
        // first 16; the other four entries stay null, and Bit() answers null for them.
        if (onCard > 7) {
            for (int g = 0; g < onCard / 8; ++g) {
                for (int i = 0; i < 8; ++i) {
                    const int index = firstBit + g * 8 + i;
                    if (index < 0 || index >= FnBits) continue;  // a card beyond the bit count
                    auto bit = std::make_unique<TIoBit>(*this, index);
                    bit->GridLeft = 10 + 100 * g;
                    bit->GridTop = bandTop + 10 + 15 * i;
                    while (FOrigNames.size() <= index) FOrigNames << QStringLiteral("?");
                    const QString line = FOrigNames[index];
                    // The plain pointer must be taken before the move empties bit, and the bit
                    // must be in FOrder before LoadBit, whose index rebuild walks that list.
                    FOrder.push_back(bit.get());
                    FBitsByIndex[size_t(index)] = std::move(bit);
                    LoadBit(*FBitsByIndex[size_t(index)], line);
                }
            }
        }
        firstBit += onCard > 0 ? onCard : 0;
        // Eight rows of 15 and the margin of 10 make up the 130 of a full band.
        bandTop += onCard >= 8 ? 130 : 10;
    }
    FSaved = true;
}

void TvIoBits::LoadBit(TIoBit& Bit, const QString& Line) {
    const TIoBitLine b = ParseIoBitLine(Line);
    if (b.Semicolon) {
        // A semicolon line's name is never looked up in the position names.
        std::unique_lock lock(FLock);
        Bit.FName = b.Name;
        Bit.FPosIndex = -1;
        RebuildNameIndex();
    } else {
        Bit.SetCaption(b.Name);
    }
    Bit.SetInverted(b.Inverted);
    Bit.SetMustBeOn(b.Must);
    Bit.SetFilter(b.Filter);
    Bit.SetHWInterrupt(b.HWInterrupt);
    // Loading also drives the bit: on for mustOn and mustWaitOn, off for the other states.
    Bit.SetValue(b.Must == mustOn || b.Must == mustWaitOn);
}

// The caller holds FLock exclusively. When two bits share a name, the first in FOrder keeps it. A
// linked bit is listed under the position name's spelling, not the one it was given.
void TvIoBits::RebuildNameIndex() {
    FByName.clear();
    for (const TIoBit* bit : FOrder) {
        const QString name = bit->FPosIndex >= 0 ? FPosNames[bit->FPosIndex] : bit->FName;
        if (!FByName.contains(name)) FByName.insert(name, bit->FBitNr);
    }
}

QStringList TvIoBits::OrigNames() const {
    std::shared_lock lock(FLock);
    return FOrigNames;
}

bool TvIoBits::Saved() const {
    std::shared_lock lock(FLock);
    return FSaved;
}

TIoBit* TvIoBits::Bit(int Index) const {
    if (Index < 0 || Index >= int(FBitsByIndex.size())) return nullptr;
    return FBitsByIndex[size_t(Index)].get();
}

// The name is tried first, the number second: "12 Pump=i" looks up "Pump" and falls back to bit 12
// only when no bit has that name. A bare "17" leaves no name and goes straight to the number.
// Since 0 is also a bit number, a caller that must notice a failure passes MinusOneIfNone.
int TvIoBits::FindBit(const QString& Name, bool MinusOneIfNone) const {
    QString part = DropLeadingNumber(Name);
    const int eq = part.indexOf(QLatin1Char('='));
    if (eq >= 0) part.truncate(eq);
    part = part.trimmed();
    if (!part.isEmpty()) {
        std::shared_lock lock(FLock);
        const auto it = FByName.constFind(part);
        if (it != FByName.constEnd()) return it.value();
    }
    int end = Name.indexOf(QLatin1Char(' '));
    if (end < 0) end = Name.indexOf(QLatin1Char('='));
    const QString number = end < 0 ? Name.left(9) : Name.left(end);
    bool ok = false;
    const int nr = number.toInt(&ok);
    if (ok && Bit(nr)) return nr;
    return MinusOneIfNone ? -1 : 0;
}

bool TvIoBits::GetBitByName(const QString& Name) const {
    const TIoBit* bit = Bit(FindBit(Name, true));
    return bit && bit->Value();
}

bool TvIoBits::SetBitByName(const QString& Name, bool Value) const {
    const TIoBit* bit = Bit(FindBit(Name, true));
    if (!bit) return false;
    const bool before = bit->Value();
    bit->SetValue(Value);
    return before;
}

int TvIoBits::CheckMust(int Index) const {
    const TIoBit* bit = Bit(Index);
    return bit ? bit->CheckMust() : 4;
}

// Each bit is read once, so its code and value belong to the same reading. Codes and Values follow
// FOrder, which can differ from bit numbers where indexes have no object.
int TvIoBits::CheckStatus(QString& Text, std::vector<int>* Codes, std::vector<bool>* Values) const {
    Text.clear();
    if (Codes) Codes->clear();
    if (Values) Values->clear();
    int worst = 4;
    for (const TIoBit* bit : FOrder) {
        const bool on = bit->Value();
        const int code = TIoBit::CheckMustOf(bit->MustBeOn(), on);
        if (code < worst) worst = code;
        if (code < 2) Text += bit->NumberText() + QLatin1Char(' ');
        if (Codes) Codes->push_back(code);
        if (Values) Values->push_back(on);
    }
    return worst;
}

void TvIoBits::BitNumbersToNames(const QString& Numbers, const QString& Separator, QString& Names) const {
    QStringList texts;
    for (const QString& n : Numbers.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int nr = n.toInt(&ok);
        const TIoBit* bit = ok && nr >= 0 && nr < FnBits ? Bit(nr) : nullptr;
        // A bad number adds an empty text, so the names stay in step with the numbers.
        texts << (bit ? bit->DisplayText() : QString());
    }
    Names = texts.join(Separator);
}

std::vector<bool> TvIoBits::RefreshFromGates() const {
    std::vector<bool> values(FBitsByIndex.size(), false);
    for (int g = 0; g < nGates(); ++g) {
        const uint8_t byte = IoDriver->GetGate(g);
        for (int i = 0; i < 8; ++i) {
            const size_t index = size_t(g * 8 + i);
            if (index < values.size()) values[index] = (byte >> i) & 1;
        }
    }
    return values;
}

void TvIoBits::SetAllBitsSimulated(bool On) const {
    for (const TIoBit* bit : FOrder) bit->SetSimulated(On);
}

void TvIoBits::UpdateLine(int Index) {
    const TIoBit* bit = Bit(Index);
    if (!bit) return;
    // Built before the exclusive lock is taken, because LineText takes the same lock shared
    // through OrigName and would otherwise block on its own caller.
    const QString line = bit->LineText();
    std::unique_lock lock(FLock);
    while (FOrigNames.size() <= Index) FOrigNames << QStringLiteral("?");
    if (FOrigNames[Index] != line) {
        FOrigNames[Index] = line;
        FSaved = false;
    }
}

bool TvIoBits::SaveIfChanged(QString* Error) {
    for (const TIoBit* bit : FOrder) UpdateLine(bit->BitNr());
    QStringList lines;
    {
        std::shared_lock lock(FLock);
        if (FSaved) return true;
        lines = FOrigNames;
    }
    // Written from a copy, so no lock is held during file access. After a failure FSaved stays
    // false and the next call tries again.
    if (!platform::WriteTextLines(FFileName, lines, Error)) return false;
    std::unique_lock lock(FLock);
    // A line changed during the write is not in the file yet; the comparison then leaves the set
    // marked unsaved.
    if (FOrigNames == lines) FSaved = true;
    return true;
}

namespace {
std::atomic<TvIoBits*> gCurrentIoBits{nullptr};
}

// The acquire here pairs with the release in SetCurrentIoBits, so a thread that sees the pointer
// also sees the finished object. The pointer does not own it, and is null until one is set.
TvIoBits* CurrentIoBits() { return gCurrentIoBits.load(std::memory_order_acquire); }
void SetCurrentIoBits(TvIoBits* Bits) { gCurrentIoBits.store(Bits, std::memory_order_release); }
