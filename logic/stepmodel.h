// The step model of the logic programs: one object per line of the program
// file, the registry of step kinds (one prototype per keyword), and the list
// that holds a whole program file.
//
// | who                     | touches                                                    |
// |-------------------------|------------------------------------------------------------|
// | a program's worker      | its own TStepContext, the steps it runs (reads), parameter |
// |                         | values (atomic), other programs only through their flags   |
// | the thread that edits   | the lines (insert, delete, change kind) after PauseAll,    |
// |  (the user interface)   | under TAllSteps::WriteGuard                                |
// | any thread              | parameter values (SetValue/GetValue are atomic), Modified  |
//
// A worker holds a TAllSteps::ReadGuard while it runs one step, never while it
// sits in its interval or parked, so an edit waits at most for the steps that
// are running when it starts (a pause ends their waits).
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class TOneProgStep;
class TAllSteps;
class TStepProgram;
class TProgHost;
namespace platform {
class Event;
}

// What a step keeps while it is current, and what it hands to the next one.
struct TStepContext {
    double Value = 0;  // the current step's value (from its argument or popped)
    double D1 = 0, D2 = 0;
    int I1 = 0;
    uint16_t W1 = 0, W2 = 0;
    QString S;
    class TStepBasic* Target = nullptr;  // what the step resolved when entered
    int ProgramIndex = -1;               // line of the running program's "Program" step
    TStepProgram* Program = nullptr;
    bool LastCondition = false;  // read by "IfTrueGoto" and "IfFalseGoto"

    // Clears what a step keeps; the program it runs in stays.
    void Clear();
};

enum TFontStyle { fsNone = 0, fsBold = 1, fsItalic = 2 };

class TStepBasic {
public:
    TStepBasic();
    virtual ~TStepBasic();
    TStepBasic(const TStepBasic&) = delete;
    TStepBasic& operator=(const TStepBasic&) = delete;

    // The virtual constructor: a new, empty step of the same class.
    virtual std::unique_ptr<TStepBasic> Create() const = 0;

    virtual bool IsPop() const { return false; }
    virtual void SetPop(bool) {}
    // Opens the step's dialog; false when cancelled. Dialogs belong to the
    // forms layer, which installs them with SetStepEditor; without one a step
    // that has a dialog answers false (nothing edited).
    virtual bool Edit();
    // The value's editor for the parameter grid; by default the step's dialog.
    virtual bool EditNew();
    virtual QString Keyword() const { return QStringLiteral("----------"); }
    virtual QString InsertBefore() const { return {}; }
    virtual QString InsertAfter() const { return {}; }
    virtual QString Explanation() const { return QStringLiteral("Never use directly!"); }
    virtual QString ExtraInfo() const { return {}; }
    virtual int NextIndex() const { return Index + 1; }
    // The index of the line to run next.
    virtual int Execute(TStepContext& Context);
    // Called when a program moves onto this step.
    virtual void Enter(TStepContext& Context);
    virtual QString ArgsText() const { return QStringLiteral("-----------"); }
    virtual void ParseArgs(const QString&) {}
    virtual bool IsCondition() const { return false; }
    virtual bool EditComment();
    virtual bool SetValue(double) { return false; }
    virtual double GetValue() const { return 0; }
    virtual int Level() const { return 0; }
    virtual int BackColor() const { return 0; }
    virtual int FontColor() const { return 0; }
    virtual int FontStyle() const { return fsNone; }

    // Labels and programs: not indented, no Id written in front of the arguments.
    virtual bool IsLabel() const { return false; }
    // The comment kinds: never jump targets, kept restorable by SetKind.
    virtual bool IsComment() const { return false; }
    // The step opens a dialog of its own (everything but the end marker).
    virtual bool HasDialog() const { return true; }
    // An argument text the step could not read (an operator it does not
    // know): the step is kept as read, written back unchanged and does
    // nothing when run. Empty when the arguments were understood.
    bool IsUnreadable() const { return unread_; }
    QString Unreadable() const { return unreadable_; }

    QString Id;
    TOneProgStep* Owner = nullptr;
    TAllSteps* List = nullptr;
    QString Comment;
    int Index = 0;

protected:
    void SetUnreadable(const QString& Text) {
        unread_ = true;
        unreadable_ = Text;
    }
    void ClearUnreadable() {
        unread_ = false;
        unreadable_.clear();
    }
    bool unread_ = false;
    QString unreadable_;
};

// Makes Create() for a step class.
template <class T, class Base>
class TStepOf : public Base {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<T>(); }
};

