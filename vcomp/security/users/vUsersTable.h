// The users table "xml/users.xml".
//
// | field       | type        | meaning                                        |
// |-------------|-------------|------------------------------------------------|
// | "Nr"        | float       | number of the user; the table is ordered by it |
// | "Name"      | text, 30    | full name                                      |
// | "Nick name" | text, 10    | shown as the current user, written in records  |
// | "Passwd"    | float       | check number of the personal number            |
// |             |             |  (PersonalIdValue); empty: logs in without one |
// | "SecLevel"  | integer     | the user's security level                      |
//
// Until the file exists the table holds its default row: user 1, "Operator",
// "Oper", no number, level 0. No row is shipped with a stored number.
#pragma once

#include "platform/dataset/dataset.h"

#include <QString>

// The file, against the program directory.
QString UsersFileName();
// Fills Table from its file when the file exists, else with the fields and
// the default row; index "nr" on "Nr" is current. The table's file name is
// set either way, so its first store makes the file.
void OpenUsersTable(platform::DataSet& Table, const QString& FileName);
// True when the current row has a stored number.
bool HasPersonalId(const platform::DataSet& Table);
