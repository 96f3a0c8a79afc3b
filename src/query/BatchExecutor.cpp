/*
 * Turns an editor's text into a batch of statements, resolves its bind and SQL*Plus substitution
 * variables, and runs the batch on the shared connection worker. start() queues a job whose work
 * runs run(), which walks the statements in order and hands each SELECT or other statement to its
 * own runner. The window's thread and the worker share the atomic flags active_ and cancelled_:
 * cancel() sets cancelled_ and the worker checks it between statements and fetch batches. Results
 * leave only by signals. A file name is asked for through a queued call to the window's thread,
 * while the worker waits on a future.
 */
#include "BatchExecutor.h"
#include "QueryBatch.h"
#include "QueryHistory.h"

#include "DelimitedText.h"
#include "PlanAndStats.h"
#include "ResultWriter.h"
#include "common/cString.h"
#include "db/ConnectionWorker.h"
#include "db/modDatabase.h"
#include "sql/AppError.h"
#include "sql/BindVariables.h"
#include "sql/Feedback.h"
#include "sql/Substitution.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <future>
#include <map>

namespace {

// Into the text of the text pane.
struct BuilderSink {
    // A reference: the sink must not outlive the cString it appends to.
    cString &builder;
    void append(std::string_view text) { builder.CatUtf8(text); }
};

QString describe(const bm::AppError &error) {
    return QString::fromStdString(error.description());
}

} // namespace

// Only queries the splitter types SELECT or GENERAL (case-insensitive), or as a SQL*Plus command,
// become statements, and any other type is dropped. Tokens are moved out of the splitter's query,
// and a SQL*Plus command keeps none.
QList<BatchStatement> batchStatements(const QString &text) {
    QList<BatchStatement> statements;
    for (const auto &query : Split_Queries(text)) {
        if (query->QueryType.compare("SELECT", Qt::CaseInsensitive) == 0)
            statements.append({query->QueryString, true, std::move(query->Tokens)});
        else if (query->QueryType.compare("GENERAL", Qt::CaseInsensitive) == 0)
            statements.append({query->QueryString, false, std::move(query->Tokens)});
        else if (query->QueryType == kSqlPlusCommand)
            statements.append({query->QueryString, false, {}, true});
    }
    return statements;
}

// Names count as the same when their bindKey is equal, and the first spelling met is the one
// listed. A statement that has no tokens is tokenized here, and SQL*Plus commands hold no binds.
QStringList batchBindNames(const QList<BatchStatement> &statements) {
    QStringList names;
    QStringList keys;
    for (const BatchStatement &statement : statements) {
        if (statement.sqlPlusCommand)
            continue;
        const auto tokens = statement.tokens.empty()
                                ? bm::sql::tokenize(statement.text.toStdString())
                                : statement.tokens;
        for (const std::string &name : bm::sql::bindNames(tokens)) {
            const QString key = QString::fromStdString(bm::sql::bindKey(name));
            if (!keys.contains(key)) {
                keys << key;
                names << QString::fromStdString(name);
            }
        }
    }
    return names;
}

namespace {

// Walks the batch as SQL*Plus reads it: each statement with substitution on or off at its place,
// and the values DEFINE lines gave so far.
template <typename Visit>
void walkSubstitutions(const QList<BatchStatement> &statements, Visit &&visit) {
    // Substitution starts on. A DEFINE still records its value while substitution is off. A later
    // DEFINE of the same name overwrites the earlier one, so each statement sees only the values
    // defined above it. The commands themselves are never visited.
    bool on = true;
    std::map<std::string, std::string> defined;
    for (int i = 0; i < statements.size(); ++i) {
        const BatchStatement &statement = statements[i];
        if (statement.sqlPlusCommand) {
            const std::string text = statement.text.toStdString();
            switch (bm::sql::defineSetting(text)) {
            case bm::sql::DefineSetting::Off:
                on = false;
                break;
            case bm::sql::DefineSetting::On:
                on = true;
                break;
            case bm::sql::DefineSetting::Unchanged:
                if (const auto value = bm::sql::definedValue(text))
                    defined[value->first] = value->second;
                break;
            }
            continue;
        }
        if (on)
            visit(i, defined);
    }
}

} // namespace

