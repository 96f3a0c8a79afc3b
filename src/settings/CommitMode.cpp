/*
 * Reads and writes the commit mode as one boolean setting; with nothing stored, it reads as
 * automatic.
 */
#include "CommitMode.h"

#include "ProgramSettings.h"

namespace {

const char *const kKey = "Session/ManualCommit";

} // namespace

bool manualCommit() {
    return programSettings()->value(kKey, false).toBool();
}

void setManualCommit(bool manual) {
    programSettings()->setValue(kKey, manual);
}
