/*
 * Passes bus reports to a replaceable pair of functions, one telling whether a channel is active
 * and one taking the text. The current pair is held by a shared pointer under a mutex; a report
 * copies that pointer and calls the functions after the lock is released, so a sink may itself
 * report or install another sink. The default pair looks the channel up by its id among the
 * registered log channels. ShowBusErrorWindow goes straight to those channels, whatever sink is
 * installed.
 */
#include "vcomp/bus/vBusReport.h"

#include "vcomp/errors/vCommError.h"
#include "vcomp/errors/vErrors.h"

#include <QByteArray>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The bus's channels, registered once (all start with Show and Log off).
struct TBusChannels {
    TCommError *ce = nullptr, *cd = nullptr, *me = nullptr, *md = nullptr, *yd = nullptr;
    TBusChannels() {
        RegisterErrorKind(ce, QStringLiteral("ce"), QStringLiteral("Communication error"), true, false, false);
        RegisterErrorKind(cd, QStringLiteral("cd"), QStringLiteral("Communication debug"), false, false, false);
        RegisterErrorKind(me, QStringLiteral("me"), QStringLiteral("Modbus error"), true, false, false);
        RegisterErrorKind(md, QStringLiteral("md"), QStringLiteral("Modbus debug"), true, false, false);
        RegisterErrorKind(yd, QStringLiteral("yd"), QStringLiteral("Yaskawa debug"), true, false, false);
    }
    // Compares the text, not the pointer, so an id may come from any buffer. An unknown id gives
    // null, which the callers take as inactive.
    TCommError* Of(const char* Id) const {
        if (std::strcmp(Id, "ce") == 0) return ce;
        if (std::strcmp(Id, "cd") == 0) return cd;
        if (std::strcmp(Id, "me") == 0) return me;
        if (std::strcmp(Id, "md") == 0) return md;
        if (std::strcmp(Id, "yd") == 0) return yd;
        return nullptr;
    }
};

const TBusChannels& Channels() {
    // A local static is built at the first call and by one thread only, so threads that report at
    // the same time cannot register the channels twice.
    static const TBusChannels k;
    return k;
}

TBusReportSink DefaultSink() {
    return {[](const char* Channel) {
                TCommError* c = Channels().Of(Channel);
                return c && c->Active();
            },
            [](const char* Channel, const QString& Text) {
                if (TCommError* c = Channels().Of(Channel)) c->Report(Text);
            }};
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
    // Must come before the two fills below, which would make an empty sink look complete. With
    // only Report set, all channels count as active; with only Active set, the texts are dropped.
    if (!Sink.Active && !Sink.Report) Sink = DefaultSink();
    if (!Sink.Active) Sink.Active = [](const char*) { return true; };
    if (!Sink.Report) Sink.Report = [](const char*, const QString&) {};
    auto next = std::make_shared<const TBusReportSink>(std::move(Sink));
    std::lock_guard g(g_lock);
    // Copied, not moved: the old sink is const and a report in another thread may still be using
    // it.
    TBusReportSink old = *g_sink;
    g_sink = std::move(next);
    return old;
}

bool BusChannelActive(const char* Channel) { return CurrentSink()->Active(Channel); }

void BusReport(const char* Channel, const QString& Text) {
    // Test and report use the same sink, even if another thread installs a new one in between.
    auto sink = CurrentSink();
    if (sink->Active(Channel)) sink->Report(Channel, Text);
}

void ShowBusErrorWindow(const char* Channel) {
    if (TCommError* c = Channels().Of(Channel)) c->ShowErrorWindow();
}

QString HexBytes(const QByteArray& Bytes) {
    QString out;
    // Three characters for each byte: the bytes 0a ff give "0a ff " with a blank at the end.
    out.reserve(Bytes.size() * 3);
    static const char kDigits[] = "0123456789abcdef";
    for (char c : Bytes) {
        // Where char is signed, a byte such as ff would be -1 and give a negative index into the
        // digits.
        const auto b = static_cast<unsigned char>(c);
        out += QLatin1Char(kDigits[b >> 4]);
        out += QLatin1Char(kDigits[b & 15]);
        out += QLatin1Char(' ');
    }
    return out;
}
