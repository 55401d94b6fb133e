// Text helpers: delimiters, splitting into fields, cutting fields off the
// front of a text, wildcard matching. Positions are 1-based, 0 meaning none.
#pragma once

#include <QString>
#include <QStringList>

// Number of characters of S that are in Delims.
int CountDelimiters(const QString& Delims, const QString& S);
// 1-based position of the first / last character of S that is in Delims, 0 when none.
int FirstDelimiterPos(const QString& Delims, const QString& S);
int LastDelimiterPos(const QString& Delims, const QString& S);

// Cuts S into fields, one delimiter character per field: Delims[0] ends the
// first field, Delims[1] the second, and the last character of Delims every
// field after that (';' when Delims is empty). A delimiter that does not occur
// gives an empty field after the next field that is found. The list holds at
// least Length(Delims) + 1 entries. Stops after 501 delimiters and returns 501.
// Returns the number of entries. List is cleared first; when null nothing is
// stored but the count is still returned.
int SplitToList(const QString& S, const QString& Delims, QStringList* List);

inline constexpr int MaxSplitFields = 501;

// Splits at the first character of S that is in Delims: 2 with Head before it
// and Tail after it; 1 with Head = S and Tail empty when there is none. Head
// keeps at most 9999 characters, Tail at most 10000.
int Split2(const QString& S, const QString& Delims, QString& Head, QString& Tail);
// Both parts trimmed of blanks and control characters.
int Split2Trim(const QString& S, const QString& Delims, QString& Head, QString& Tail);
// A, B, C and D cut off the front in turn (CutAtFirst); the result is
// CountDelimiters(Delims, S) + 1.
int Split4(const QString& S, const QString& Delims, QString& A, QString& B, QString& C, QString& D);
int Split4Trim(const QString& S, const QString& Delims, QString& A, QString& B, QString& C, QString& D);

// The file name with its extension (from the last '.' after the last '\', '/'
// or ':') replaced by Ext, or Ext appended when it has none. Ext holds its '.'.
QString ChangeExtension(const QString& FileName, const QString& Ext);

// Every occurrence of Old replaced by New, left to right; the search goes on
// after each inserted text, so a New that holds Old cannot make it run for
// ever. An empty Old changes nothing.
QString ReplaceAll(const QString& S, const QString& Old, const QString& New);

// False for an empty text, when the first character is in NotAnywhere or
// NotFirst, or when any later character is in NotAnywhere.
bool IsIdentifier(const QString& S, const QString& NotAnywhere, const QString& NotFirst);

// S without every character that occurs in Chars.
QString RemoveChars(const QString& S, const QString& Chars);

// The text before the first Ch, removed from S together with the Ch; without
// Ch the whole S, and S becomes empty.
QString CutAtChar(QString& S, QChar Ch);
// As CutAtChar at the first character that is in Delims; empty Delims take the whole S.
QString CutAtFirst(QString& S, const QString& Delims);
// The text before the last character of S that is in Delims; S keeps what
// followed that character. Without one the whole S, and S becomes empty.
QString CutAtLast(QString& S, const QString& Delims);

// Whole-text match: '*' any run (also empty), '?' any one character, other
// characters compared exactly (case counts).
bool WildcardMatch(const QString& Pattern, const QString& S);

// The process environment variable, empty when unset.
QString GetEnvVar(const QString& Name);

// The short time stamp "yymmdd hhnnss.cc" of now.
QString NowStamp();
