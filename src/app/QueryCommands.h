#pragma once

// The Query menu's commands on a query window: running its batch, cancelling it, and where its
// results go. Nothing when there is no window.

#include "settings/OutputChoice.h"

class frmQuery;

namespace QueryCommands {

// Runs the window's selection or text; a failure the batch does not handle itself is reported.
void execute(frmQuery *query);
void cancel(frmQuery *query);
// Shows the filter above the window's grid.
void filter(frmQuery *query);
// False when there was no window to switch.
bool chooseOutput(frmQuery *query, OutputKind choice);

} // namespace QueryCommands