// A value step: the variable and program-parameter holder "Double", and the
// base of every step that takes a number or "Pop".
class TStepDouble : public TStepBasic {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepDouble>(); }
    virtual int Decimals() const { return 4; }

    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    bool IsPop() const override { return FromStack; }
    void SetPop(bool Pop) override { FromStack = Pop; }
    double GetValue() const override { return Value.load(std::memory_order_relaxed); }
    bool SetValue(double X) override;
    void Enter(TStepContext& Context) override;
    QString Keyword() const override { return QStringLiteral("Double"); }
    QString Explanation() const override { return QStringLiteral("Real number as a variable"); }

    // Read by workers while the parameter grid or another program writes it.
    std::atomic<double> Value{0};
    bool FromStack = false;

protected:
    // The value text as ParseArgs reads it ("Pop" or a number), and as
    // ArgsText writes it.
    void ParseValue(const QString& Text);
    QString ValueText() const;
};

// The base of conditions. A condition that holds its program (Waiting) is
// tested again every interval until it is met; one followed by "IfTrueGoto"
// or "IfFalseGoto" is tested once and the jump decides.
class TStepCond : public TStepDouble {
public:
    int Decimals() const override { return 0; }
    bool IsCondition() const override { return true; }
    virtual bool Evaluate(TStepContext&) { return true; }
    virtual int ExecuteCond(TStepContext& Context);
    // Conditions on inputs block in the I/O layer instead of being retested.
    virtual bool CanBlock() const { return false; }
    virtual bool BlockUntil(TStepContext&) { return true; }
    void Enter(TStepContext& Context) override;
    int Execute(TStepContext& Context) override { return ExecuteCond(Context); }

    bool Waiting = false;  // the running program's worker alone reads and writes it
};

// The end marker, the last line of every loaded list.
class TStepDummy : public TStepBasic {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepDummy>(); }
    int Level() const override { return 2000; }
    bool HasDialog() const override { return false; }
};

extern TStepDummy* StepDummy;

// The registry of step kinds in registration order; a prototype's index is the
// Kind of every line made from it.
class TAvailableSteps {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TStepBasic* operator[](int i) const { return items_[i].get(); }
    // The first prototype whose keyword, trimmed and upper-cased, equals the
    // trimmed, upper-cased argument; -1 when none.
    int IndexOfKeyword(const QString& Keyword) const;
    void Add(std::unique_ptr<TStepBasic> Prototype) { items_.push_back(std::move(Prototype)); }
    QStringList Keywords() const;

private:
    std::vector<std::unique_ptr<TStepBasic>> items_;
};

extern TAvailableSteps* AvailableSteps;
void RegisterStep(std::unique_ptr<TStepBasic> Prototype);
// Registers every step kind built so far, in the order the families
// initialise; later calls do nothing. Safe from any thread.
void InitLogicSteps();

// One line of the program file.
class TOneProgStep {
public:
    TOneProgStep(int Kind, TAllSteps* List);
    ~TOneProgStep();

    void SetKind(int NewKind);
    QString KeywordText() const;
    QString StepText() const;
    QString OutlineText() const;

    int Kind = -2;  // index into AvailableSteps; -1 the end marker
    TAllSteps* List = nullptr;
    std::unique_ptr<TStepBasic> Step;
    int Index = 0;
    QString ArgText;  // the argument text kept across a change of kind
};

// The text of a step commented out, "keyword::arguments", which
// un-commenting restores. HasId: the comment keeps an id of its own.
QString CommentedStepText(const QString& Keyword, const QString& Args, bool HasId);

// A report of reading: a line the reader could not take as it stands.
struct TProgFileReport {
    QStringList UnknownCommands;  // "keyword:arguments" of lines kept as comments
    QStringList CutLines;         // texts of lines cut at a length limit
    QStringList UnreadableSteps;  // steps kept as read whose arguments are not understood
    bool Missing = false;
    bool Empty() const { return UnknownCommands.isEmpty() && CutLines.isEmpty() && UnreadableSteps.isEmpty(); }
};

// The whole program file.
class TAllSteps {
public:
    TAllSteps();
    virtual ~TAllSteps();  // stops every program thread first
    TAllSteps(const TAllSteps&) = delete;
    TAllSteps& operator=(const TAllSteps&) = delete;

    int Count() const { return static_cast<int>(lines_.size()); }
    TOneProgStep* Line(int i) const { return i >= 0 && i < Count() ? lines_[i].get() : nullptr; }
    TStepBasic* Step(int i) const;

