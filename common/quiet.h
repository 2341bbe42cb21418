#pragma once
// Quiet: nothing is shown to the user, no message box and no question; a question takes its
// preset answer. It is set for the whole process while a batch job runs (the quiet flag), and
// a caller can ask for it for one call (a `quiet` argument). Code that would show something
// asks IsQuiet(quiet), never the flag and the argument apart. A document's batch open
// (`batch`) is quiet too. (Not to be confused with libxml2's error handler that keeps XML
// parse errors off standard error.)
namespace tarn {

// Process-wide quiet flag: set while a batch job runs.
int GetQuietFlag();
void SetQuietFlag(int quiet);

// True when nothing may be shown: the caller asked for quiet or the quiet flag is set.
bool IsQuiet(bool quietCall = false);

}  // namespace tarn
