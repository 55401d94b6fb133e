// Register reads per second of our Modbus master and of libmodbus's master,
// each against the same libmodbus RTU slave on the far end of one
// pseudo-terminal pair, in one run. ratio_to_libmodbus is our rate over
// libmodbus's (goal: at least 1).
#include "vcomp/bus/vBusReport.h"
#include "vcomp/bus/vModbus.h"

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// libmodbus's slave 5 serving holding registers on the master side of a
// pseudo-terminal; the masters open its slave side by name.
class Line {
public:
    Line() {
        char name[256] = {};
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&master_, &slaveKeep_, name, &raw, nullptr) != 0) return;
        path_ = QString::fromLocal8Bit(name);
        ctx_ = modbus_new_rtu(name, 9600, 'N', 8, 1);
        modbus_set_slave(ctx_, 5);
        modbus_set_socket(ctx_, master_);
        modbus_set_indication_timeout(ctx_, 0, 50000);
        map_ = modbus_mapping_new(0, 0, 16, 0);
        map_->tab_registers[0] = 1234;
        thread_ = std::thread([this] {
            uint8_t q[MODBUS_RTU_MAX_ADU_LENGTH];
            while (!stop_) {
                const int rc = modbus_receive(ctx_, q);
                if (rc > 0) modbus_reply(ctx_, q, rc, map_);
            }
        });
    }
    ~Line() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (ctx_) {
            modbus_set_socket(ctx_, -1);
            modbus_free(ctx_);
        }
        if (map_) modbus_mapping_free(map_);
        if (master_ >= 0) ::close(master_);
        if (slaveKeep_ >= 0) ::close(slaveKeep_);
    }
    QString path() const { return path_; }

private:
    int master_ = -1, slaveKeep_ = -1;
    QString path_;
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Line& TheLine() {
    static Line line;
    return line;
}

// Both masters in turns of 50 exchanges, so that a change in the machine's
// load falls on both alike.
void BM_OursAgainstLibmodbus(benchmark::State& state) {
    SetBusReportSink({[](const char*) { return false; }, [](const char*, const QString&) {}});
    auto com = std::make_unique<TCom485>(QStringLiteral("Bench485"));
    com->SetDevicePathOf([](int) { return TheLine().path(); });
    TModbus bus(std::move(com), nullptr, {});
    modbus_t* ctx = modbus_new_rtu(TheLine().path().toLocal8Bit().constData(), 9600, 'N', 8, 1);
    modbus_set_slave(ctx, 5);
    constexpr int kTurn = 50;
    double oursSeconds = 0, theirsSeconds = 0;
    int64_t exchanges = 0, failures = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        // Each master opens the line for its turn: the port is exclusive.
        auto t0 = Clock::now();
        if (!bus.Open()) {
            state.SkipWithError("our port cannot open the line");
            break;
        }
        QString err;
        int v = 0;
        for (int i = 0; i < kTurn; ++i)
            if (!bus.ReadReg(5, 0, err, v) || v != 1234) ++failures;
        bus.Com().Close();
        auto t1 = Clock::now();
        if (modbus_connect(ctx) != 0) {
            state.SkipWithError("libmodbus cannot open the line");
            break;
        }
        uint16_t w = 0;
        for (int i = 0; i < kTurn; ++i)
            if (modbus_read_registers(ctx, 0, 1, &w) != 1 || w != 1234) ++failures;
        modbus_close(ctx);
        auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        theirsSeconds += std::chrono::duration<double>(t2 - t1).count();
        exchanges += kTurn;
    }
    modbus_free(ctx);
    if (oursSeconds > 0 && theirsSeconds > 0) {
        state.counters["ours_per_s"] = double(exchanges) / oursSeconds;
        state.counters["libmodbus_per_s"] = double(exchanges) / theirsSeconds;
        state.counters["ratio_to_libmodbus"] = theirsSeconds / oursSeconds;
    }
    state.counters["failures"] = double(failures);
}

}  // namespace

BENCHMARK(BM_OursAgainstLibmodbus)->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