// A name counts as already given only when its upper-case form is a key of the DEFINE values seen
// so far. Names are also deduplicated upper-case, so "&x" and "&X" are asked once, under the first
// spelling.
QStringList batchSubstitutionNames(const QList<BatchStatement> &statements) {
    QStringList names, keys;
    walkSubstitutions(statements, [&](int i, const std::map<std::string, std::string> &defined) {
        for (const std::string &name :
             bm::sql::substitutionNames(statements[i].text.toStdString())) {
            const QString key = QString::fromStdString(name).toUpper();
            if (!defined.count(key.toStdString()) && !keys.contains(key)) {
                keys << key;
                names << QString::fromStdString(name);
            }
        }
    });
    return names;
}

// The given values are keyed upper-case. For each statement a fresh merge lets the DEFINE values
// above it win. Example: given X=1 and a DEFINE X = 2 between statements 1 and 3 makes statement 1
// use 1 and statement 3 use 2.
void applySubstitutions(QList<BatchStatement> &statements, const bm::db::BindValues &values) {
    std::map<std::string, std::string> given;
    for (const bm::db::BindValue &value : values)
        given[QString::fromStdString(value.name).toUpper().toStdString()] = value.value;
    walkSubstitutions(statements, [&](int i, const std::map<std::string, std::string> &defined) {
        std::map<std::string, std::string> all = given;
        for (const auto &[name, text] : defined)
            all[name] = text;
        BatchStatement &statement = statements[i];
        const std::string text = statement.text.toStdString();
        const std::string replaced = bm::sql::substitute(text, all);
        // Unchanged text keeps its tokens, so the engine does not have to read it again.
        if (replaced == text)
            return;
        statement.text = QString::fromStdString(replaced);
        // The old tokens describe the old text; empty tokens make the engine tokenize the new text
        // itself.
        statement.tokens.clear(); // read again by the engine
    });
}

BatchExecutor::BatchExecutor(QObject *parent) : QObject(parent) {}

BatchExecutor::~BatchExecutor() {
    stopAndWait();
}

// Queued and not yet started: the worker still holds the job in its queue behind another one.
bool BatchExecutor::waiting() const {
    return active_ && ConnectionWorker::instance().queued(this);
}

// active_ is set before the job is submitted, so a second start() returns false until this batch
// ends. The work runs run() on the worker. dropped and abandoned end the batch themselves, because
// in those cases run() never reaches its own end, where active_ is cleared.
bool BatchExecutor::start(BatchRequest request) {
    if (active_)
        return false;
    active_ = true;
    cancelled_ = false;
    cancelReported_ = false;
    ConnectionWorker::Job job;
    job.owner = this;
    job.work = [this, request = std::move(request)] { run(request); };
    job.stop = [this] { cancelled_ = true; };
    job.dropped = [this] {
        // Never started: it ends here, as a cancelled batch does; said only to a window that
        // is not going.
        active_ = false;
        // quiet_ is true only while stopAndWait() holds the stop call, when the window is going
        // away.
        if (quiet_)
            return;
        emit message("Query cancelled.");
        emit batchFinished(true);
    };
    job.abandoned = [this] {
        // The database never answered the cancel: the run ends here, and the connection with it.
        active_ = false;
        if (quiet_)
            return;
        emit message(kCancelUnanswered);
        emit batchFinished(true);
    };
    ConnectionWorker::instance().submit(std::move(job));
    return true;
}

