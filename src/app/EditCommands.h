#pragma once

// The edit routines of the Edit menu and the toolbar: each acts on the focused control of the
// query window given (the editor, a text pane, the record limit or a grid), and on the
// clipboard. Nothing when the window is null or the focus is elsewhere.

class frmQuery;

namespace EditCommands {

void copy(frmQuery *query);
// A grid's cells cannot be removed: Cut copies them.
void cut(frmQuery *query);
void paste(frmQuery *query);
void selectAll(frmQuery *query);
// Only when the control has something to undo.
void undo(frmQuery *query);
// Empties the window's editor, as Ctrl+F12 does.
void clearWindow(frmQuery *query);

} // namespace EditCommands
