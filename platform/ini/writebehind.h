// The background writer of ini documents. Internal to platform/ini.
//
// One thread for the process, started at the first task it is given. A
// document scheduled here is written kIniWriteBehindDelayMs after its first
// unsaved change (later changes before that go with it); a failed flush keeps
// the document here until a flush succeeds, so the flush at exit writes it
// again. The thread calls nothing but the documents' flush: no question, no
// callback, no lock of a caller, so joining it can never wait on anything but
// a write in progress.
#pragma once

#include <QString>

#include <memory>

namespace platform::detail {

class IniDocument;

void ScheduleWriteBehind(std::shared_ptr<IniDocument> doc);
// The temporary files that killed saves of this file left go, from the
// background thread, so that whoever first reads the file does not wait for
// it.
void RemoveStaleInBackground(const QString& path);
// A flush of the document failed: it stays unsaved until one succeeds.
void WriteBehindKeepUnsaved(std::shared_ptr<IniDocument> doc);
// A flush of the document succeeded.
void WriteBehindSaved(const std::shared_ptr<IniDocument>& doc);

}  // namespace platform::detail
