/*
 * Drives one query window's batch. Run_Queries takes the text, asks for substitution values and
 * then bind values, fills a BatchRequest from the window's choices and hands it to the executor.
 * The executor's signals, connected once in the constructor, update the window's status, messages,
 * grid, text or file results, and the shared figures. batchOpen_ stays true from the start until
 * finishBatch, so running() also covers the moment when the executor is already idle but its last
 * signals are still queued. gridRows_ holds the grid result being fetched, and lockWatch_ polls
 * the connection every 200 ms while a batch is open.
 */
#include "QueryRunner.h"

#include "PlanAndStats.h"
#include "QueryBatch.h"
#include "QueryHistory.h"
#include "common/Prompt.h"
#include "db/ConnectionWorker.h"
#include "db/modDatabase.h"
#include "frmBindVariables.h"
#include "frmQuery.h"
#include "settings/AppOptions.h"
#include "settings/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <unistd.h>

// The executor's signals are connected before anything can start it.
QueryRunner::QueryRunner(frmQuery &window) : window_(window), lockWatch_(new QTimer(this)) {
    connectExecutor();
    lockWatch_->setInterval(200);
    connect(lockWatch_, &QTimer::timeout, this, &QueryRunner::watchLockWait);
    executor_.askFileName = [](int results) { return askResultsFile(results); };
}

QueryRunner::~QueryRunner() {
    // Any running batch is stopped and waited for before the executor member and the window
    // reference go away.
    stopAndWait();
}

QString QueryRunner::askResultsFile(int results) {
    bm::Prompt &prompt = bm::Prompt::current();
    const QString name =
        prompt.saveFileName("Save As", bm::dialogFilter(BatchExecutor::kResultsFilter), {}, "csv");
    // If the dialog was cancelled (empty name) or there is a single result, the chosen name is the
    // file written, and nothing more is asked.
    if (name.isEmpty() || results <= 1)
        return name;
    // The dialog asked about the name chosen; the numbered files are the ones written.
    QStringList existing;
    // Each numbered file is checked, from 1 up to results; with 3 results, numberedFileName(name,
    // 1), 2 and 3 are checked, and only those that exist are listed.
    for (int n = 1; n <= results; ++n)
        if (QFileInfo::exists(numberedFileName(name, n)))
            existing << QDir::toNativeSeparators(numberedFileName(name, n));
    if (existing.isEmpty())
        return name;
    const auto answer = prompt.message(
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
        QCoreApplication::applicationName(),
        QString("The batch writes one file per result, %1 to %2. These exist already:\n%3\n"
                "Replace them?")
            .arg(QFileInfo(numberedFileName(name, 1)).fileName(),
                 QFileInfo(numberedFileName(name, results)).fileName(), existing.join('\n')));
    // No gives an empty name, the same as a cancelled dialog.
    return answer == QMessageBox::Yes ? name : QString();
}

QString QueryRunner::formatSeconds(qint64 nanoseconds) {
    // 250,000,000 ns gives "0.25 seconds", or "0,25 seconds" in a locale that uses a decimal
    // comma.
    return QLocale().toString(nanoseconds / 1e9, 'f', 2) + " seconds";
}

QString QueryRunner::errorLine(const QString &description, const QString &statement) {
    QString text = description;
    // Line breaks are removed so that the whole error stays on one messages-pane line.
    text.remove('\n');
    // The statement's first 30 characters, on one line.
    QString excerpt = statement.left(30);
    excerpt.replace('\r', ' ').replace('\n', ' ');
    // The "..." is added even when the statement is shorter than 30 characters.
    return text + "    (" + excerpt + "...)";
}

QString QueryRunner::textToRun() const {
    QString text = window_.textForRun();
    // Line breaks go to the database as LF, whichever way the text was taken.
    text.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
    // CRLF is replaced before lone CR, so "a\r\nb" gets one LF, not two.
    text.replace("\r\n", "\n").replace('\r', '\n');
    return text;
}

std::size_t QueryRunner::memoryLimit() {
    // A positive MemoryLimitMB wins: 512 gives 512 << 20 = 536,870,912 bytes. Zero, a negative
    // value or no value falls through to the machine's memory.
    const qlonglong megabytes = programSettings()->value("Results/MemoryLimitMB", 0).toLongLong();
    if (megabytes > 0)
        return static_cast<std::size_t>(megabytes) << 20;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // When sysconf cannot tell, the limit is 1 GiB (1 << 30).
    if (pages <= 0 || pageSize <= 0)
        return std::size_t{1} << 30;
    // 16 GiB of physical pages gives a 4 GiB limit.
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 4;
}