// A queued batch is dropped at once. A running one is interrupted, and the grace timer abandons
// the job if it is still active and cancelled when the time runs out. The timer is made once, as a
// child of the executor, and is restarted by each cancel.
void BatchExecutor::cancel() {
    if (!active_)
        return;
    cancelled_ = true;
    ConnectionWorker &session = ConnectionWorker::instance();
    if (session.queued(this)) {
        session.stop(this); // dropped: its end is reported at once
        return;
    }
    // Running: the statement is interrupted; the worker reports the end. A call to the server
    // that has not answered by the grace time is given up, with the connection.
    session.interrupt(this);
    if (!graceTimer_) {
        graceTimer_ = new QTimer(this);
        graceTimer_->setSingleShot(true);
        connect(graceTimer_, &QTimer::timeout, this, [this] {
            if (active_ && cancelled_)
                ConnectionWorker::instance().abandonStuckJob(this);
        });
    }
    graceTimer_->start(ConnectionWorker::kCancelGrace);
}

// quiet_ covers only the stop call, so callbacks fired during it emit nothing. Later batches
// report normally again.
void BatchExecutor::stopAndWait() {
    if (!active_)
        return;
    cancelled_ = true;
    quiet_ = true;
    ConnectionWorker::instance().stop(this);
    quiet_ = false;
}

// Per-batch state is reset first. selects_ is counted before any statement runs (a bool adds 0 or
// 1), so text headers and numbered file names know from the first SELECT whether the batch has
// several. The history batch id is 0 when no history is kept.
void BatchExecutor::run(const BatchRequest &request) {
    keptBytes_ = 0;
    selects_ = selectOrdinal_ = 0;
    batchFileName_.reset();
    for (const BatchStatement &statement : request.statements)
        selects_ += statement.select;
    emit batchStarted();
    switchServerOutput(request.serverOutput);
    const qint64 batch = request.history ? request.history->newBatch() : 0;
    for (const BatchStatement &statement : request.statements) {
        // A cancel takes effect between statements as well as inside a fetch.
        if (cancelled_)
            break;
        if (statement.sqlPlusCommand) {
            // A script written for SQL*Plus: its own commands mean nothing to the database.
            emit message("SQL*Plus command skipped: " + statement.text);
            continue;
        }
        emit statementStarted(statement.select);
        // -1 until a runner sets a count, and a failed statement is recorded with -1 rows whatever
        // was fetched. The duration is in milliseconds: 2,500,000 ns gives 2.5.
        statementRows_ = -1;
        statementFailed_ = false;
        statementError_.clear();
        const QDateTime when = QDateTime::currentDateTime();
        QElapsedTimer clock;
        clock.start();
        if (statement.select) {
            ++selectOrdinal_;
            Run_SELECT_Query(request, statement);
        } else
            Run_General_Query(request, statement);
        reportWarnings();
        reportServerOutput();
        if (request.history)
            request.history->record(
                {0, batch, when, request.dataSource, request.user, statement.text.trimmed(),
                 statementFailed_ ? -1 : statementRows_, clock.nsecsElapsed() / 1e6,
                 !statementFailed_, statementError_});
        // The statement's warnings and server output are still reported before the batch stops on
        // an error.
        if (statementFailed_ && request.stopOnError)
            break;
    }
    // cancelReported_ keeps "Query cancelled." to one message when failed() has already said it.
    if (cancelled_ && !cancelReported_)
        emit message("Query cancelled.");
    // cancelled_ is read before active_ is cleared, because once active_ is false a new start()
    // may reset cancelled_ before the signal is emitted.
    const bool cancelled = cancelled_;
    active_ = false;
    emit batchFinished(cancelled);
}

void BatchExecutor::reportWarnings() {
    // Warnings are read only from an open connection. A failure to read them is a message, not a
    // failure of the statement.
    if (!cnDatabase || cnDatabase->state() != bm::db::Connection::kStateOpen)
        return;
    try {
        for (const std::string &warning : cnDatabase->takeWarnings())
            emit message("Warning: " + QString::fromStdString(warning));
    } catch (...) {
        emit message("The database's warnings could not be read: " + describe(bm::currentError()));
    }
}

