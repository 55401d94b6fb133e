// The line model against its 20 ms tick: one tick of the roller lines moving
// 500 sheets with their marks and encoders, and one paint of a whole line
// (8 motors, 500 sheets, 4 cutters) on a 1280 x 1024 surface. Goals: the tick
// well under 1 ms, the paint under 8 ms.
#include "io/v6cio.h"
#include "linemodel/model/Cutter.h"
#include "linemodel/model/Motors.h"
#include "linemodel/model/Sheets.h"
#include "linemodel/model/SimuPaint.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSheets = 500;

struct Line {
    TScale surface;
    std::vector<std::unique_ptr<TsLine>> lines;
    std::vector<std::unique_ptr<TsEncoder>> encoders;
    std::vector<std::unique_ptr<TSheet>> sheets;
    std::vector<std::unique_ptr<TCutter>> cutters;
    TSheetStack stack;

    Line() {
        surface.SetWidth(1280);
        surface.SetHeight(1024);
        surface.Origo()->SetXY(1100, 500);
        surface.Fac()->SetXY(0.02, 0.02);
        for (int i = 0; i < 8; ++i) {
            auto line = std::make_unique<TsLine>();
            line->SetSurface(&surface);
            line->Box()->SetBox(QPointF(-50000 + i * 6000, -400 - 2000 * (i % 2)), QPointF(5800, 300));
            line->SetRollCount(20);
            line->SetRpm(2000);
            line->SetRatio(0.001);
            line->SetSpeed(5);  // 10 mm per tick
            lines.push_back(std::move(line));
            auto enc = std::make_unique<TsEncoder>();
            enc->SetCounterNr(0);
            enc->SetSurface(&surface);
            enc->SetX(-50000 + i * 6000 + 2900);
            encoders.push_back(std::move(enc));
        }
        for (int i = 0; i < kSheets; ++i) {
            auto sheet = std::make_unique<TSheet>();
            sheet->SetSurface(&surface);
            sheet->Box()->SetBox(QPointF(-50000 + i * 96, -100 - 40 * (i % 20)), QPointF(90, 100));
            sheet->SetColor(0x40A0E0 + i);
            for (int m = 0; m < 8; ++m) sheet->AddCutMark(QStringLiteral("4711"), m, 10, 10 * m + 5);
            sheet->SetEncoder(encoders[size_t(i % 8)].get());
            sheets.push_back(std::move(sheet));
        }
        for (int i = 0; i < 4; ++i) {
            auto cutter = std::make_unique<TCutter>();
            cutter->SetSurface(&surface);
            cutter->Box()->SetBox(QPointF(-12000 * i, -200), QPointF(400, 1400));
            cutter->Box()->Origo()->SetXY(200, 700);
            cutter->SetBladeLine(TBladeLine(i % 3));
            cutters.push_back(std::move(cutter));
        }
        stack.SetSurface(&surface);
        for (int i = 0; i < 200; ++i) stack.Add(0x2080FF, 1000 + (i % 7) * 100, 1200);
    }
};

// Every line moving its own sheets: the work of one 20 ms period of the
// simulator, the encoders and the marks moving with the sheets.
void BM_MotorTick_500Sheets(benchmark::State& state) {
    Line line;
    for (auto _ : state) {
        for (size_t i = 0; i < line.sheets.size(); ++i) {
            line.lines[i % 8]->SetSheet(line.sheets[i].get());
            line.lines[i % 8]->Tick();
        }
        // Back and forth so that the picture stays where it is.
        for (auto& l : line.lines) l->SetSpeed(-l->Speed());
    }
    state.SetItemsProcessed(state.iterations() * kSheets);
}

void BM_Paint_Line_1280x1024(benchmark::State& state) {
    Line line;
    QImage image(1280, 1024, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        PaintSurface(p, line.surface);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(BM_MotorTick_500Sheets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint_Line_1280x1024)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InitSimulatedIo();
    InstallSimulatedDriver();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
