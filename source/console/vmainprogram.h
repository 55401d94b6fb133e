// The main program: the body that runs after the first phase of start-up.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace platform {
class SingleInstance;
}

// Where a row of the creation list stands in the start-up.
enum class TCreationStage {
    BeforeLogin,   // made before the operator logs in
    AfterLogin,    // made after the login, before the progress bar starts
    WithProgress,  // made while the progress bar counts
};

// One row of the creation list of the standing forms.
struct TCreationRow {
    int Row;
    QString Global;
    TCreationStage Stage;
    QString ProgressText;  // shown just before the row is made; empty: no step
    std::function<void()> Create;
};

// The rows that exist, in creation order.
const std::vector<TCreationRow>& CreationList();

// Makes the rows of one stage in list order. With showProgress given, a row
// with a progress text is preceded by showProgress(text).
void CreateRows(const std::vector<TCreationRow>& rows, TCreationStage stage,
                const std::function<void(const QString&)>& showProgress = {});

// Frees the standing forms newest first (the reverse of the creation list),
// then what the first phase made, newest first.
void ShutDown();

// Runs the main program and answers the exit code. The application object
// exists; instance holds the single-instance lock. Closing the main form or a
// signal to end (SIGTERM, SIGINT, SIGHUP) ends the loop; ShutDown follows
// either way, and the exit code is 0.
int RunMainProgram(platform::SingleInstance& instance);
