// Flow control of the step language: labels, the three comment kinds, jumps
// within a program and into other programs, the commands that act on a whole
// program, subroutine calls and timed waits.
//
// Target of a jump (Goto, IfTrueGoto, IfFalseGoto, Call), in this order:
// | target text                          | the next line                          |
// |--------------------------------------|----------------------------------------|
// | a number (not 12345)                 | own index + the number, truncated      |
// | the Id of a label or program         | that line in the same program; another |
// |                                      | program is told JumpTo and this one    |
// |                                      | goes on                                |
// | "Pause" / "Run" / "Start"            | the target program paused / continued /|
// |  (any case)                          | started; this one goes on              |
// | "Repeat"                             | -1 (return, or restart from the start  |
// |                                      | label) in the same program; another is |
// |                                      | re-initialised                         |
// | anything else                        | the next line                          |
// The target program is the running one, or the one named after " in ".
#pragma once

#include "logic/stepmodel.h"

class TStepLabel : public TStepBasic {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepLabel>(); }
    QString Keyword() const override { return QStringLiteral("Label"); }
    QString Explanation() const override { return QStringLiteral("Place where to jump"); }
    int BackColor() const override { return 0xDFDFDF; }
    int FontStyle() const override { return fsBold; }
    void ParseArgs(const QString& Text) override { Id = Text; }
    QString ArgsText() const override { return Id; }
    bool IsLabel() const override { return true; }
};

class TStepComment : public TStepBasic {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepComment>(); }
    QString Keyword() const override { return QStringLiteral("-"); }
    QString Explanation() const override { return QStringLiteral("Pure comment"); }
    int FontStyle() const override { return fsItalic; }
    void ParseArgs(const QString& T) override { Text = T; }
    QString ArgsText() const override { return Text; }
    bool IsComment() const override { return true; }

    QString Text;
};

class TStepProgComment : public TStepComment {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepProgComment>(); }
    QString Keyword() const override { return QStringLiteral("--"); }
    QString Explanation() const override { return QStringLiteral("Comment for one program"); }
    int Level() const override { return 1; }
};

class TStepBlockComment : public TStepComment {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepBlockComment>(); }
    QString Keyword() const override { return QStringLiteral("---"); }
    QString Explanation() const override { return QStringLiteral("Comment for many programs"); }
    int Level() const override { return CommentLevel; }
    int BackColor() const override { return 0xFFFF80; }
    // Text, then "|" and the level; the level is 2 when missing.
    void ParseArgs(const QString& T) override;
    QString ArgsText() const override;

    int CommentLevel = 2;
};

class TStepGoto : public TStepDouble {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepGoto>(); }
    QString Keyword() const override { return QStringLiteral("Goto"); }
    QString Explanation() const override { return QStringLiteral("Command to jump"); }
    int Decimals() const override { return 2; }
    // Target, optionally " in " and the program.
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override;
    // Jump steps keep LastCondition for IfTrueGoto/IfFalseGoto.
    void Enter(TStepContext&) override {}
    int Execute(TStepContext& Context) override { return Jump(Context); }

    QString Target;
    QString InProgram;

protected:
    double offset_ = 12345;  // the target read as a number: 12345 when it is none
    TLineCache label_, program_;
    int Jump(TStepContext& Context);
    // The program the step acts on, and whether it is the running one.
    TStepProgram* TargetProgram(const TStepContext& Context, bool* Same) const;
};

class TStepIfGoto : public TStepGoto {};

class TStepIfTrueGoto : public TStepIfGoto {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepIfTrueGoto>(); }
    QString Keyword() const override { return QStringLiteral("IfTrueGoto"); }
    QString Explanation() const override { return QStringLiteral("Jump if previous condition true"); }
    int Execute(TStepContext& Context) override { return Context.LastCondition ? Jump(Context) : NextIndex(); }
};

class TStepIfFalseGoto : public TStepIfGoto {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepIfFalseGoto>(); }
    QString Keyword() const override { return QStringLiteral("IfFalseGoto"); }
    QString Explanation() const override { return QStringLiteral("Jump if previous condition false"); }
    int Execute(TStepContext& Context) override { return Context.LastCondition ? NextIndex() : Jump(Context); }
};

// "Repeat", "Pause", "Run", "Start": a jump whose target is the keyword,
// acting on the program named in the argument or on the running one.
class TStepRepeat : public TStepGoto {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepRepeat>(); }
    QString Keyword() const override { return QStringLiteral("Repeat"); }
    QString Explanation() const override { return QStringLiteral("Repeat the program from start!"); }
    void ParseArgs(const QString& Text) override;
    QString ArgsText() const override { return InProgram; }
};

class TStepPause : public TStepRepeat {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepPause>(); }
    QString Keyword() const override { return QStringLiteral("Pause"); }
    QString Explanation() const override { return QStringLiteral("Stop the program!"); }
};

class TStepRun : public TStepRepeat {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepRun>(); }
    QString Keyword() const override { return QStringLiteral("Run"); }
    QString Explanation() const override { return QStringLiteral("Continue the program!"); }
};

class TStepStart : public TStepRepeat {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepStart>(); }
    QString Keyword() const override { return QStringLiteral("Start"); }
    QString Explanation() const override { return QStringLiteral("Start and run the program!"); }
};

// Waits the value in seconds; LastCondition tells whether the wait ran to
// its end (a pause, stop or jump of the program ends it early).
class TStepWait : public TStepDouble {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepWait>(); }
    QString Keyword() const override { return QStringLiteral("Wait"); }
    QString Explanation() const override { return QStringLiteral("Waits choosen amount of seconds!"); }
    int Decimals() const override { return 3; }
    int Execute(TStepContext& Context) override;
};

// Pushes the line after it on the target program's return stack and jumps.
class TStepCall : public TStepGoto {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepCall>(); }
    QString Keyword() const override { return QStringLiteral("Call"); }
    QString Explanation() const override { return QStringLiteral("Subroutine to go"); }
    int Execute(TStepContext& Context) override;
};

bool IsIfGotoStep(const TStepBasic* Step);
// Registers "---" to "Double" (kinds 0 to 14).
void RegisterFlowSteps();