void BatchExecutor::switchServerOutput(bool on) {
    // Cleared first, so that a closed connection or an exception leaves the reading of output off
    // for the batch.
    serverOutputOn_ = false;
    if (!cnDatabase || cnDatabase->state() != bm::db::Connection::kStateOpen)
        return;
    try {
        const bool available = cnDatabase->setServerOutput(on);
        serverOutputOn_ = on && available;
        // serverOutputNoted_ is never reset, so the note about a database without PL/SQL appears
        // once per executor, not once per batch.
        if (on && !available && !serverOutputNoted_) {
            serverOutputNoted_ = true;
            emit message("DBMS Output: this database runs no PL/SQL, so it has no output to "
                         "show. Log on to an Oracle database for it.");
        }
    } catch (...) {
        emit message("The DBMS output could not be switched " + QString(on ? "on" : "off") + ": " +
                     describe(bm::currentError()));
    }
}

void BatchExecutor::reportServerOutput() {
    // After a cancel the output is not read, so a cancelled batch makes no further call to the
    // server for it.
    if (!serverOutputOn_ || cancelled_ || !cnDatabase ||
        cnDatabase->state() != bm::db::Connection::kStateOpen)
        return;
    try {
        QStringList lines;
        for (const std::string &line : cnDatabase->takeServerOutput())
            lines << QString::fromStdString(line);
        if (!lines.isEmpty())
            emit serverOutput(lines);
    } catch (...) {
        emit message("The DBMS output could not be read: " + describe(bm::currentError()));
    }
}

// Called from the run's catch handlers, where the current error is taken first. During a cancel,
// the error's text is replaced by "Query cancelled.", and statementFailed is not emitted.
void BatchExecutor::failed(const QString &statement) {
    const bm::AppError error = bm::currentError();
    statementFailed_ = true;
    if (cancelled_) {
        statementError_ = "Query cancelled.";
        if (!cancelReported_)
            emit message("Query cancelled.");
        cancelReported_ = true;
        return;
    }
    statementError_ = describe(error);
    emit statementFailed(statementError_, statement);
}

void BatchExecutor::throwIfCancelled() const {
    if (cancelled_)
        throw bm::db::cancelledError("BatchExecutor");
}

// Example: maxRecords 250, 100 rows fetched, 2000 wanted gives min(2000, 150) = 150; with 250
// fetched it gives 0, which ends every fetch loop.
std::size_t BatchExecutor::nextBatch(const BatchRequest &request, std::size_t fetched,
                                     std::size_t wanted) {
    if (request.maxRecords <= 0)
        return wanted;
    const auto limit = static_cast<std::size_t>(request.maxRecords);
    return fetched >= limit ? 0 : std::min(wanted, limit - fetched);
}

void BatchExecutor::reportProgress(qint64 rows, bool force) {
    // A few times a second is enough for the status line.
    if (!progressClock_.isValid())
        progressClock_.start();
    const qint64 now = progressClock_.elapsed();
    if (!force && now - lastProgress_ < 200)
        return;
    lastProgress_ = now;
    emit progress(rows, cnDatabase && cnDatabase->waitingForLock());
}

