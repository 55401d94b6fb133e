// Logic programs: how fast a program blocked on an input answers it, how many
// steps a program runs per second beside the same loop in Lua 5.4, and what
// 100 programs blocked on inputs cost while nothing happens.
#include "io/v6cio.h"
#include "logic/stepmodel.h"
#include "logic/stepprogram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#ifdef VILO_HAVE_LUA
#include <lua.hpp>
#endif

using Clock = std::chrono::steady_clock;

namespace {

// Stand-ins for the machine's input and output steps, on bit numbers.
class TBenchInp : public TStepCond {
public:
    // Two steps in one class: on_ picks the keyword, the level tested and the wait used, so Init
    // registers one prototype for each level.
    explicit TBenchInp(bool On = true) : on_(On) {}
    // Carries over on_ but not bit_; the new step gets its bit number from ParseArgs.
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TBenchInp>(on_); }
    QString Keyword() const override { return on_ ? QStringLiteral("BenchInpOn") : QStringLiteral("BenchInpOff"); }
    void ParseArgs(const QString& Text) override { bit_ = Text.trimmed().toInt(); }
    QString ArgsText() const override { return QString::number(bit_); }
    bool Evaluate(TStepContext&) override { return IoBoolValue(IoDriver->GetBit(bit_)) == on_; }
    bool CanBlock() const override { return true; }
    // True just for IoWaitDone, so a wait ended by the abort event answers false. The wait has no
    // time limit, and that event can end it while the bit stays still.
    bool BlockUntil(TStepContext& Context) override {
        platform::Event* abort = Context.Program->AbortEvent();
        return (on_ ? IoDriver->WaitBitConditionOn(bit_, platform::INFINITE, abort)
                    : IoDriver->WaitBitConditionOff(bit_, platform::INFINITE, abort)) == IoWaitDone;
    }

private:
    bool on_;
    int bit_ = 0;
};

class TBenchOut : public TStepBasic {
public:
    std::unique_ptr<TStepBasic> Create() const override { return std::make_unique<TBenchOut>(); }
    QString Keyword() const override { return QStringLiteral("BenchOut"); }
    // "2 1" gives bit 2 and on. A missing word reads as an empty string, which toInt turns into 0:
    // bit 0, or off.
    void ParseArgs(const QString& Text) override {
        const QStringList w = Text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bit_ = w.value(0).toInt();
        on_ = w.value(1).toInt() != 0;
    }
    int Execute(TStepContext&) override {
        IoDriver->SetBit(bit_, ToIoBool(on_));
        return NextIndex();
    }

private:
    int bit_ = 0;
    bool on_ = false;
};

// The steps are registered once per process, though three benchmarks call this. The simulated
// inputs and outputs are set up again on each call.
void Init() {
    static bool done = false;
    if (!done) {
        InitLogicSteps();
        RegisterStep(std::make_unique<TBenchInp>(true));
        RegisterStep(std::make_unique<TBenchInp>(false));
        RegisterStep(std::make_unique<TBenchOut>());
        done = true;
    }
    InitSimulatedIo();
    InstallSimulatedDriver();
}

void StartAll(TAllSteps& list) {
    for (int i = 0; i < list.Count(); ++i)
        if (auto* p = dynamic_cast<TStepProgram*>(list.Step(i))) p->Reset();
}

bool BitIs(int bit, bool on) { return IoBoolValue(IoDriver->GetBit(bit)) == on; }

