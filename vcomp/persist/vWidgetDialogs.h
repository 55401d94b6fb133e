// The message boxes of the headless libraries' questions and reports. The
// settings store and the dataset helpers ask and show through hooks; a widget
// program installs these once its application object exists.
#pragma once

// The settings store's "Yes to All" question after a failed write, the
// dataset helpers' error report and the log files' write failure, as warning
// message boxes on the user-interface thread.
void InstallWidgetDialogs();
