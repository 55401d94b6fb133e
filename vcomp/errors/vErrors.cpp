/*
 * Takes lines from any thread and delivers them in order to the list, the log file and the extra
 * writer. Report chooses the targets, queues the line and wakes the consumer; Drain takes the
 * queue, whole or in slices, and hands it out. FKindsLock guards the channels and row names, FLock
 * the queue, last text and wake state, FDrainLock the sink, log file, extra writer and count.
 * Where both are needed, FDrainLock is taken before FLock, and the wake is called with FLock
 * released.
 */
#include "vcomp/errors/vErrors.h"

#include "platform/text/paths.h"
#include "vcomp/settings/vIniReadOrder.h"
#include "vcomp/text/vTimeStr.h"

#include <QDir>

#include <optional>
#include <utility>
#include <vector>

// These four stay null until the first call of ErrorChannels.
TCommError* ErrorKindNe = nullptr;
TCommError* ErrorKindMa = nullptr;
TCommError* ErrorKindCo = nullptr;
TCommError* ErrorKindPc = nullptr;

namespace {

const char* const SwitchSuffix[3] = {"Show", "Log", "Ext"};

void DefaultHeader(QString& S) { S = ShortTimeStamp() + QLatin1Char(' '); }

QString ReadFromSettings(const QString& Name) {
    // The absent marker as default lets StoredChecked tell a missing key from a stored state.
    return IniReadOrderString(QString(), QStringLiteral("FormErrorOpt-Params"), Name, IniAbsentValue);
}

// A stored check-box state: the digit 0, 1 or 2 (clamped), a non-number 0;
// only 1 is checked. Empty: nothing stored.
std::optional<bool> StoredChecked(const QString& Value) {
    // Nothing stored leaves the switch as the registration set it.
    if (Value.isEmpty() || Value == IniAbsentValue) return std::nullopt;
    bool ok = false;
    const int n = Value.trimmed().toInt(&ok);
    return ok && n == 1;
}

}  // namespace

// A limit below 1 counts as 1. The file's backlog takes one line more than the queue, so a full
// batch and its drop line fit: 100 gives 101.
TErrorChannels::TErrorChannels(const QString& LogFileName, int PendingLimit)
    : ReadStoredSwitch(ReadFromSettings),
      FLimit(PendingLimit < 1 ? 1 : PendingLimit),
      FHeader(DefaultHeader),
      FLog(LogFileName, (PendingLimit < 1 ? 1 : PendingLimit) + 1) {
    FLog.DroppedLine = [this](qint64 Count) {
        return Header() + QStringLiteral("\tne\t") + TErrorLogFile::DroppedText(Count);
    };
}

TErrorChannels::~TErrorChannels() {
    std::lock_guard d(FDrainLock);
    // The sink goes first, so the last drain serves the file and the extra writer but calls no
    // window.
    FSink = nullptr;
    Drain();
}

// Registration ------------------------------------------------------------------

void TErrorChannels::SetKindAdded(std::function<void(TCommError* Kind)> Added) {
    std::lock_guard g(FKindsLock);
    FKindAdded = std::move(Added);
}

bool TErrorChannels::AddKind(TCommError*& Kind, const QString& Id, const QString& Text, bool IsError, bool Show,
                             bool Log) {
    std::function<void(TCommError*)> added;
    {
        std::lock_guard g(FKindsLock);
        if (!AddKindLocked(Kind, Id, Text, IsError, Show, Log)) return false;
        // Copied here and called once the lock is free, so the hook can use methods that take
        // FKindsLock, such as SwitchName.
        added = FKindAdded;
    }
    if (added) added(Kind);
    return true;
}

bool TErrorChannels::AddKindLocked(TCommError*& Kind, const QString& Id, const QString& Text, bool IsError, bool Show,
                                   bool Log) {
    for (const auto& k : FKinds) {
        // A second registration of an Id gets the existing channel with its first title and
        // switches; the new arguments are ignored. Ids differ by case, unlike row names.
        if (k->Id() == Id) {
            Kind = k.get();
            return false;
        }
    }
    auto kind = std::make_unique<TCommError>(Id, Text, IsError, Show, Log, false);
    kind->SetErrors(this);
    // The row's names: "Error_" + Id, and a number when a row of another Id
    // has that name already (ignoring case, as names are found).
    const QString stem = QStringLiteral("Error_") + Id;
    QString row = stem;
    // With "ME" registered first, "me" finds "Error_me" taken and becomes "Error_me#1"; its Show
    // switch is then stored as "Error_meShow1".
    for (int n = 1;; ++n) {
        bool taken = false;
        for (const QString& r : FRowNames) taken = taken || r.compare(row, Qt::CaseInsensitive) == 0;
        if (!taken) break;
        row = stem + QLatin1Char('#') + QString::number(n);
    }
    // Both lists grow together: FRowNames[i] belongs to FKinds[i], and SwitchNameLocked below
    // relies on it.
    FRowNames.push_back(row);
    FKinds.push_back(std::move(kind));
    TCommError* made = FKinds.back().get();
    // Stored states win over the registration's. This runs under FKindsLock, hence
    // SwitchNameLocked, and before Kind is set, so the caller never sees the channel half set up.
    if (ReadStoredSwitch) {
        for (int which = 0; which < 3; ++which) {
            const QString name = SwitchNameLocked(made, which);
            if (auto checked = StoredChecked(ReadStoredSwitch(name))) made->SetSwitch(which, *checked);
        }
    }
    Kind = made;
    return true;
}

