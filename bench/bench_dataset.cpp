// Order-line tables of 10,000 and 100,000 rows: loading, filtering and
// saving, each beside the time QXmlStreamReader alone takes to read the same
// file. Counters: ms per operation, parse_ms for the bare reading, and
// x_parse = ms / parse_ms.
//
// BM_SaveDataSet: SaveDataSet of a 50,000-row table with one changed row
// beside SaveToFile of the same table in the same run. Counters: ms and
// savetofile_ms per save, x_savetofile = ms / savetofile_ms (goal: at most 1.2).
#include "platform/dataset/dataset.h"
#include "tests/dataset/orderlines.h"
#include "vcomp/data/vDataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// Created on first use and removed with all its files when the program ends. Every benchmark here
// shares it, so each output needs a name of its own.
QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

QString FileFor(int rows) { return Dir().filePath(QStringLiteral("orderln%1.xml").arg(rows)); }

// Ten lines per order.
const QString& MakeFile(int rows) {
    // Each size is built once per run. References into a std::map survive later insertions, so a
    // caller may keep the returned name while files of other sizes are added.
    static std::map<int, QString> made;
    auto it = made.find(rows);
    if (it != made.end()) return it->second;
    DataSet t;
    dstest::DefineOrderLines(t);
    t.CreateDataSet();
    for (int i = 0; i < rows; ++i) {
        t.Append();
        // The seconds cycle through 0 to 59 with a leading zero: row 65 gets "20240105 101005.00".
        t.FieldByName("DTime").SetAsString(QStringLiteral("20240105 1010%1.00").arg(i % 60, 2, 10, QLatin1Char('0')));
        t.FieldByName("OrderNr").SetAsString(QStringLiteral("%1").arg(i / 10 + 1, 6, 10, QLatin1Char('0')));
        t.FieldByName("Nr").SetAsInteger(i % 10 + 1);
        t.FieldByName("Len").SetAsFloat(500 + (i * 37) % 5000 + 0.5);
        t.FieldByName("Qty").SetAsFloat(1 + i % 20);
        t.FieldByName("Done").SetAsFloat(i % 7);
        t.FieldByName("UserNic").SetAsString(QStringLiteral("op%1").arg(i % 5));
        t.Post();
    }
    t.MergeChangeLog();
    QString name = FileFor(rows);
    t.SaveToFile(name);
    return made.emplace(rows, name).first->second;
}