// The limit is the room left after the batch's earlier grid results. Example: 100 MB less 30 MB
// kept gives 70 MB. Kept bytes at or above the limit give 1 byte, so the first fetch already
// exceeds it and the fetch stops. 0 means no guard.
bool BatchExecutor::fetchRows(bm::db::Cursor &cursor, bm::db::Recordset &rows,
                              const BatchRequest &request, bool guardMemory) {
    // The grid keeps every result of the batch: the ones before take their part of the limit.
    const std::size_t limit = !guardMemory ? 0
                              : request.memoryLimit == 0
                                  ? 0
                                  : std::max<std::size_t>(1, request.memoryLimit > keptBytes_
                                                                 ? request.memoryLimit - keptBytes_
                                                                 : 1);
    for (;;) {
        throwIfCancelled();
        std::size_t batch =
            nextBatch(request, rows.recordCount(), rows.recordCount() == 0 ? kFirstBatch : kBatch);
        // Example: limit 1,000,000 bytes, 100 rows taking 200,000 gives 2,000 bytes a row and room
        // for 400, so the batch is min(2000, 400) = 400. With no rows yet, room is 1.
        if (limit && batch > 0) {
            // Rows of any width stay within the limit: the first row is read alone, and each
            // batch after holds as many rows as the room left takes at the size seen so far.
            const std::size_t count = rows.recordCount();
            const std::size_t used = rows.memoryBytes();
            const std::size_t perRow = count == 0 ? 0 : std::max<std::size_t>(1, used / count);
            const std::size_t room = used >= limit || perRow == 0 ? 1 : (limit - used) / perRow;
            batch = std::min(batch, std::max<std::size_t>(1, room));
        }
        // A batch of 0 (the row limit reached) fetches nothing and ends the loop as the end of the
        // rows would.
        const bool more = batch > 0 && cursor.fetch(rows, batch);
        reportProgress(static_cast<qint64>(rows.recordCount()), false);
        // The rows of the batch that crossed the limit stay in the recordset. The limit is shown
        // in whole MB (>> 20).
        if (limit && rows.memoryBytes() > limit) {
            emit message(QString("The fetch stopped after %1 rows: the result would take more "
                                 "than %2 MB of memory. Set a record limit, or send the "
                                 "results to a file.")
                             .arg(rows.recordCount())
                             .arg(request.memoryLimit >> 20));
            return false;
        }
        if (!more)
            return true;
    }
}

// An exception while opening or fetching fails the statement. No plan is read and selectFinished
// is not emitted. A cancel reaches here as the error thrown by throwIfCancelled.
void BatchExecutor::Run_SELECT_Query(const BatchRequest &request, const BatchStatement &statement) {
    const QString &text = statement.text;
    QElapsedTimer clock;
    clock.start();
    lastProgress_ = 0;
    std::unique_ptr<bm::db::Cursor> cursor;
    try {
        cursor = Shared_Connection().open(text.toStdString(), statement.tokens, request.binds);
        if (cursor->fields().empty()) {
            statementRows_ = 0;
            emit retrieved(clock.nsecsElapsed(), statementRows_);
            if (request.showResults && request.output != OutputKind::None)
                emit noFields();
        } else if (request.showResults && request.output == OutputKind::Grid) {
            // Shared, because the grid shows the recordset while the worker goes on filling it.
            auto rows = std::make_shared<bm::db::Recordset>(cursor->fields());
            // Under a memory limit the first row comes alone, so that even the first batch
            // stays within what is left of the limit; the grid shows it at once.
            cursor->fetch(*rows, nextBatch(request, 0, request.memoryLimit ? 1 : kFirstBatch));
            emit gridStarted(rows, text);
            fetchRows(*cursor, *rows, request, true);
            // Only grid results add to keptBytes_, so each later grid result of the batch gets
            // less of the memory limit.
            keptBytes_ += rows->memoryBytes();
            reportProgress(static_cast<qint64>(rows->recordCount()), true);
            statementRows_ = static_cast<qint64>(rows->recordCount());
            emit retrieved(clock.nsecsElapsed(), statementRows_);
        } else if (request.showResults && request.output == OutputKind::Text) {
            bm::db::Recordset rows(cursor->fields());
            fetchRows(*cursor, rows, request, true);
            statementRows_ = static_cast<qint64>(rows.recordCount());
            emit retrieved(clock.nsecsElapsed(), statementRows_);
            QElapsedTimer display;
            display.start();
            try {
                cString builder;
                BuilderSink sink{builder};
                // Each result of a batch of several follows the one before, under its
                // statement.
                if (selects_ > 1)
                    builder.Cat("-- " + text.simplified() + "\n");
                const std::size_t records = writeDelimited(rows, ",", sink);
                // keepEarlier is true from the second SELECT on, so each text result is appended
                // after the ones before.
                emit textReady(builder.Text(), static_cast<qint64>(records), display.nsecsElapsed(),
                               selectOrdinal_ > 1);
            } catch (...) {
                emit textFailed(describe(bm::currentError()));
            }
        } else if (request.showResults && request.output == OutputKind::File) {
            // False only when no file was chosen, and then neither a plan nor selectFinished
            // follows.
            if (!streamToFile(*cursor, request))
                return; // no file chosen: said so, and nothing more for this statement
        } else {
            // Nothing shown: the rows are still fetched, as the statistics time them, but not
            // kept.
            std::size_t total = 0;
            // Each batch goes into a fresh recordset that is dropped at once, so memory does not
            // grow with the row count.
            for (;;) {
                throwIfCancelled();
                const std::size_t batch = nextBatch(request, total, kBatch);
                if (batch == 0)
                    break;
                bm::db::Recordset rows(cursor->fields());
                const bool more = cursor->fetch(rows, batch);
                total += rows.recordCount();
                reportProgress(static_cast<qint64>(total), false);
                if (!more)
                    break;
            }
            statementRows_ = static_cast<qint64>(total);
            emit retrieved(clock.nsecsElapsed(), statementRows_);
        }
    } catch (...) {
        failed(text);
        return;
    }
    // The cursor is released before the plan is read.
    cursor.reset();
    if (request.showPlan) {
        try {
            emit planDone(fetchPlan(text));
        } catch (...) {
            failed(text);
            return;
        }
    }
    emit selectFinished();
}