bool QueryRunner::running() const {
    return executor_.active() || batchOpen_;
}

void QueryRunner::setStatus(const QString &text) {
    window_.setStatus(text);
}

void QueryRunner::Run_Queries() {
    // A second run while one is open is ignored, not queued.
    if (running())
        return;
    // The window, the error flag and any grid of the previous batch are cleared before anything is
    // asked, so a cancelled prompt still leaves a reset window.
    window_.Reset();
    BatchHasErrors = false;
    gridRows_.reset();
    const QString text = textToRun();
    window_.Add_Message("");

    BatchRequest request;
    request.statements = batchStatements(text);
    // A script's substitution variables (&name) are asked for, and written in, first.
    bm::db::BindValues substituted;
    if (!askBindValues(batchSubstitutionNames(request.statements), &window_, substituted, true)) {
        window_.Add_Message(
            "The batch was not run: no values were given for its substitution variables.");
        setStatus("Query cancelled.");
        return;
    }
    // The substitutions are written into the statements before the bind names are collected, so
    // the bind prompt sees the substituted text.
    applySubstitutions(request.statements, substituted);
    // The batch's bind variables are asked for before anything runs.
    if (!askBindValues(batchBindNames(request.statements), &window_, request.binds)) {
        window_.Add_Message("The batch was not run: no values were given for its bind variables.");
        setStatus("Query cancelled.");
        return;
    }
    request.maxRecords = window_.MaxRecords();
    request.showResults = window_.showResultsChecked();
    request.showPlan = window_.showPlanChecked();
    request.serverOutput = window_.showDbmsOutputChecked();
    // These per-batch counts let finishBatch choose the output tab.
    serverOutputLines_ = 0;
    selectsRun_ = 0;
    request.output = window_.outputChoice();
    request.memoryLimit = memoryLimit();
    request.history = &QueryHistory::instance();
    // Without an open connection, dataSource and user stay empty in the request.
    if (cnDatabase) {
        // The connection string keeps no password once the engine has opened.
        const auto settings = bm::db::parseConnectionString(cnDatabase->connectionString());
        request.dataSource = QString::fromStdString(settings.dataSource);
        request.user = QString::fromStdString(settings.userId);
    }

    // This is read before start: if the shared connection worker is already busy, the status says
    // this batch waits for it.
    const bool waiting = ConnectionWorker::instance().busy();
    executor_.start(std::move(request));
    batchOpen_ = true;
    window_.setCursor(Qt::BusyCursor);
    showingLockWait_ = false;
    lockWatch_->start();
    if (waiting)
        setStatus("Waiting for the connection...");
    emit runningChanged(true);
}

void QueryRunner::watchLockWait() {
    // A statement that waits reports nothing by itself; the connection says whether it waits.
    const bool waiting = cnDatabase && cnDatabase->waitingForLock() && !executor_.waiting();
    // The status changes only when the state flips, so the 200 ms poll does not overwrite other
    // status texts on every tick.
    if (waiting && !showingLockWait_)
        setStatus("Waiting for a lock held by another program...");
    else if (!waiting && showingLockWait_)
        setStatus("Running query...");
    showingLockWait_ = waiting;
}

void QueryRunner::Cancel_Query() {
    executor_.cancel();
}

void QueryRunner::stopAndWait() {
    executor_.stopAndWait();
}

