// Errors caught at the exception boundary go to the error window's channel
// "ne" once the channels exist.
#pragma once

// Installs the boundary's reporter: "context: text" on channel "ne". While
// "ne" writes nowhere (its registration default) the report goes on to the
// reporter that was installed before (stderr by default), so a caught error
// is never silently lost.
void InstallErrorChannelReporter();