// From the input set to the output the blocked program sets in answer.
void BM_InputToOutput(benchmark::State& state) {
    Init();
    // Bit 1 is the input and bit 2 the answer: the program waits for bit 1 on, sets bit 2, waits
    // for bit 1 off, clears bit 2 and starts over.
    TAllSteps list;
    list.ReadProgramText({"Program: Echo start Top, 10", "Label: Top", "BenchInpOn: 1", "BenchOut: 2 1",
                          "BenchInpOff: 1", "BenchOut: 2 0", "Goto: Top"});
    StartAll(list);
    std::vector<double> micros;
    // Opened to read its waiter count, which tells when the program has reached its wait; setting
    // the bit earlier would time the program's way there as well.
    platform::EventPtr bitChanged = platform::Event::Open(SimBitChangedEventName);
    for (auto _ : state) {
        // The program sits in its input wait.
        while (bitChanged->WaiterCount() < 1) std::this_thread::yield();
        const auto t0 = Clock::now();
        IoDriver->SetBit(1, IoTrue);
        // Spins without a yield, since giving up the processor here would add scheduling delay to
        // the figure; the untimed wait for the falling edge yields.
        while (!BitIs(2, true)) {}
        const auto t1 = Clock::now();
        IoDriver->SetBit(1, IoFalse);
        while (!BitIs(2, false)) std::this_thread::yield();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        // With 5000 sorted samples the median is index 2500 and the 99th percentile index 4950.
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}
BENCHMARK(BM_InputToOutput)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The Lua text in LuaSeconds spells the same number out; change both together or the comparison no
// longer holds.
constexpr int kLoops = 1000000;

// Answers 0 when built without Lua or when the script fails; if the sum stays 0, BM_StepsPerSecond
// leaves out its Lua counters.
double LuaSeconds() {
#ifdef VILO_HAVE_LUA
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The same three steps per round: add, compare, jump back.
    const char* code = "local i = 0\n::top:: i = i + 1\nif i < 1000000 then goto top end\nreturn i";
    const auto t0 = Clock::now();
    const int rc = luaL_dostring(L, code);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    lua_close(L);
    return rc == 0 ? s : 0;
#else
    return 0;
#endif
}

// A calculation loop of one program: a parameter counted up to a million.
void BM_StepsPerSecond(benchmark::State& state) {
    Init();
    double steps = 0, seconds = 0, lua = 0;
    for (auto _ : state) {
        TAllSteps list;
        list.ReadProgramText({"Program: Loop start Pause, 0", "Label: Top", "Calc: p i? + 1",
                              "ParamCond: p i? < " + QString::number(kLoops), "IfTrueGoto: Top",
                              "Pause:", "Double: i?=0"});
        StartAll(list);
        // Step 0 is the program itself. It is left to park first, so that the time begins with
        // Start and not with the program's start-up.
        auto* loop = dynamic_cast<TStepProgram*>(list.Step(0));
        while (!loop->ParkedNow()) std::this_thread::yield();
        const auto t0 = Clock::now();
        loop->Start();
        // Both conditions below are needed: the count reaches a million before the last comparison
        // and the way to the pause are done.
        TStepBasic* i = list.Step(list.IndexOfId("i?"));
        while (i->GetValue() < kLoops || !loop->ParkedNow()) std::this_thread::yield();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        seconds += s;
        steps += 4.0 * kLoops;  // the label, the calculation, the condition, the jump
        lua += LuaSeconds();
        state.SetIterationTime(s);
    }
    state.counters["steps_per_s"] = steps / seconds;
    if (lua > 0) {
        // Lua runs three operations per round where the program runs four steps.
        state.counters["lua_rounds_per_s"] = kLoops * state.iterations() / lua;
        // Both sums cover the same number of rounds, so 2 would mean that the program takes twice
        // as long as Lua.
        state.counters["program_time_per_lua_time"] = seconds / lua;
    }
}
BENCHMARK(BM_StepsPerSecond)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// This clock adds up the processor time of the threads in the process, so the blocked programs
// count and not just the calling thread.
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// 100 programs blocked on inputs that never change, for 5 seconds.
void BM_IdleCpu(benchmark::State& state) {
    Init();
    for (auto _ : state) {
        TAllSteps list;
        // Bits 10 to 59 are used, two programs to a bit, as p and p + 50 share one.
        QStringList text;
        for (int p = 0; p < 100; ++p)
            text << QString("Program: P%1, 10").arg(p) << QString("BenchInpOn: %1").arg(10 + p % 50) << "Repeat:";
        list.ReadProgramText(text);
        StartAll(list);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // all of them in their waits
        // Read after the half second of settling, so that starting the programs is not counted as
        // idle cost.
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double cpu = ProcessCpuSeconds() - cpu0;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        state.counters["cpu_ms_in_5s"] = cpu * 1000;
        const auto s0 = Clock::now();
        list.KillAll();
        state.counters["shutdown_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
    }
}
BENCHMARK(BM_IdleCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