QString TErrorChannels::SwitchName(const TCommError* Kind, int Which) const {
    std::lock_guard g(FKindsLock);
    return SwitchNameLocked(Kind, Which);
}

QString TErrorChannels::SwitchNameLocked(const TCommError* Kind, int Which) const {
    if (!Kind || Which < 0 || Which > 2) return {};
    // A channel that is not in this registry gets the plain name without a number.
    QString row = QStringLiteral("Error_") + Kind->Id();
    for (size_t i = 0; i < FKinds.size(); ++i) {
        if (FKinds[i].get() == Kind) row = FRowNames[i];
    }
    // The number goes after the switch's word: "Error_meShow1".
    const int hash = row.indexOf(QLatin1Char('#'));
    if (hash < 0) return row + QLatin1String(SwitchSuffix[Which]);
    return row.left(hash) + QLatin1String(SwitchSuffix[Which]) + row.mid(hash + 1);
}

TCommError* TErrorChannels::FindKind(const QString& Id) const {
    std::lock_guard g(FKindsLock);
    for (const auto& k : FKinds) {
        if (k->Id() == Id) return k.get();
    }
    return nullptr;
}

QList<TCommError*> TErrorChannels::Kinds() const {
    std::lock_guard g(FKindsLock);
    QList<TCommError*> all;
    for (const auto& k : FKinds) all.append(k.get());
    return all;
}

// Reporting -----------------------------------------------------------------------

QString TErrorChannels::Header() const {
    QString s;
    if (TErrorHeaderProc h = FHeader.load()) h(s);
    return s;
}

void TErrorChannels::Report(TCommError& Kind, const QString& Line) {
    unsigned char to = 0;
    // Show and Log choose the targets; Ext alone leaves none, and the line is gone before the
    // header is made. Log and Ext together give the file and the extra writer.
    if (ShowErrors() && Kind.Show()) to |= ToScreen;
    if (Kind.Log()) to |= ToFile;
    if (!to) return;
    if (Kind.Ext()) to |= ToExtra;
    // The header (clock, counters) is read outside the lock.
    const QString head = Header();
    std::function<void()> wake;
    {
        std::lock_guard g(FLock);
        // Only a direct repeat is skipped: A, A, B, A gives A, B, A. The channel plays no part, so
        // the same text on another channel is skipped too.
        if (Line == FLastText) return;
        // A copy of its own: the caller's text may be shared with strings of
        // its thread, and the last text is replaced under the lock only.
        FLastText = QString(Line.constData(), Line.size());
        // When the queue is full the new line is lost, not an old one. Its text is already
        // remembered, so direct repeats of it do not raise the drop count.
        if (int(FPending.size()) >= FLimit) {
            ++FDropped;
            return;
        }
        FPending.push_back({head + QLatin1Char('\t') + Kind.Id() + QLatin1Char('\t') + Line, to, Kind.IsError()});
        // One wake serves all lines until the queue is emptied; the flag keeps a burst from
        // queueing a call per line.
        if (!FWakeDue && FWake) {
            FWakeDue = true;
            wake = FWake;
        }
    }
    if (wake) wake();
}

void TErrorChannels::WriteMark() {
    TCommError* ma = nullptr;
    // The result is not tested, as ma is set both when the channel is found and when it is made.
    AddKind(ma, QStringLiteral("ma"), QStringLiteral("An mark"), false, false, false);
    ma->Report(QStringLiteral("Mark: ") + QString(28, QLatin1Char('-')));
}

void TErrorChannels::ForgetLastText() {
    std::lock_guard g(FLock);
    FLastText.clear();
}

void TErrorChannels::ResetCount() {
    std::lock_guard d(FDrainLock);
    FCount = 0;
}

int TErrorChannels::Count() const {
    std::lock_guard d(FDrainLock);
    return FCount;
}

// The consumer side ------------------------------------------------------------------

void TErrorChannels::SetWake(std::function<void()> Wake) {
    std::function<void()> now;
    {
        std::lock_guard g(FLock);
        FWake = std::move(Wake);
        // A wake sent through the old hook may never lead to a drain, so the flag starts afresh
        // and the new hook is called if anything waits.
        FWakeDue = false;
        if (FWake && (!FPending.empty() || FDropped > 0)) {
            FWakeDue = true;
            now = FWake;
        }
    }
    if (now) now();
}

void TErrorChannels::Attach(TErrorSink* Sink) {
    std::lock_guard d(FDrainLock);
    // Set before the drain, so lines that waited reach the new sink.
    FSink = Sink;
    FCount = 0;
    Drain();
}

