// Throughput of posted messages from four threads to one form, delivered on
// the user-interface thread, against Qt's own posted events as the baseline.
#include "platform/ui/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int Threads = 4;
constexpr int PerThread = 5000;

const QEvent::Type PlainEventType = QEvent::Type(QEvent::registerEventType());

// A plain int is enough: the events are delivered on the same thread that reads the count in
// PostAndDrain.
class Counter : public QObject {
public:
    int received = 0;

protected:
    void customEvent(QEvent* e) override {
        if (e->type() == PlainEventType) ++received;
    }
};

// Items per second of the baseline, measured by the baseline benchmark.
double g_baselineRate = 0;

// received is a reference because the handler raises it while processEvents runs in here; a copy
// would never reach the target.
template <class Post>
double PostAndDrain(benchmark::State& state, Post post, const int& received) {
    auto started = std::chrono::steady_clock::now();
    long items = 0;
    for (auto _ : state) {
        // The count runs on from pass to pass, so the target moves with it: 20000 in the first
        // pass, 40000 in the second.
        int target = received + Threads * PerThread;
        std::vector<std::thread> senders;
        for (int t = 0; t < Threads; ++t)
            senders.emplace_back([&post, t] {
                for (int i = 0; i < PerThread; ++i) post(t, i);
            });
        // The senders are joined before the draining starts, so the time is that of posting the
        // whole load and then delivering it, one after the other.
        for (auto& s : senders) s.join();
        while (received < target) QCoreApplication::processEvents();
        items += Threads * PerThread;
    }
    state.SetItemsProcessed(items);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return seconds > 0 ? items / seconds : 0;
}

void BM_QtPostEvent_FourThreads(benchmark::State& state) {
    Counter c;
    g_baselineRate = PostAndDrain(
        state, [&c](int, int) { QCoreApplication::postEvent(&c, new QEvent(PlainEventType)); }, c.received);
}

void BM_PostMessage_FourThreads(benchmark::State& state) {
    QObject receiver;
    platform::WindowHandle h = platform::AllocateHandle(&receiver);
    int received = 0;
    platform::SetMessageHandler(h, platform::WM_USER + 1, [&received](const platform::TMessage&) { ++received; });
    double rate = PostAndDrain(
        state, [h](int t, int i) { platform::PostMessage(h, platform::WM_USER + 1, t, i); }, received);
    // Left out when the baseline has not run, as with a filter on the command line.
    if (g_baselineRate > 0) state.counters["ratio_to_qt_postEvent"] = rate / g_baselineRate;
    platform::ReleaseHandle(h);
}

}  // namespace

// Registered first so that g_baselineRate is set when the second one runs. Real time is used
// because the posting happens on other threads, which the main thread's processor time leaves out.
BENCHMARK(BM_QtPostEvent_FourThreads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostMessage_FourThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
