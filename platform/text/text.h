// Text at the file boundary: the program works in QString; files are bytes.
//
// Reading: a file is taken as UTF-8 when its bytes are valid UTF-8 (a leading
// byte-order mark is dropped), otherwise as Windows-1252. Lines end in CRLF or
// LF.
// Writing: Windows-1252 with CRLF, as the installations and the systems that
// exchange order files have them. A character that Windows-1252 cannot hold is
// written as '?' (the fallback of Windows' own conversion).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// The byte written for a character outside Windows-1252.
inline constexpr char kCp1252Fallback = '?';

bool IsValidUtf8(const QByteArray& bytes);

// Every byte maps to one character. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same
// value, as Windows does, so they survive a round trip.
QString DecodeCp1252(const QByteArray& bytes);
// When lossless is given it is set to false if any character fell back to '?'.
QByteArray EncodeCp1252(const QString& text, bool* lossless = nullptr);

// UTF-8 when valid (byte-order mark dropped), else Windows-1252.
QString DecodeText(const QByteArray& bytes);

// Splits at CRLF or LF. A final line end does not make an empty last line.
QStringList SplitTextLines(const QString& text);

// Reads a whole file's bytes (the name resolved as ResolvePath does). false
// with the system's reason ("Cannot read "<path>": <reason>") when the file is
// missing or cannot be read; err (when given) is then the errno value (ENOENT
// or ENOTDIR for a missing file).
bool ReadFileBytes(const QString& fileName, QByteArray* bytes, QString* error = nullptr, int* err = nullptr);
// The system's text for an errno value.
QString SystemErrorText(int err);

// Reads a whole text file (the name resolved as ResolvePath does). false with
// an error message when the file cannot be read.
bool ReadTextFile(const QString& fileName, QString* text, QString* error = nullptr);
bool ReadTextLines(const QString& fileName, QStringList* lines, QString* error = nullptr);

// Replaces the file as a whole (Windows-1252, CRLF), through WriteFileAtomic:
// after a failure the old file is still there, whole. Every LF of text (bare
// or in CRLF) becomes CRLF.
bool WriteTextFile(const QString& fileName, const QString& text, QString* error = nullptr);
// Each line is followed by CRLF.
bool WriteTextLines(const QString& fileName, const QStringList& lines, QString* error = nullptr);
// Appends lines (each followed by CRLF) to the end of the file, creating it
// when missing: logs and archives. One call appends in one write.
bool AppendTextLines(const QString& fileName, const QStringList& lines, QString* error = nullptr);

}  // namespace platform
