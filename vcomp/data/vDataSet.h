// Routines over the client-dataset tables of the production data: saving,
// sorting by clicked columns, filtering and searching, maxima and sums,
// quoting values for filter expressions, comma- or tab-separated archive
// files, deleting filtered records and adding a column to a stored table.
//
// Every data file is written by SaveDataSet (or InsertColumn) through a
// temporary file renamed over the old one, so a failed write leaves the old
// file whole. Engine errors are platform::DataSetError exceptions and reach
// the caller, except in SortDataSet, which shows them.
//
// A file name is absolute when it begins with '/'; any other name is taken
// against the program directory (platform::ProgramDir()).
#pragma once

#include "platform/dataset/dataset.h"

#include <QList>
#include <QString>

#include <functional>

// --- Saving

// Nothing for a null table or one without changes. Without a file name the
// change log is merged. With one, a relative name is first made absolute
// against the program directory in the table itself, the rows as they are
// once merged are written in one pass, and then the log is merged. When the
// write fails the exception reaches the caller and the table keeps its
// unmerged changes, so a later save still writes them.
void SaveDataSet(platform::DataSet* DataSet);
// Follows the clone-source chain to the table that owns the data; when that
// has changes, SaveDataSet of it and true; else false (also for null).
bool SaveRootDataSet(platform::DataSet* DataSet);

// --- Sorting

// Makes the current index follow Fields (";" or "," separated; " desc" or a
// "-" makes them descending), after the Leading fields. The index is named
// "sx" + Fields with blanks, ",", ";" and "-" as "_". Sorting again by the
// same fields (without Leading) reverses the order. An engine error is shown
// (ShowDataSetError) and the table keeps its previous index.
void SortDataSet(platform::DataSet& DataSet, const QString& Fields, const QString& Leading = QString());

// How SortDataSet shows an engine error: on stderr unless replaced; the
// program installs the warning message box of InstallWidgetDialogs.
extern std::function<void(const QString& Message)> ShowDataSetError;

// --- Filters and searching (each leaves the table with the filter it set)

// Opens the table when closed; Filter becomes the filter, filtering on when
// it is not empty (off otherwise); the cursor on the first matching record;
// true when there is one.
bool FilterFindFirst(platform::DataSet& DataSet, const QString& Filter);
// Cond: a field name, "=" and a value, the value plain or between single
// quotes with '' for a quote inside (as QuoteStr writes it). Opens the table
// when closed; the first record (of the current view) whose field text equals
// the value exactly. An empty field name answers true on the first record.
bool LocateFieldValue(platform::DataSet& DataSet, const QString& Cond);

// --- Maxima and sums over the records that Filter selects

// The largest of Start and the field texts read as integers (a text that is
// not an integer counts as -2147483647).
int MaxIntField(platform::DataSet& DataSet, const QString& Filter, const QString& Field, int Start);
// The largest field text when texts are compared right-aligned (padded on the
// left with blanks to Width, at most 53 blanks); Result is that text, Start
// when no record beats it.
void MaxRightAligned(platform::DataSet& DataSet, const QString& Filter, const QString& Field, QString& Result,
                     int Width, const QString& Start);
// Sum of A * B, each read with StrToRealLocal (0 when it is not a number).
double SumProduct(platform::DataSet& DataSet, const QString& Filter, const QString& FieldA, const QString& FieldB);
// DataSet becomes a reset clone cursor of Source, Filter (trimmed, when not
// empty) applied; the record count.
int CloneCount(platform::DataSet& DataSet, platform::DataSet& Source, const QString& Filter);

// --- Quoting values for filter expressions

// S between single quotes, every single quote inside doubled.
QString QuoteStr(const QString& S);
QString QuoteField(const platform::Field& Field);
// Prefix followed by QuoteStr(Value): FilterTerm("OrderNr=", Nr).
QString FilterTerm(const QString& Prefix, const QString& Value);

// One condition "field = value" of a filter built from separate parts.
// Prefix: the record's text must begin with Value (Value must not be empty).
// Number: Value is a plain number ([-]digits with at most one '.') and is
// compared as the table compares numbers, so 12 also selects the text "012".
struct TFilterPair {
    QString Field;
    QString Value;
    bool Prefix = false;
    bool Number = false;
};
using TFilterPairs = QList<TFilterPair>;