// The window's own file is written through QSaveFile, so the old file is replaced only by a
// commit.
bool BatchExecutor::streamToFile(bm::db::Cursor &cursor, const BatchRequest &request) {
    QElapsedTimer clock;
    clock.start();
    qint64 writing = 0;
    // The first rows come before the question, so that a statement that fails asks nothing.
    auto rows = std::make_unique<bm::db::Recordset>(cursor.fields());
    bool more = cursor.fetch(*rows, nextBatch(request, 0, kFirstBatch));
    std::size_t total = rows->recordCount();

    // A run that gave one writer for every result writes there; otherwise the window asks for
    // the file, and the worker waits for the answer, or for a cancel.
    ResultWriter *writer = outputWriter;
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<ResultWriter> fileWriter;
    QString name;
    if (!writer) {
        // With several SELECTs the name is asked once. An empty answer stays in batchFileName_, so
        // the later results return false without asking or saying it again. A lone SELECT asks
        // each time.
        if (selects_ > 1 && batchFileName_) {
            if (batchFileName_->isEmpty())
                return false; // said once for the batch
        } else {
            batchFileName_ = askForFile();
            if (batchFileName_->isEmpty()) {
                emit message("The results were not saved: no file was chosen.");
                return false;
            }
        }
        // Example: "out.csv" for the batch's second SELECT gives "out-2.csv".
        name = selects_ > 1 ? numberedFileName(*batchFileName_, selectOrdinal_) : *batchFileName_;
        file = std::make_unique<QSaveFile>(name);
        // If the file cannot be opened, writer stays null. The rows are still fetched and counted,
        // and fileFailed is emitted after the fetch.
        if (file->open(QIODevice::WriteOnly)) {
            fileWriter = makeTextWriter(ExportFormat::Csv, *file, {{}, true});
            writer = fileWriter.get();
        }
    }
    // writing sums only the time spent in writeRows, not the fetch.
    const auto write = [&](const bm::db::Recordset &part) {
        if (!writer)
            return;
        QElapsedTimer timer;
        timer.start();
        writer->writeRows(part);
        writing += timer.nsecsElapsed();
    };
    if (writer)
        writer->beginResult(*rows);
    write(*rows);
    try {
        // A write that failed ends the fetch: nothing more can be kept.
        while (more && !(writer && writer->failed()) && nextBatch(request, total, kBatch) > 0) {
            throwIfCancelled();
            rows = std::make_unique<bm::db::Recordset>(cursor.fields());
            more = cursor.fetch(*rows, nextBatch(request, total, kBatch));
            total += rows->recordCount();
            write(*rows);
            reportProgress(static_cast<qint64>(total), false);
        }
    } catch (...) {
        // Cancelled or failed: no part of a file is left, and the old one stays.
        if (file)
            file->cancelWriting();
        throw;
    }
    statementRows_ = static_cast<qint64>(total);
    emit retrieved(clock.nsecsElapsed(), statementRows_);
    if (writer) {
        // The rows count as written only once the file has taken them: a file of the window's
        // is committed, the run's output handed over after each result.
        writer->endResult();
        // finish() runs only when no write failed, and commit() only when finish() succeeded. The
        // run's own outputWriter is ended but not finished here.
        const bool written = !writer->failed() && (!file || (writer->finish() && file->commit()));
        if (!written) {
            emit fileFailed(name,
                            file && !writer->failed() ? file->errorString() : writer->error());
            // A failed outputWriter reports no fileDone, while a failed file of the window's still
            // does.
            if (!file)
                return true; // the run reports no rows it did not write
        }
    } else if (file) {
        emit fileFailed(name, file->errorString()); // it could not be opened
    }
    emit fileDone(static_cast<qint64>(total), writing);
    return true;
}

