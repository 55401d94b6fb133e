// Where the program file is, known before the application object exists.
#pragma once

#include <QString>

namespace platform {

// The absolute path of the running program file, links resolved.
QString ProgramFilePath();
// The directory of the program file.
QString ProgramDirectory();

}  // namespace platform
