#include "vcomp/bus/vBusReport.h"

#include "platform/kernel/report.h"

#include <QByteArray>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

bool IsErrorChannel(const char* Channel) { return std::strcmp(Channel, "ce") == 0 || std::strcmp(Channel, "me") == 0; }

TBusReportSink DefaultSink() {
    return {IsErrorChannel,
            [](const char* Channel, const QString& Text) { platform::ReportError(Channel, Text.toStdString()); }};
}

std::mutex g_lock;
// Shared so that a report in flight keeps the sink it started with.
std::shared_ptr<const TBusReportSink> g_sink = std::make_shared<const TBusReportSink>(DefaultSink());

std::shared_ptr<const TBusReportSink> CurrentSink() {
    std::lock_guard g(g_lock);
    return g_sink;
}

}  // namespace

TBusReportSink SetBusReportSink(TBusReportSink Sink) {
    if (!Sink.Active && !Sink.Report) Sink = DefaultSink();
    if (!Sink.Active) Sink.Active = [](const char*) { return true; };
    if (!Sink.Report) Sink.Report = [](const char*, const QString&) {};
    auto next = std::make_shared<const TBusReportSink>(std::move(Sink));
    std::lock_guard g(g_lock);
    TBusReportSink old = *g_sink;
    g_sink = std::move(next);
    return old;
}

bool BusChannelActive(const char* Channel) { return CurrentSink()->Active(Channel); }

void BusReport(const char* Channel, const QString& Text) {
    auto sink = CurrentSink();
    if (sink->Active(Channel)) sink->Report(Channel, Text);
}

QString HexBytes(const QByteArray& Bytes) {
    QString out;
    out.reserve(Bytes.size() * 3);
    static const char kDigits[] = "0123456789abcdef";
    for (char c : Bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += QLatin1Char(kDigits[b >> 4]);
        out += QLatin1Char(kDigits[b & 15]);
        out += QLatin1Char(' ');
    }
    return out;
}
