// The dialogs of the steps, for the editor and the parameter grid.
//
// | step                        | Edit                  | EditNew          |
// |-----------------------------|-----------------------|------------------|
// | "Double", "Wait"            | the number pad        | the number pad   |
// | other value steps           | their own dialog (*)  | the number pad   |
// | the rest                    | their own dialog (*)  | as Edit          |
// (*) not built yet: the edit answers false, nothing changes.
//
// The pad asks Keyword + " = " + Explanation with the step's decimals,
// -100000 to 100000; OK gives the value to the step (SetValue, which marks the
// parameters changed).
#pragma once

class TStepBasic;

// Installs the dialogs as the step editor of the process (on the
// user-interface thread, once the application exists).
void InstallStepDialogs();
// The number pad for a value step; false when cancelled or not a value step.
bool EditStepValue(TStepBasic& Step);
