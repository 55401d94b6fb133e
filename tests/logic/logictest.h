// Shared by the logic-program tests: programs from text, a wait for a
// worker's state with a generous limit, captured operator messages, and two
// test steps on the simulated I/O table that stand where the input and
// output steps of the machine go (an input condition that blocks in the I/O
// layer's wait, an output that sets a bit).
#pragma once

#include "io/v6cio.h"
#include "logic/logicreport.h"
#include "logic/stepmodel.h"
#include "logic/stepprogram.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace logictest {

// "TestInpOn: <bit>" / "TestInpOff: <bit>": true while the bit is on / off.
class TStepTestInp : public TStepCond {
public:
    explicit TStepTestInp(bool On = true) : on_(On) {}
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepTestInp>(on_); }
    QString Keyword() const override { return on_ ? QStringLiteral("TestInpOn") : QStringLiteral("TestInpOff"); }
    void ParseArgs(const QString& Text) override { Bit = Text.trimmed().toInt(); }
    QString ArgsText() const override { return QString::number(Bit); }
    bool Evaluate(TStepContext&) override { return IoBoolValue(IoDriver->GetBit(Bit)) == on_; }
    bool CanBlock() const override { return true; }
    bool BlockUntil(TStepContext& Context) override {
        platform::Event* abort = Context.Program->AbortEvent();
        const int32_t r = on_ ? IoDriver->WaitBitConditionOn(Bit, platform::INFINITE, abort)
                              : IoDriver->WaitBitConditionOff(Bit, platform::INFINITE, abort);
        return r == IoWaitDone;
    }
    int Bit = 0;

private:
    bool on_;
};

// "TestOut: <bit> <0|1>".
class TStepTestOut : public TStepBasic {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepTestOut>(); }
    QString Keyword() const override { return QStringLiteral("TestOut"); }
    void ParseArgs(const QString& Text) override {
        const QStringList w = Text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Bit = w.value(0).toInt();
        On = w.value(1).toInt() != 0;
    }
    QString ArgsText() const override { return QString::number(Bit) + QLatin1Char(' ') + QString::number(On); }
    int Execute(TStepContext&) override {
        IoDriver->SetBit(Bit, ToIoBool(On));
        return NextIndex();
    }
    int Bit = 0;
    bool On = false;
};

// A keyword longer than the keyword column.
class TStepTestLong : public TStepBasic {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TStepTestLong>(); }
    QString Keyword() const override { return QStringLiteral("TestVeryLongKeyword"); }
    void ParseArgs(const QString& Text) override { Text_ = Text; }
    QString ArgsText() const override { return Text_; }
    QString Text_;
};

inline void RegisterTestSteps() {
    static std::once_flag once;
    std::call_once(once, [] {
        InitLogicSteps();
        RegisterStep(std::make_unique<TStepTestInp>(true));
        RegisterStep(std::make_unique<TStepTestInp>(false));
        RegisterStep(std::make_unique<TStepTestOut>());
        RegisterStep(std::make_unique<TStepTestLong>());
    });
}

// Waits until the predicate holds; false after the limit (a hang shows as
// a failure, not a timed pass).
inline bool WaitUntil(const std::function<bool()>& pred, int limitMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The operator's messages, questions and the debug log while it lives.
class Capture {
public:
    Capture() {
        SetLogicMessageHandler([this](const QString& t) { Add(messages, t); });
        SetProgramDebugLog([this](const QString& t) { Add(debug, t); });
        SetLogicQuestionHandler([this](const QString& t) {
            Add(questions, t);
            return answer;
        });
    }
    ~Capture() {
        SetLogicMessageHandler({});
        SetProgramDebugLog({});
        SetLogicQuestionHandler({});
    }
    QStringList Messages() { return Get(messages); }
    QStringList Debug() { return Get(debug); }
    QStringList Questions() { return Get(questions); }
    bool answer = false;

private:
    void Add(QStringList& l, const QString& t) {
        std::lock_guard<std::mutex> lk(m_);
        l << t;
    }
    QStringList Get(const QStringList& l) {
        std::lock_guard<std::mutex> lk(m_);
        return l;
    }
    std::mutex m_;
    QStringList messages, debug, questions;
};

inline TStepProgram* ProgramOf(TAllSteps& list, const QString& name) {
    return dynamic_cast<TStepProgram*>(list.Step(list.IndexOfId(name)));
}

inline double Param(TAllSteps& list, const QString& id) {
    TStepBasic* s = list.Step(list.IndexOfId(id));
    return s ? s->GetValue() : -99999;
}

}  // namespace logictest