    // The first line whose step's Id equals Id exactly; comments are skipped
    // unless IncludeComments.
    virtual int IndexOfId(const QString& Id, bool IncludeComments = false) const;
    virtual void InitAll();
    virtual void StopAll();
    virtual void PauseAll();
    virtual void KillAll();
    virtual void Renumber();
    void SetPaused(bool NewPaused);

    // Line edits (the caller holds a WriteGuard while workers may run).
    bool DeleteLine(int i);
    TOneProgStep* InsertLine(int i, int Kind);
    TOneProgStep* AppendLine(int Kind);
    void Clear();

    // Reads the file (empty: FileName) and then its parameters. The report
    // tells what the reader kept in another form or cut; the same texts go to
    // the operator through ShowLogicMessage.
    void ReadProgramFile(const QString& Name = {}, TProgFileReport* Report = nullptr);
    // Reads program text given in memory (no parameters file).
    void ReadProgramText(const QStringList& Lines, TProgFileReport* Report = nullptr);
    // false when the file could not be written (the old file stays whole).
    bool WriteProgramFile(const QString& Name = {}, QString* Error = nullptr);
    // The lines as WriteProgramFile writes them.
    QStringList ProgramText() const;
    void ReadProgramParams(const QString& Name = {});
    bool WriteProgramParams(const QString& Name = {});
    // The parameters file beside a program file.
    static QString ParamsFileName(const QString& ProgramFile);
    // The first step whose Id contains "?" and equals Name exactly.
    bool SetParam(const QString& Name, double Value);

    // For the editor's combo boxes: the Ids of every step Of accepts (labels,
    // programs) followed by Extra; the Ids of every parameter.
    QStringList IdsOf(const std::function<bool(const TStepBasic&)>& Of, const QStringList& Extra = {}) const;
    QStringList IdsOfParams() const;
    // Shows a line in the host's editor (the parameter grid asks for it).
    void ShowIndex(int Index) const {
        if (OnShowIndex) OnShowIndex(Index);
    }
    std::function<void(int Index)> OnShowIndex;

    // Counts the changes of lines (every renumbering); a step that caches a
    // line it looked up keeps the count with it.
    uint32_t Generation() const { return generation_.load(std::memory_order_acquire); }

    std::atomic<bool> Modified{false};
    std::atomic<bool> ParamsModified{false};
    QString FileName;
    TProgHost* Form = nullptr;
    std::atomic<bool> Paused{false};
    // Told when SetPaused changes the state (the host enables Pause or Run).
    std::function<void(bool Paused)> OnPausedChanged;

    // Reading the lines from a thread that may run beside an edit.
    class ReadGuard {
    public:
        // With a stop event the wait for the lock ends when it is set;
        // Held() then answers false.
        explicit ReadGuard(const TAllSteps& List, platform::Event* Stop = nullptr);
        ~ReadGuard();
        bool Held() const { return held_; }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        const TAllSteps* list_;
        bool owns_ = false;
        bool held_ = false;
    };
    class WriteGuard {
    public:
        explicit WriteGuard(TAllSteps& List) : lock_(List.linesLock_) {}

    private:
        std::unique_lock<std::shared_timed_mutex> lock_;
    };

private:
    void AppendEndMarker();
    template <class F>
    void ForEachProgram(F f);

    std::vector<std::unique_ptr<TOneProgStep>> lines_;
    std::atomic<uint32_t> generation_{1};
    mutable std::shared_timed_mutex linesLock_;
    bool utf8_ = false;  // the file came as UTF-8 and is written back so
    bool bom_ = false;
};

// A line index a step looked up, kept until the lines change. Steps run on
// several workers at once (programs are not fenced off from each other), so
// the index and the generation it belongs to are one atomic value.
class TLineCache {
public:
    template <class F>
    int Get(const TAllSteps& List, F Lookup) const {
        const uint64_t generation = List.Generation();
        const uint64_t packed = packed_.load(std::memory_order_relaxed);
        if ((packed >> 32) == generation) return static_cast<int32_t>(packed & 0xFFFFFFFFu);
        const int index = Lookup();
        packed_.store(generation << 32 | static_cast<uint32_t>(index), std::memory_order_relaxed);
        return index;
    }
    // Forgets the index (the text it was looked up by changed).
    void Reset() { packed_.store(0, std::memory_order_relaxed); }

private:
    mutable std::atomic<uint64_t> packed_{0};
};

// Dialog seam: the forms layer installs the editor that opens a step's
// dialog ("Edit", "EditNew", "EditComment"). Answers false when cancelled.
enum class TStepEditKind { Edit, EditNew, EditComment };
using TStepEditor = std::function<bool(TStepBasic& Step, TStepEditKind Kind)>;
void SetStepEditor(TStepEditor Editor);
