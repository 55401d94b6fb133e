// The dialogs of the steps, for the editor and the parameter grid.
//
// | step                        | Edit                          | EditNew        |
// |-----------------------------|-------------------------------|----------------|
// | "Double", "Wait"            | the number pad                | the number pad |
// | "Label", comments           | the name or the text (level)  | as Edit        |
// | "Program"                   | name, start label, interval   | as Edit        |
// | jumps, "Call" and the words | "Where to go": target, program| the number pad |
// | calculations                | their formula                 | the number pad |
// | kinds built later           | nothing (answers false)       |                |
// EditComment of every step: "Give the comment and Id".
//
// The pad asks Keyword + " = " + Explanation with the step's decimals,
// -100000 to 100000; OK gives the value to the step (SetValue, which marks the
// parameters changed). The dialogs open where the window system puts them
// (the placement under the mouse belongs to the editor, not built yet).
#pragma once

class TStepBasic;

// Installs the dialogs as the step editor of the process (on the
// user-interface thread, once the application exists).
void InstallStepDialogs();
// The number pad for a value step; false when cancelled or not a value step.
bool EditStepValue(TStepBasic& Step);