QString BatchExecutor::askForFile() {
    auto answer = std::make_shared<std::promise<QString>>();
    std::future<QString> future = answer->get_future();
    const int results = selects_;
    // The lambda runs on the thread this object lives on. The promise is shared, so it lives as
    // long as either side needs it. A cancel made before the lambda runs gives an empty answer.
    QMetaObject::invokeMethod(
        this,
        [this, answer, results] {
            answer->set_value(!cancelled_ && askFileName ? askFileName(results) : QString());
        },
        Qt::QueuedConnection);
    // Polled every 50 ms, so a cancel ends the wait by throwing the cancelled error, even if the
    // window never answers.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        throwIfCancelled();
    return future.get();
}

// completeBaseName keeps every dot but the last: "a.tar.gz" gives "a.tar-1.gz", and "report"
// without a suffix gives "report-1". The result lies in the same directory.
QString numberedFileName(const QString &fileName, int number) {
    const QFileInfo file(fileName);
    const QString suffix = file.suffix();
    const QString base = suffix.isEmpty() ? file.fileName() : file.completeBaseName();
    return file.dir().filePath(base + "-" + QString::number(number) +
                               (suffix.isEmpty() ? QString() : "." + suffix));
}

PlanResult BatchExecutor::fetchPlan(const QString &statement) {
    if (!cnDatabase)
        return {}; // no connection: no plan
    return PlanAndStats::fetchPlan(*cnDatabase, statement);
}

void BatchExecutor::Run_General_Query(const BatchRequest &request,
                                      const BatchStatement &statement) {
    try {
        const std::string text = statement.text.toStdString();
        bm::db::Connection &connection = Shared_Connection();
        // These tokens serve only the ROLLBACK check and the feedback. execute() gets the
        // statement's own tokens, which may be empty, and the engine then reads the text itself.
        const std::vector<bm::sql::Token> tokens =
            statement.tokens.empty() ? bm::sql::tokenize(text) : statement.tokens;
        // Under autocommit every change is committed already: a ROLLBACK would seem to undo
        // what it cannot.
        if (connection.autoCommit() && bm::sql::startsWithWord(tokens, "ROLLBACK")) {
            // The ROLLBACK is never sent: the statement counts as done with 0 rows, and no
            // generalFinished is emitted.
            statementRows_ = 0;
            emit message("Autocommit is on: nothing to roll back.");
            return;
        }
        statementRows_ = connection.execute(text, statement.tokens, request.binds);
        emit generalFinished(
            QString::fromStdString(bm::sql::statementFeedback(tokens, statementRows_)));
    } catch (...) {
        failed(statement.text);
    }
}
