// Replacing a file so that a reader, a crash or a power loss sees either the
// old file whole or the new one whole, never a mix.
//
// | step     | what happens                                  | when it fails                      |
// |----------|-----------------------------------------------|------------------------------------|
// | open     | a temporary file ".<name>.<pid>-<random>.tmp" | false; the old file untouched      |
// |          | beside the target, made exclusively (a name   |                                    |
// |          | taken by a leftover is never reused)          |                                    |
// | write    | all of the data into it                       | false; old file untouched, the     |
// |          |                                               | temporary file removed             |
// | fsync    | the temporary file reaches the disk           | the same                           |
// | rename   | over the target, in one step                  | the same                           |
// | dir sync | the directory entry reaches the disk          | false: the new file is in place,   |
// |          |                                               | whole, but may not survive a power |
// |          |                                               | loss; the caller keeps its data    |
// |          |                                               | and writes it again later          |
//
// A directory that cannot be opened, or whose file system has no directory
// sync, is no failure: nothing more can be done for it.
//
// Temporary files whose writer is gone (killed, or a power cut) are removed
// at the next replace of the same file: those whose process id names no
// running process, and those that carry this process's id but that this
// process is not writing (a process of the same id before a restart). A file
// that another running process is writing is never touched.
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
// so). On failure the answer is false and error (when given) holds a message
// that names the file; before the rename the old file is untouched and no
// temporary file is left.
bool WriteFileAtomic(const QString& fileName, const QByteArray& data, QString* error = nullptr);

// Removes the temporary files of interrupted replaces of this file (see
// above). WriteFileAtomic does it on its own; readers call it when they first
// open a file, so that a leftover goes at the next start too.
void RemoveStaleTemporaries(const QString& fileName);

// The steps of a replace, in order.
enum class AtomicStep { Open, Write, Fsync, Rename, SyncDir };

// Test hook: asked before each step of every replace with the step, the
// target's path and the temporary file's (at Open: the name about to be made,
// asked again for each name tried). Answering 0 lets the step run; an errno
// value makes the step fail with that error as the system would report it. A
// failed Write comes after half of the data is in the temporary file, as a
// disk that fills up mid-write leaves it (ENOSPC there is a full disk). An
// empty hook (the default) lets everything through. Process-wide; set it only
// in tests.
using AtomicFaultHook = std::function<int(AtomicStep step, const QString& targetPath, const QString& tempPath)>;
void SetAtomicFaultHook(AtomicFaultHook hook);

// Test hook: called after the temporary file is complete and flushed, just
// before the rename, with both paths. Answering false stops the write there as
// an interruption would: the target keeps its old content, the temporary file
// stays where it is (the next replace of the file removes it), and
// WriteFileAtomic answers false. An empty hook (the default) lets every write
// through. Process-wide; set it only in tests.
using AtomicWriteHook = std::function<bool(const QString& tempPath, const QString& targetPath)>;
void SetAtomicWriteHook(AtomicWriteHook hook);

}  // namespace platform
