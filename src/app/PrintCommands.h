#pragma once

// File > Print... and Print Preview...: the focused pane of a query window (the editor, or the
// results as text), through the print dialog or the preview that the prompt shows. A printer
// that fails is reported in a message; a cancelled dialog ends the command without a word.

class frmQuery;
namespace bm {
class Prompt;
}

namespace PrintCommands {

void printFocusedPane(frmQuery *query, bool preview, bm::Prompt &prompt);

} // namespace PrintCommands
