#pragma once

// The edit routines of the Edit menu and the toolbar: each acts on the focused control of the
// query window given (the editor, a text pane, the record limit or a grid), and on the
// clipboard. Nothing when the window is null or the focus is elsewhere.

class frmQuery;
namespace bm {
class Prompt;
}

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
// Opens the window's find bar, with its replace row when asked.
void find(frmQuery *query, bool withReplace);
// The next (previous) match of what the find bar holds; the bar opens when it has nothing.
void findAgain(frmQuery *query, bool backward);
// Asks for a line number (the prompt shows the dialog) and puts the editor's cursor there.
void goToLine(frmQuery *query, bm::Prompt &prompt);
// Comments the editor's selected lines out, or in again.
void toggleComment(frmQuery *query);

} // namespace EditCommands