void TErrorChannels::Detach(TErrorSink* Sink) {
    std::lock_guard d(FDrainLock);
    // Drained while the sink is still set, so it gets its last lines. A sink that has since been
    // replaced does not remove its successor.
    Drain();
    if (FSink == Sink) FSink = nullptr;
}

void TErrorChannels::Drain(int MaxLines) {
    // Attach, Detach and the destructor come here with this lock held, so it must be recursive.
    std::lock_guard d(FDrainLock);
    std::deque<TEntry> batch;
    qint64 dropped = 0;
    std::function<void()> again;
    {
        std::lock_guard g(FLock);
        // With slices of 100, 250 waiting lines go out as 100, 100 and 50; 0 or less takes all at
        // once.
        if (MaxLines <= 0 || int(FPending.size()) <= MaxLines) {
            batch.swap(FPending);
            dropped = std::exchange(FDropped, 0);
            FWakeDue = false;
        } else {
            // The rest waits for the next slice; the drop count belongs
            // after it and stays.
            const auto end = FPending.begin() + MaxLines;
            batch.assign(std::make_move_iterator(FPending.begin()), std::make_move_iterator(end));
            FPending.erase(FPending.begin(), end);
            // The due flag stays set while a rest waits, so Report sends no wake of its own; this
            // call sends the next one at its end.
            again = FWake;
            if (!again) FWakeDue = false;
        }
    }
    if (dropped > 0) {
        // The lines that did not fit came after the ones kept.
        batch.push_back(
            {Header() + QStringLiteral("\tne\t") + TErrorLogFile::DroppedText(dropped), ToScreen | ToFile, false});
    }
    bool show = false;
    for (const TEntry& e : batch) {
        // Without a sink a line for the list is neither kept for later nor counted.
        if ((e.To & ToScreen) && FSink) {
            FSink->AddScreenLine(e.Line);
            // With a limit of 5 the fifth counted line restarts the count and, with AutoShow on,
            // asks for the window. The count runs on from batch to batch, and lines not counted
            // leave it alone.
            if (e.Counted && ++FCount >= FErrorLimit.load()) {
                FCount = 0;
                show = show || FAutoShow.load();
            }
        }
        if (e.To & ToFile) FLog.Add(e.Line);
        if ((e.To & ToExtra) && FExtraWriter) FExtraWriter(e.Line);
    }
    // Called for an empty batch too, which gives lines left from a failed write another try.
    FLog.WritePending();
    // Asked once, after the whole batch is delivered. The window's showEvent calls ResetCount,
    // which takes FDrainLock again on this thread.
    if (show && FSink) FSink->ShowErrorWindow();
    // FDrainLock is still held here, so the hook should queue the next slice, not wait for another
    // thread to drain it.
    if (again) again();
}

void TErrorChannels::SetExtraWriter(std::function<void(const QString& Line)> Writer) {
    std::lock_guard d(FDrainLock);
    FExtraWriter = std::move(Writer);
}

void TErrorChannels::ShowWindow() {
    std::lock_guard d(FDrainLock);
    if (FSink) FSink->ShowErrorWindow();
}

void TErrorChannels::SetLogErrorHandler(std::function<void(const QString& Message)> Handler) {
    std::lock_guard d(FDrainLock);
    FLog.OnError = std::move(Handler);
}

bool TErrorChannels::LogFailed() const {
    std::lock_guard d(FDrainLock);
    return FLog.Failed();
}

int TErrorChannels::Pending() const {
    std::lock_guard g(FLock);
    return int(FPending.size());
}

// The program's registry ---------------------------------------------------------------

TErrorChannels& ErrorChannels() {
    // Made once, even when threads race for the first call, and never freed, so channel pointers
    // stay valid until the process ends.
    static TErrorChannels* const registry = [] {
        QString dir = platform::StartDir();
        if (dir.isEmpty()) dir = QDir::currentPath();
        auto* r = new TErrorChannels(QDir(dir).filePath(QStringLiteral("errorlog.txt")));
        r->AddKind(ErrorKindNe, QStringLiteral("ne"), QStringLiteral("No error"), false, false, false);
        r->AddKind(ErrorKindMa, QStringLiteral("ma"), QStringLiteral("An mark"), false, false, false);
        // The only one of the four that logs from the start, so a comment reaches the file without
        // any setting.
        r->AddKind(ErrorKindCo, QStringLiteral("co"), QStringLiteral("Comment"), false, false, true);
        r->AddKind(ErrorKindPc, QStringLiteral("pc"), QStringLiteral("Param change"), false, false, false);
        return r;
    }();
    return *registry;
}

// Delivers on the calling thread without waiting for a wake.
void FlushErrors() { ErrorChannels().Drain(); }

bool RegisterErrorKind(TCommError*& Kind, const QString& Id, const QString& Text, bool IsError, bool Show, bool Log) {
    return ErrorChannels().AddKind(Kind, Id, Text, IsError, Show, Log);
}

void LogParamChange(const QString& Text) {
    // Called for its effect: it fills ErrorKindPc.
    ErrorChannels();
    ErrorKindPc->Report(Text);
}
