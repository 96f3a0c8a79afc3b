/*
 * Explains a statement and reads its plan back from PLAN_TABLE, then shows the plan and the
 * statistics of the last run. fetchPlan touches only the connection and returns a PlanResult.
 * showPlan then puts that result into the window and copies its sums into the shared RunFigures.
 * Show_Stats reads those figures along with the ones the run itself filled. The plan rows are kept
 * under kStatementId, and each fetch first deletes that id's earlier rows.
 */
#include "PlanAndStats.h"

#include "BatchExecutor.h"
#include "QueryRunner.h"
#include "common/ErrorReport.h"
#include "db/modDatabase.h"
#include "frmQuery.h"
#include "sql/AppError.h"

// A single CREATE TABLE statement for PLAN_TABLE, whose columns include the ID, PARENT_ID, COST
// and CARDINALITY fields that planQuery and fetchPlan read.
QString planTableStatement() {
    return "CREATE TABLE PLAN_TABLE ("
           " statement_id    varchar2(30),"
           " timestamp       date,"
           " remarks         varchar2(80),"
           " operation       varchar2(30),"
           " options         varchar2(30),"
           " object_node     varchar2(128),"
           " object_owner    varchar2(30),"
           " object_name     varchar2(30),"
           " object_instance numeric,"
           " object_type     varchar2(30),"
           " optimizer       varchar2(255),"
           " search_columns  number,"
           " id      numeric,"
           " parent_id   numeric,"
           " position    numeric,"
           " cost        numeric,"
           " cardinality numeric,"
           " bytes       numeric,"
           " other_tag       varchar2(255),"
           " partition_start varchar2(255),"
           " partition_stop  varchar2(255),"
           " partition_id    numeric,"
           " other       long,"
           " distribution    varchar2(30))";
}

QString PlanAndStats::planQuery() {
    // One text column, Plan, per step. LPAD indents two spaces per level below the root: level 1
    // gets none and level 3 gets four. Options, object, cost and cardinality are appended only
    // when they are not null. The optimizer is shown only on step id 0.
    return "SELECT "
           " LPAD (' ', 2 *(level -1))||"
           "Operation||"
           " Decode (other_tag,null,'','*')||"
           "Decode (options,null,'','('||options||')')||"
           " Decode (object_name,null,'',' of '''||object_name||'''')||"
           " Decode (object_type,null,'',' '||object_type||')')||"
           " Decode (id,0,decode(optimizer,null,'',' optimizer='||optimizer))||"
           " Decode (cost,null,'',' cost='||cost)||"
           " Decode(cardinality,null,'',' card ='||cardinality) Plan"
           " From PLAN_TABLE"
           " start with id=0 and statement_id = '" +
           kStatementId +
           "'"
           " connect by prior id=parent_id and statement_id = '" +
           kStatementId +
           "'"
           " order by id,position";
}

namespace {

// QString::toStdString gives UTF-8, the form the connection's calls take.
std::string text(const QString &sql) {
    return sql.toStdString();
}

} // namespace

PlanResult PlanAndStats::fetchPlan(bm::db::Connection &connection, const QString &statement) {
    // The statement id as a quoted SQL literal, used both in the WHERE clauses and in SET
    // Statement_Id.
    const QString id = "'" + kStatementId + "'";
    PlanResult result;
    // Under manual commit the plan's own rows are committed when nothing of the user's waits,
    // so that a query never leaves changes behind (a failed plan's rows are rolled back);
    // otherwise they join the user's.
    const bool nothingWaiting = !connection.hasUncommittedChanges();
    try {
        if (connection.state() != bm::db::Connection::kStateOpen)
            throw bm::AppError::closed({});
        // Without this delete, rows from an earlier explain under the same id would mix into both
        // queries and into the sums.
        connection.execute(text("DELETE FROM PLAN_TABLE WHERE Statement_Id = " + id + " "));
        connection.execute(text("Explain Plan set Statement_Id = " + id + " FOR  " + statement));
        result.rows = connection.query(text(planQuery()), 0);
        // The raw steps in ID order, so that each parent row comes before its children.
        result.steps = connection.query(
            text("SELECT * FROM PLAN_TABLE WHERE Statement_Id = " + id + " ORDER BY ID"), 0);
        // Commits only when there were no changes before and there are some now.
        if (nothingWaiting && connection.hasUncommittedChanges())
            connection.commit();
        result.available = true;
    } catch (...) {
        // Captured before the rollback, so a failing rollback cannot replace the plan's own error.
        bm::AppError error = bm::currentError();
        if (nothingWaiting && connection.hasUncommittedChanges()) {
            try {
                connection.rollback();
            } catch (...) {
                // The plan's failure is what the user is told; this one is added to it.
                error = bm::AppError(error.number(), error.source(),
                                     error.description() +
                                         "\n(Its plan rows could not be rolled "
                                         "back: " +
                                         bm::currentError().description() + ")",
                                     error.reason());
            }
        }
        // Only a general error that is not a cancellation is swallowed, and the result is returned
        // with available still false. Any other error, including a cancelled one, is rethrown with
        // the label added.
        if (error.number() != bm::kErrGeneral || error.reason() == bm::ErrorReason::Cancelled) {
            error.appendLabel("..GetPlan");
            throw error;
        }
        return result;
    }
    // The sums. When they cannot be read the figures keep their earlier values, and the
    // messages pane says why they are not this plan's.
    try {
        // A separate try block: if the sums fail, the plan stays available and only sumsError is
        // set.
        auto sums = connection.query(
            text("SELECT SUM(COST), Sum(Cardinality) FROM PLAN_TABLE WHERE  Statement_Id = " + id +
                 " "),
            0);
        const auto field = [&](int i) {
            // With no row (eof), both figures become null QStrings.
            const auto value = sums->eof() ? std::nullopt : sums->value(i);
            return value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString();
        };
        result.cost = field(0);
        result.cardinality = field(1);
    } catch (...) {
        result.sumsError = QString::fromStdString(bm::currentError().description());
    }
    return result;
}

void PlanAndStats::showPlan(const PlanResult &plan) {
    if (!plan.available) {
        window_.showPlanNotAvailable();
        return;
    }
    window_.showPlan(plan.rows, plan.steps);
    // A non-null sumsError leaves the figures holding the earlier run's cost and cardinality.
    if (!plan.sumsError.isNull()) {
        window_.Add_Message("The plan's cost and cardinality could not be read: " + plan.sumsError);
        return;
    }
    figures_.PlanCost = plan.cost;
    figures_.PlanCardinality = plan.cardinality;
}

void PlanAndStats::Show_Stats() {
    runReporting("..frmQuery.Show_Stats", [&] {
        // Each figure is read from the shared RunFigures as it stands now; cost and cardinality
        // are whatever showPlan last stored.
        window_.showStatistics({{"Total Records", figures_.RecordCount},
                                {"Cost", figures_.PlanCost},
                                {"Cardinality", figures_.PlanCardinality},
                                {"Retrieval Time", figures_.RetrievalTime},
                                {"Display Results Time", figures_.DisplayTime}});
        window_.setRecordCountStatus(figures_.RecordCount);
    });
}
