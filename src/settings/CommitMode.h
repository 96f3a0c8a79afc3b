#pragma once

// Whether a session commits each statement when it succeeds (automatic, the default) or keeps
// its changes until the user commits or rolls them back (manual). Kept in the program's
// settings; each log-on takes it.

bool manualCommit();
void setManualCommit(bool manual);
