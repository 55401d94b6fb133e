// Where the bus modules report: the port ("ce" errors, "cd" debug), the
// Modbus master ("me", "md") and the drives ("yd").
//
// A report is made only while its channel is active (has Show or Log on), so
// callers test BusChannelActive before they build a byte dump. By default the
// reports go to the program's log channels, registered at first use with
// Show and Log off ("ce", "me", "md", "yd" count as errors); tests put a sink
// of their own in place. Safe from any thread.
#pragma once

#include <QString>

#include <functional>

struct TBusReportSink {
    std::function<bool(const char* Channel)> Active;
    std::function<void(const char* Channel, const QString& Text)> Report;
};

// Installs a sink and answers the one it replaces; an empty sink (both parts
// unset) restores the default.
TBusReportSink SetBusReportSink(TBusReportSink Sink);
bool BusChannelActive(const char* Channel);
void BusReport(const char* Channel, const QString& Text);

// Opens the error window at the channel's lines ("me" for a drive's
// communication).
void ShowBusErrorWindow(const char* Channel);

// Each byte as two lower-case hexadecimal digits and a blank.
QString HexBytes(const QByteArray& Bytes);