QByteArray ReadAll(const QString& name) {
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The bare reading of the file: every token and every attribute value.
double ParseMs(int rows) {
    // Measured once per row count and then reused, so loading, filtering and saving at one size
    // are all divided by the same parse time.
    static std::map<int, double> done;
    auto it = done.find(rows);
    if (it != done.end()) return it->second;
    const QString& name = MakeFile(rows);
    // The fastest of five readings counts, which leaves out passes slowed by other load. The start
    // value is larger than any real time, so the first pass replaces it. Reading the file from
    // disk is part of each pass.
    double best = 1e300;
    for (int k = 0; k < 5; ++k) {
        auto t0 = Clock::now();
        QByteArray data = ReadAll(name);
        QXmlStreamReader r(data);
        qsizetype chars = 0;
        while (!r.atEnd()) {
            if (r.readNext() == QXmlStreamReader::StartElement)
                for (const auto& a : r.attributes()) chars += a.value().size();
        }
        // Without a use of the sum the compiler could drop the work that produced it.
        benchmark::DoNotOptimize(chars);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    done[rows] = best;
    return best;
}

// Called after the timing loop, because ParseMs may still have to do its five readings. The
// operation's time is a mean while the parse time is a minimum: 10 passes totalling 500 ms against
// a 20 ms parse give ms = 50 and x_parse = 2.5.
void Report(benchmark::State& state, double totalMs, int rows) {
    double ms = totalMs / double(state.iterations());
    double parse = ParseMs(rows);
    state.counters["ms"] = ms;
    state.counters["parse_ms"] = parse;
    state.counters["x_parse"] = ms / parse;
    state.counters["rows"] = rows;
}

void BM_Load(benchmark::State& state) {
    int rows = int(state.range(0));
    const QString& name = MakeFile(rows);
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // A new table for each pass, so its definition and first allocation count as loading. Its
        // destructor runs after the total is taken and so shows only in the library's own time.
        DataSet t;
        dstest::DefineOrderLines(t);
        t.LoadFromFile(name);
        benchmark::DoNotOptimize(t.RecordCount());
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    Report(state, total, rows);
}

void BM_Filter(benchmark::State& state) {
    int rows = int(state.range(0));
    DataSet t;
    dstest::DefineOrderLines(t);
    t.LoadFromFile(MakeFile(rows));
    t.SetIndexName("main");
    double total = 0;
    int k = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        t.SetFiltered(false);
        // The operator changes from op0 to op4 and round again, so consecutive passes never ask
        // for the same expression. Row 7 has Qty 8, Done 0 and op2, so it passes when k % 5 is 2;
        // the rows of order 000042 pass every time.
        t.SetFilter(QStringLiteral("(Qty > Done and UserNic = 'op%1') or OrderNr = '000042'").arg(k++ % 5));
        t.SetFiltered(true);
        int n = 0;
        // The walk is inside the timed span, so the cost of the filter is counted whether rows are
        // tested when it is switched on or while stepping.
        for (t.First(); !t.Eof(); t.Next()) ++n;
        benchmark::DoNotOptimize(n);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    Report(state, total, rows);
}

void BM_Save(benchmark::State& state) {
    int rows = int(state.range(0));
    DataSet t;
    dstest::DefineOrderLines(t);
    t.LoadFromFile(MakeFile(rows));
    // A separate name keeps the file cached by MakeFile as it was for the benchmarks that load it
    // later.
    QString out = Dir().filePath(QStringLiteral("saved%1.xml").arg(rows));
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        t.SaveToFile(out);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    Report(state, total, rows);
}

void BM_SaveDataSet(benchmark::State& state) {
    int rows = int(state.range(0));
    DataSet t;
    dstest::DefineOrderLines(t);
    t.LoadFromFile(MakeFile(rows));
    // SaveDataSet is handed only the table, so its target has to be set on the table beforehand.
    // The two saves get different files, and neither is the shared input.
    t.SetFileName(Dir().filePath(QStringLiteral("savedataset%1.xml").arg(rows)));
    const QString plain = Dir().filePath(QStringLiteral("savetofile%1.xml").arg(rows));
    Field& qty = t.FieldByName("Qty");
    double helper = 0, engine = 0;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // 7919 has no common factor with 50,000, so the edits jump about the table and reach every
        // row before one repeats: record 1, then 7920, then 15839. Adding 1 keeps the number
        // within 1 to rows.
        t.SetRecNo(1 + (k * 7919) % rows);
        t.Edit();
        // The increment supplies the new quantity and also decides, by its parity, which save goes
        // first below: the first pass has k = 1 and starts with SaveToFile.
        qty.SetAsFloat(++k);
        t.Post();
        state.ResumeTiming();
        // Each save goes first every other time, so that neither always
        // finds the caches warm from the other.
        auto timed = [](const std::function<void()>& save) {
            auto t0 = Clock::now();
            save();
            return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        };
        auto plainSave = [&] { engine += timed([&] { t.SaveToFile(plain); }); };
        auto helperSave = [&] { helper += timed([&] { SaveDataSet(&t); }); };
        if (k % 2) {
            plainSave();
            helperSave();
        } else {
            helperSave();
            plainSave();
        }
    }
    double n = double(state.iterations());
    state.counters["ms"] = helper / n;
    state.counters["savetofile_ms"] = engine / n;
    // A ratio of the two totals; the number of passes cancels out.
    state.counters["x_savetofile"] = helper / engine;
    state.counters["rows"] = rows;
}

}  // namespace

// Wall-clock time governs the number of passes, so waiting for the disk counts as well as
// processor time.
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Filter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDataSet)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