void QueryRunner::connectExecutor() {
    BatchExecutor *e = &executor_;
    connect(e, &BatchExecutor::statementStarted, this, [this](bool select) {
        if (select) {
            // Only SELECTs are counted; finishBatch uses the count to decide whether to switch to
            // the output tab.
            ++selectsRun_;
            setStatus("Running query...");
        }
    });
    connect(e, &BatchExecutor::serverOutput, this, [this](const QStringList &lines) {
        serverOutputLines_ += lines.size();
        window_.appendDbmsOutput(lines);
    });
    connect(e, &BatchExecutor::progress, this, [this](qint64 rows, bool waitingForLock) {
        // Progress also sets showingLockWait_, so watchLockWait does not repeat a message already
        // shown.
        showingLockWait_ = waitingForLock;
        if (waitingForLock) {
            setStatus("Waiting for a lock held by another program...");
            return;
        }
        setStatus("Running query... " + QLocale().toString(rows) + " rows");
        // During a grid fetch, the rows so far are shown (false); the final showing, with true,
        // comes from retrieved or finishBatch.
        if (gridRows_)
            window_.showFetchedRows(false);
    });
    connect(e, &BatchExecutor::gridStarted, this,
            [this](std::shared_ptr<const bm::db::Recordset> rows, const QString &statement) {
                // A non-null gridRows_ marks a grid fetch in progress until retrieved,
                // statementFailed or finishBatch clears it.
                gridRows_ = rows;
                window_.showRows(rows, statement);
            });
    connect(e, &BatchExecutor::retrieved, this, [this](qint64 nanoseconds, qint64 records) {
        figures.RetrievalTime = formatSeconds(nanoseconds);
        setStatus("Query complete.");
        // Text or file results get their count and display time from textReady or fileDone
        // instead.
        if (!gridRows_)
            return;
        // The last rows, and the columns sized once more for all of them.
        setStatus("Displaying query results...");
        // DisplayTime measures only this final showing of the rows.
        QElapsedTimer clock;
        clock.start();
        window_.showFetchedRows(true);
        // The result's own count: the grid may show another result of the batch meanwhile.
        figures.RecordCount = QString::number(records);
        figures.DisplayTime = formatSeconds(clock.nsecsElapsed());
        // It is cleared so that finishBatch does not show these rows a second time.
        gridRows_.reset();
    });
    connect(e, &BatchExecutor::noFields, this, [this] {
        window_.Add_Message("Query Complete");
        figures.DisplayTime = formatSeconds(0);
    });
    connect(e, &BatchExecutor::textReady, this,
            [this](const QString &text, qint64 records, qint64 nanoseconds, bool keepEarlier) {
                QElapsedTimer clock;
                clock.start();
                window_.showTextResults(text, keepEarlier);
                figures.RecordCount = QString::number(records);
                // DisplayTime adds the executor's reported nanoseconds to the time the pane took
                // to take the text.
                figures.DisplayTime = formatSeconds(nanoseconds + clock.nsecsElapsed());
            });
    connect(e, &BatchExecutor::textFailed, this, [this](const QString &reason) {
        // The text pane is left as it was; the messages pane says why nothing new is in it.
        BatchHasErrors = true;
        window_.Add_Message("The results could not be shown as text: " + reason);
    });
    connect(e, &BatchExecutor::fileDone, this, [this](qint64 records, qint64 nanoseconds) {
        figures.RecordCount = QString::number(records);
        figures.DisplayTime = formatSeconds(nanoseconds);
        window_.setRecordCountStatus(figures.RecordCount);
    });
    // A save failure is shown in a dialog only and does not set BatchHasErrors.
    connect(e, &BatchExecutor::fileFailed, this, [](const QString &name, const QString &reason) {
        bm::Prompt::current().message(
            QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
            "The results could not be saved to " + QDir::toNativeSeparators(name) + ":\n" + reason);
    });
    connect(e, &BatchExecutor::planDone, this,
            [this](const PlanResult &plan) { PlanAndStats(window_, figures).showPlan(plan); });
    connect(e, &BatchExecutor::message, this,
            [this](const QString &text) { window_.Add_Message(text); });
    connect(e, &BatchExecutor::selectFinished, this, [this] {
        setStatus("Query Complete.");
        PlanAndStats(window_, figures).Show_Stats();
        window_.Add_Message("Query Complete.");
    });
    connect(e, &BatchExecutor::generalFinished, this, [this](const QString &feedback) {
        window_.Add_Message("Query Complete");
        if (!feedback.isEmpty())
            window_.Add_Message(feedback);
    });
    connect(e, &BatchExecutor::statementFailed, this,
            [this](const QString &description, const QString &statement) {
                BatchHasErrors = true;
                // A failure ends any grid fetch, so finishBatch will not show those rows again.
                gridRows_.reset();
                window_.Add_Message(errorLine(description, statement));
                setStatus("Query Complete with Errors.");
            });
    connect(e, &BatchExecutor::batchFinished, this, &QueryRunner::finishBatch);
}

void QueryRunner::finishBatch(bool cancelled) {
    if (gridRows_) {
        // Stopped during the fetch: the rows fetched stay shown.
        window_.showFetchedRows(true);
        gridRows_.reset();
    }
    // A cancelled batch counts as having errors, so it also ends on the messages pane.
    if (cancelled)
        BatchHasErrors = true;
    if (BatchHasErrors) {
        window_.showMessages();
        setStatus("Query batch complete with errors.");
    } else {
        // A batch of PL/SQL with output and no rows: its output is what there is to see.
        if (serverOutputLines_ > 0 && selectsRun_ == 0)
            window_.selectTab("dbmsoutput");
        setStatus("Query batch complete.");
    }
    window_.unsetCursor();
    // batchOpen_ is cleared only here, after the executor's last signal, and runningChanged(false)
    // follows, so anyone listening finds running() false.
    lockWatch_->stop();
    batchOpen_ = false;
    emit runningChanged(false);
}
