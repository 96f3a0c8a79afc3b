#pragma once

// Runs a query window's batch on the connection's background worker and reports each step by a
// signal, which reaches the window on its own thread. The request is built on the window's
// thread; nothing here touches a widget.

#include "db/core/Session.h"

#include "settings/OutputChoice.h"
#include "sql/SqlTokenizer.h"
#include <QElapsedTimer>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct BatchStatement {
    QString text;
    bool select = false;
    // Its tokens as the splitter read them; none: the engine reads the text itself.
    std::vector<bm::sql::Token> tokens;
    // A SQL*Plus command of the script (REM, SET …): reported, not run.
    bool sqlPlusCommand = false;
};

// The statements of a text as a run sends them: cut by the batch splitter, queries marked.
QList<BatchStatement> batchStatements(const QString &text);

// The bind variables of the batch's statements, each once, as first written.
QStringList batchBindNames(const QList<BatchStatement> &statements);

// SQL*Plus's substitution variables (&name) of the batch still without a value, each once in
// the order they come: those statements use while SET DEFINE is on (the start), less those a
// DEFINE name = text line of the batch gives.
QStringList batchSubstitutionNames(const QList<BatchStatement> &statements);
// Writes the values given, and those of the batch's DEFINE lines, where the statements use
// them; a statement changed is read again by the engine.
void applySubstitutions(QList<BatchStatement> &statements, const bm::db::BindValues &values);

// The file of a batch's nth result: "name.csv" gives "name-1.csv", "name-2.csv", ….
QString numberedFileName(const QString &fileName, int number);

class QTimer;
class QueryHistory;
class ResultWriter;

struct BatchRequest {
    QList<BatchStatement> statements;
    std::int32_t maxRecords = 0; // 0 or less: no limit
    bool showResults = true;
    bool showPlan = false;
    OutputKind output = OutputKind::Grid;
    // The values of the batch's bind variables.
    bm::db::BindValues binds;
    // The batch ends at the first statement that fails.
    bool stopOnError = false;
    // The server's output (DBMS_OUTPUT) is switched on and read after each statement; off,
    // it is switched off for the batch.
    bool serverOutput = false;
    // The most memory a grid or text result may take before its fetch stops; 0: no limit.
    std::size_t memoryLimit = 0;
    // Where each statement is recorded, with the data source and user it ran as; none: not.
    QueryHistory *history = nullptr;
    QString dataSource, user;
};

// A plan as the worker read it.
struct PlanResult {
    bool available = false;
    std::shared_ptr<const bm::db::Recordset> rows;
    // The plan table's own rows for the statement, in ID order: the plan as a tree.
    std::shared_ptr<const bm::db::Recordset> steps;
    QString cost, cardinality;
    QString sumsError; // why cost and cardinality could not be read, if they could not
};

class BatchExecutor : public QObject {
    Q_OBJECT
public:
    explicit BatchExecutor(QObject *parent = nullptr);
    // Stops a batch that is queued or running and waits for it to end.
    ~BatchExecutor() override;

    // Queues the batch; false when a batch of this executor is still queued or running.
    bool start(BatchRequest request);
    // Stops the batch: the running statement is interrupted, the rest does not run.
    void cancel();
    // Stops the batch and waits until it has ended, reporting nothing more (its window goes).
    void stopAndWait();
    bool active() const { return active_; }
    // Queued behind another window's batch.
    bool waiting() const;

    // Asked on the window's thread when output goes to a file: the file to write, or empty.
    // A batch of several SELECTs asks once, for a name each result's file is numbered from
    // (results: how many there are).
    std::function<QString(int results)> askFileName;
    // Instead, one writer for the rows of every SELECT, one after another (the run without
    // windows); written on the worker, handed to its file after each result.
    ResultWriter *outputWriter = nullptr;
    // The file types offered for results written to a file.
    // Comma-separated values first, as they are what is written; the name gets .csv unless
    // the user gives another.
    static inline const QString kResultsFilter =
        "Comma Separated Values (*.csv)|*.csv|Text File (*.txt)|*.txt|All Files (*.*)|*.*";