// The pairs joined by " and ", every text value quoted and every number
// checked, so no value can change what the condition selects. An exact value
// that ends in '*' (which '=' would take as a prefix) is matched as
// F >= 'v*' and F <= 'v*'. A field name that is not a plain name (letters,
// digits, '_') is bracketed. Throws platform::DataSetError for no pairs, an
// empty field name, a name holding ']', an empty prefix (which would select
// every record) or a Number that is not a plain number.
QString FilterCondition(const TFilterPairs& Pairs);
// Reads a condition of the one shape FilterCondition writes from outside
// text:  F = 'v' [and G = 12 ...]  (keywords without regard to case; a quoted
// value ending in '*' is a prefix, an unquoted one a Number). False with a
// message for anything else:
// "or", "not", parentheses, other operators, a field without a value.
bool ParseFilterPairs(const QString& Condition, TFilterPairs& Pairs, QString* Error = nullptr);

// --- Comma- and tab-separated text

// S between double quotes, each double quote inside doubled, when it holds a
// ',', a '"', a tab or a line break; else S.
QString CsvQuote(const QString& S);
// S unchanged unless it holds a double quote; then, when Sep is not ",", S
// without any double quote; when Sep is ",", S read as one comma-text list
// and written back as one (items holding blanks, control characters, commas
// or quotes quoted, others not). Items are split at ',' only, so the row
// keeps its number of columns.
QString CsvUnquote(const QString& S, const QString& Sep);

// Appends records to the program directory's "xml/" + FileName + ".txt",
// creating it with a header line when missing. KeyField not in the table adds
// a first column (value CsvQuote(KeyValue), followed by "," whatever Sep is);
// in the table, an empty key field is written as KeyValue. ExtraValue given:
// ExtraField not in the table adds a last column (CsvQuote(ExtraValue)); in
// the table, an empty field is written as ExtraValue. From the current record
// (the last when past the end): that one, or with All every record to the
// end. True when at least one record was written. The table's records are
// not changed; the lines reach the file in one write.
bool ExportToCsv(platform::DataSet& DataSet, const QString& FileName, const QString& KeyField, const QString& Sep,
                 bool All, const QString& ExtraValue, const QString& ExtraField, const QString& KeyValue);
// Filter on when not empty, from the first record, every matching record.
bool ExportFilteredToCsv(platform::DataSet& DataSet, const QString& FileName, const QString& Filter, const QString& Sep,
                         const QString& ExtraValue, const QString& ExtraField, const QString& KeyValue,
                         const QString& KeyField);

// --- Deleting

// Sets the filter (on), deletes every matching record, the number deleted.
// An empty or blank filter would delete every record and throws
// platform::DataSetError instead.
int DeleteFiltered(platform::DataSet& DataSet, const QString& Filter);
int DeleteFiltered(platform::DataSet& DataSet, const TFilterPairs& Pairs);
// DeleteFiltered, then SaveDataSet when any record was deleted; true.
bool DeleteFilteredAndSave(platform::DataSet& DataSet, const QString& Filter);
bool DeleteFilteredAndSave(platform::DataSet& DataSet, const TFilterPairs& Pairs);
// Deletes through a temporary clone cursor of Source (Source's own filter
// and position stay), then SaveRootDataSet; true when any was deleted.
bool DeleteFilteredInClone(platform::DataSet& Source, const QString& Filter);
bool DeleteFilteredInClone(platform::DataSet& Source, const TFilterPairs& Pairs);

// --- Table layout

// Adds the field Name before the definition at position Index (0 .. count-1)
// of a stored table: nothing when a definition of that name exists. The
// table, with every record whatever its filter, is rewritten with the new
// column (empty in every record) and reloaded. Throws for an Index outside
// the definitions.
void InsertColumn(platform::DataSet& DataSet, const QString& Name, int Index, int Size, platform::FieldType FieldType);

// A table whose refresh reloads it from its file.
class TViloDataSet : public platform::DataSet {
    Q_OBJECT

public:
    explicit TViloDataSet(QObject* parent = nullptr) : platform::DataSet(parent) {}
    // Reloads the file (unsaved changes are dropped, as a reread of the file
    // means); nothing for a table without a file name.
    void Refresh();
};
