// The main window's commands under the names the program has always used: each hands the
// active query window to its command group.

#include "EditCommands.h"
#include "MDIMain.h"
#include "PrintCommands.h"
#include "QueryCommands.h"
#include "common/Prompt.h"
#include "query/frmQuery.h"

void MDIMain::Copy() {
    EditCommands::copy(activeQuery());
}

void MDIMain::Cut() {
    EditCommands::cut(activeQuery());
}

void MDIMain::Paste() {
    EditCommands::paste(activeQuery());
}

void MDIMain::SelectAll() {
    EditCommands::selectAll(activeQuery());
}

void MDIMain::Undo() {
    EditCommands::undo(activeQuery());
}

void MDIMain::Clear_Window() {
    EditCommands::clearWindow(activeQuery());
}

void MDIMain::Find() {
    EditCommands::find(activeQuery(), false);
}

void MDIMain::FindNext() {
    EditCommands::findAgain(activeQuery(), false);
}

void MDIMain::FindPrevious() {
    EditCommands::findAgain(activeQuery(), true);
}

void MDIMain::Replace() {
    EditCommands::find(activeQuery(), true);
}

void MDIMain::GoToLine() {
    EditCommands::goToLine(activeQuery(), bm::Prompt::current());
}

void MDIMain::ToggleComment() {
    EditCommands::toggleComment(activeQuery());
}

void MDIMain::mnuFilePrint_Click() {
    PrintCommands::printFocusedPane(activeQuery(), false, bm::Prompt::current());
}

void MDIMain::mnuFilePrintPreview_Click() {
    PrintCommands::printFocusedPane(activeQuery(), true, bm::Prompt::current());
}

void MDIMain::mnuQueryExecute_Click() {
    QueryCommands::execute(activeQuery());
}

void MDIMain::ExportResults() {
    if (frmQuery *query = activeQuery())
        query->exportResults();
}

void MDIMain::FilterResults() {
    QueryCommands::filter(activeQuery());
}

void MDIMain::mnuQueryCancel_Click() {
    QueryCommands::cancel(activeQuery());
}

void MDIMain::setOutputChoice(OutputKind choice) {
    // Nothing to switch: the ticks stay as they were.
    if (!QueryCommands::chooseOutput(activeQuery(), choice))
        setResultTicks(OutputKind::None);
}