    // The rows a fetch takes at once, the first time and after (small first, so the first rows
    // show at once).
    static constexpr std::size_t kFirstBatch = 100;
    static constexpr std::size_t kBatch = 2000;

    // Said when a cancel was not answered in time and the connection was given up.
    static constexpr const char *kCancelUnanswered =
        "The database did not answer the cancel within 5 seconds (the network may be down), "
        "so the connection was closed. Log on again.";

signals:
    void batchStarted();
    void statementStarted(bool select);
    // Rows fetched so far by the running statement; whether it waits for another program's lock.
    void progress(qint64 rows, bool waitingForLock);
    // Grid output: the rows, shown from their first batch while the fetch goes on.
    void gridStarted(std::shared_ptr<const bm::db::Recordset> rows, const QString &statement);
    // Every row the statement gives (or the limit allows) has been fetched.
    void retrieved(qint64 nanoseconds, qint64 rows);
    void noFields();
    // keepEarlier: the text follows the batch's earlier results instead of replacing them.
    void textReady(const QString &text, qint64 records, qint64 nanoseconds, bool keepEarlier);
    // The text could not be made; the text pane keeps what it had.
    void textFailed(const QString &reason);
    void fileDone(qint64 records, qint64 nanoseconds);
    void fileFailed(const QString &name, const QString &reason);
    void planDone(const PlanResult &plan);
    void message(const QString &text);
    // Lines the server's output gave after a statement.
    void serverOutput(const QStringList &lines);
    void selectFinished();
    // A statement without rows ended; feedback says what it did as Oracle says it ("1 row
    // inserted.", "Table created."), empty when there is nothing to say.
    void generalFinished(const QString &feedback);
    void statementFailed(const QString &description, const QString &statement);
    void batchFinished(bool cancelled);

private:
    void run(const BatchRequest &request);
    QTimer *graceTimer_ = nullptr;
    // Switches the session's server output as the batch asks; the server output is read while
    // it is on.
    void switchServerOutput(bool on);
    void reportServerOutput();
    bool serverOutputOn_ = false;
    // The engine having no server output has been said (once for the executor's window).
    bool serverOutputNoted_ = false;
    // The memory the batch's earlier grid results hold (the window keeps them all).
    std::size_t keptBytes_ = 0;
    // The batch's SELECTs, and which of them runs (from 1).
    int selects_ = 0, selectOrdinal_ = 0;
    // A batch of several SELECTs writing files: the name they are numbered from, once asked
    // (empty: the user chose none).
    std::optional<QString> batchFileName_;
    void Run_SELECT_Query(const BatchRequest &request, const BatchStatement &statement);
    void Run_General_Query(const BatchRequest &request, const BatchStatement &statement);
    // Fetches into the recordset until the end, the row limit or the memory limit; reports
    // progress. False when the memory limit stopped it.
    bool fetchRows(bm::db::Cursor &cursor, bm::db::Recordset &rows, const BatchRequest &request,
                   bool guardMemory);
    // False when the user chose no file (said in the messages pane).
    bool streamToFile(bm::db::Cursor &cursor, const BatchRequest &request);
    // Asks the window for the file to write and waits for the answer (or a cancel).
    QString askForFile();
    PlanResult fetchPlan(const QString &statement);
    // What the database said of the statement that succeeded all the same, as messages.
    void reportWarnings();
    // A failure of the running statement: "Query cancelled." when the user stopped it.
    void failed(const QString &statement);
    void reportProgress(qint64 rows, bool force);
    // Raises the cancelled statement's error once the user has cancelled.
    void throwIfCancelled() const;
    // How many rows the next fetch takes: wanted, or fewer near the row limit; 0 at the limit.
    static std::size_t nextBatch(const BatchRequest &request, std::size_t fetched,
                                 std::size_t wanted);

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> active_{false};
    QElapsedTimer progressClock_;
    qint64 lastProgress_ = 0;
    bool cancelReported_ = false;
    bool quiet_ = false; // stopping for good: nothing more is reported
    // The running statement's outcome, for the history.
    qint64 statementRows_ = -1;
    bool statementFailed_ = false;
    QString statementError_;
};
