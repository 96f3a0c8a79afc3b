#include "QueryCommands.h"

#include "common/ErrorReport.h"
#include "query/frmQuery.h"

void QueryCommands::execute(frmQuery *query) {
    if (!query)
        return;
    // A failure the batch does not handle itself ends the batch; the user is told of it
    // rather than the program ending.
    runReporting("..MDIMain.mnuQueryExecute_Click", [&] { query->Run_Queries(); });
}

void QueryCommands::filter(frmQuery *query) {
    if (query)
        query->showFilterBar(true);
}

void QueryCommands::cancel(frmQuery *query) {
    if (query)
        query->Cancel_Query();
}

bool QueryCommands::chooseOutput(frmQuery *query, OutputKind choice) {
    if (!query)
        return false;
    query->setOutputChoice(choice);
    return true;
}
