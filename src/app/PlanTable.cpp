// Making sure the plan table exists after each log-on.

#include "MDIMain.h"
#include "common/frmTrace.h"
#include "db/Connection.h"
#include "db/core/Session.h"
#include "query/PlanAndStats.h"
#include "sql/AppError.h"

QString MDIMain::Create_Plan_Table(bm::db::Connection &connection) {
    const QString statement = planTableStatement();
    Write_Trace(statement);
    // A database another program holds locked must not hold up the log-on for long: this
    // step gives up after the short wait of any other caller.
    const bool withoutLimit = bm::db::waitsForLocksWithoutLimit();
    bm::db::setWaitForLocksWithoutLimit(false);
    QString problem;
    try {
        connection.execute(statement.toStdString());
    } catch (...) {
        // The database refusing the statement means the table is there already.
        const bm::AppError error = bm::currentError();
        if (error.number() != bm::kErrStatementRejected)
            problem = QString::fromStdString(error.description());
    }
    bm::db::setWaitForLocksWithoutLimit(withoutLimit);
    return problem;
}
