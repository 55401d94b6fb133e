// The first phase of start-up, before any window exists, and its release
// after the last form.
//
// Each object the first phase makes registers how it is released; release
// runs in the reverse order of making, so the logs, made first, close last.
#pragma once

#include <QString>

#include <functional>

// Runs the first phase: remembers the start directory, opens the log there
// (errors caught at a boundary go to stderr and the log from then on), makes
// the modules' objects in order, and changes to the program directory.
void RunFirstPhase();

// Registers the release of an object the first phase has made.
void AddFirstPhaseRelease(const QString& name, std::function<void()> release);
// Releases what the first phase made, newest first; each release runs once.
void ReleaseFirstPhase();
