#pragma once

// File > Print... and Print Preview...: the focused pane of a query window (the editor, or the
// results as text), through the print dialog or the preview that the prompt shows. A printer
// that fails is reported in a message; a cancelled dialog ends the command without a word.

class QPrinter;
class QString;
class frmQuery;
namespace bm {
class Prompt;
}

namespace PrintCommands {

void printFocusedPane(frmQuery *query, bool preview, bm::Prompt &prompt);
// Names the print job and proposes where a PDF goes, from the query file's name (or, untitled,
// the window's caption "Query - Untitled3").
void proposeDocument(QPrinter &printer, const QString &fileName, const QString &caption);

} // namespace PrintCommands
