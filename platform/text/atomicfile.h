// Replacing a file so that a reader, a crash or a power loss sees either the
// old file whole or the new one whole, never a mix.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Writes data to a temporary file in the target's directory, flushes it to the
// disk, renames it over the target and flushes the directory. The target is
// resolved as ResolvePath does; a symbolic link is followed, so the file it
// points to is replaced and the link stays. An existing target keeps its
// permission bits; a write-protected target is not replaced (the error says
// so). On failure the answer is false, error (when given) holds a message that
// names the file, the old file is untouched and no temporary file is left.
bool WriteFileAtomic(const QString& fileName, const QByteArray& data, QString* error = nullptr);

// Test hook: called after the temporary file is complete and flushed, just
// before the rename, with both paths. Answering false stops the write there as
// an interruption would: the target keeps its old content, the temporary file
// stays where it is, and WriteFileAtomic answers false. An empty hook (the
// default) lets every write through. Process-wide; set it only in tests.
using AtomicWriteHook = std::function<bool(const QString& tempPath, const QString& targetPath)>;
void SetAtomicWriteHook(AtomicWriteHook hook);

}  // namespace platform
