// File names as the installation stores them.
//
// Stored names use '\' (they come from Windows installations); they are read
// with '/'. A relative name resolves against the program directory. When the
// exact name does not exist, a name that differs only in case is taken, one
// path component at a time, so "Buttons\Top.JPG" finds "buttons/top.jpg".
//
// The program directory and the start directory are process-wide. The main
// program sets both first thing at start-up (SetProgramPath with the
// executable, SetStartDir with the directory that was current when the process
// started); until then they default to the directory of /proc/self/exe and the
// current directory at load time.
#pragma once

#include <QString>

namespace platform {

// The executable's full path; also sets the program directory.
void SetProgramPath(const QString& executablePath);
QString ProgramPath();
// The executable's file name with no directory ("vilo3700").
QString ProgramFileName();

void SetProgramDir(const QString& dir);
// Absolute, without a trailing '/'.
QString ProgramDir();

void SetStartDir(const QString& dir);
// Absolute, without a trailing '/'.
QString StartDir();

// '\' becomes '/'.
QString FromStoredName(const QString& name);

// The stored name made absolute (against baseDir, which defaults to the program
// directory), cleaned of "." and "..", with the case-insensitive fallback
// applied. An empty name gives an empty text.
QString ResolvePath(const QString& name);
QString ResolvePath(const QString& name, const QString& baseDir);

// For an absolute, clean path: the path itself when it exists; otherwise each
// component that does not exist as written is replaced by an entry of its
// directory that equals it ignoring case (the first in sorted order when
// several do). Components from the first one that has no such entry on are
// kept as written, so a new file in a directory spelled in another case lands
// in the existing directory.
QString MatchCase(const QString& absolutePath);

// An existing file that may not be written: the process lacks write access,
// or no write bit is set at all (the read-only attribute of the installations,
// which holds for every user, root included). A missing file is not protected.
bool IsWriteProtected(const QString& path);

// The path with symbolic links resolved as far as it exists: the key by which
// two names of one file are recognised as the same file.
QString CanonicalPath(const QString& absolutePath);

}  // namespace platform
