// Program-wide flag and file dates.
#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>

// True from start-up; cleared only when hardware answers. Read from several
// threads.
extern std::atomic<bool> SimulationMode;

// The file's last-write time (local). Date is cleared first; a missing file
// answers false and leaves it invalid (which compares before every valid date).
bool FileDate(const QString& FileName, QDateTime& Date);

// "yymmdd.hh" of the last-write time of the program's executable.
QString ProgramDateText();
