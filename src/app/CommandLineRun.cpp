#include "CommandLineRun.h"

#include "common/Prompt.h"
#include "common/TextCodec.h"
#include "db/core/ConnectionString.h"
#include "db/modDatabase.h"
#include "query/BatchExecutor.h"
#include "query/QueryHistory.h"
#include "query/WorkbookWriter.h"
#include "sql/AppError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

QTextStream &standardError() {
    static QTextStream stream(stderr);
    return stream;
}

// What the program would show in a message box goes to standard error; no dialog is shown.
class ConsolePrompt : public bm::Prompt {
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QMessageBox::StandardButtons buttons,
                                        const QString &, const QString &text) override {
        standardError() << text << Qt::endl;
        return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &,
                         const QString &) override {
        return {};
    }
    bool print(QPrinter &) override { return false; }
    bool printPreview(QPrinter &, const std::function<void(QPrinter *)> &) override {
        return false;
    }
    int showDialog(QDialog &) override { return QDialog::Rejected; }
};

// A line of standard input read a byte at a time, so that no buffer of the C++ library keeps
// a copy of the password; when the text outgrows its room, the room it leaves is wiped.
std::string readSecretLine() {
    std::string line;
    line.reserve(128);
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1 || c == '\n')
            break;
        if (line.size() == line.capacity()) {
            std::string bigger;
            bigger.reserve(line.capacity() * 2);
            bigger.assign(line);
            bm::db::wipeSecret(line);
            line.swap(bigger);
        }
        line += c;
        c = 0;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// The password from the environment, else typed on the terminal without echo, else the first
// line of standard input.
std::string password(const QString &user, const QString &dataSource) {
    if (const char *fromEnvironment = std::getenv("BRINDLEMARK_PASSWORD")) {
        // Read once, then gone from the environment, so that no core file or child has it.
        std::string secret = fromEnvironment;
        for (char *p = const_cast<char *>(fromEnvironment); *p; ++p)
            *p = '\0';
        unsetenv("BRINDLEMARK_PASSWORD");
        return secret;
    }
    std::string typed;
    if (isatty(STDIN_FILENO)) {
        std::cerr << "Password for " << user.toStdString() << "@" << dataSource.toStdString()
                  << ": " << std::flush;
        termios old{};
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        typed = readSecretLine();
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << std::endl;
    } else {
        typed = readSecretLine();
    }
    return typed;
}

} // namespace

bool isCommandLineRun(const QStringList &arguments) {
    for (const QString &argument : arguments)
        if (argument == "--run" || argument.startsWith("--run="))
            return true;
    return false;
}

int runCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Runs a script of SQL statements without windows.");
    const QCommandLineOption run("run", "The script to run.", "script.sql");
    const QCommandLineOption source("data-source", "The data source (net service name).", "name");
    const QCommandLineOption user("user", "The user name.", "name");
    const QCommandLineOption output("output", "The file for the rows.", "file");
    const QCommandLineOption format(
        "format",
        "The rows as csv (the default), tsv, json, insert, markdown or xlsx. Each SELECT's "
        "result follows the one before; in a workbook each has a worksheet of its own.",
        "format", "csv");
    const QCommandLineOption table("table", "The table the insert format's statements name.",
                                   "name", "TABLE_NAME");
    const QCommandLineOption noCommit(
        "no-commit", "Rolls the script's changes back at the end instead of committing them.");
    const QCommandLineOption stopOnError(
        "stop-on-error",
        "Stops at the first statement that fails and rolls back the script's changes.");
    const QCommandLineOption define(
        "define",
        "A bind variable's or substitution variable's value, as name=value (repeatable); :name "
        "and &name take it as text.",
        "name=value");
    const QCommandLineOption dbmsOutput(
        "dbms-output", "Writes what PL/SQL puts out with DBMS_OUTPUT to standard error.");
    const QCommandLineOption secret({"password", "p"}, "Refused: never on the command line.",
                                    "password");
    parser.addOptions({run, source, user, output, format, table, noCommit, stopOnError, define,
                       dbmsOutput, secret});
    parser.addHelpOption();
    if (!parser.parse(arguments)) {
        standardError() << "brindlemark: " << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(secret)) {
        standardError() << "brindlemark: a password is never taken from the command line, where "
                           "other users of the machine can read it. Set BRINDLEMARK_PASSWORD or "
                           "type it when asked."
                        << Qt::endl;
        return 2;
    }
    if (parser.value(run).isEmpty() || parser.value(source).isEmpty() ||
        parser.value(user).isEmpty()) {
        standardError() << "brindlemark: --run, --data-source and --user are all needed."
                        << Qt::endl
                        << parser.helpText();
        return 2;
    }
    const std::optional<ExportFormat> rowFormat = exportFormatNamed(parser.value(format));
    if (!rowFormat) {
        standardError() << "brindlemark: --format takes csv, tsv, json, insert, markdown or xlsx, "
                           "not "
                        << parser.value(format) << "." << Qt::endl;
        return 2;
    }
    const bool workbook = *rowFormat == ExportFormat::Xlsx;
    bm::db::BindValues binds;
    for (const QString &pair : parser.values(define)) {
        const qsizetype equals = pair.indexOf('=');
        QString name = equals > 0 ? pair.left(equals).trimmed() : QString();
        if (name.startsWith(':'))
            name.remove(0, 1);
        if (name.isEmpty()) {
            standardError() << "brindlemark: --define takes name=value, not " << pair << "."
                            << Qt::endl;
            return 2;
        }
        binds.push_back({name.toStdString(), bm::db::BindValue::Kind::Text,
                         pair.mid(equals + 1).toStdString()});
    }
    QFile script(parser.value(run));
    if (!script.open(QIODevice::ReadOnly)) {
        standardError() << "brindlemark: cannot read " << script.fileName() << ": "
                        << script.errorString() << Qt::endl;
        return 2;
    }
    // As a query window reads a file: UTF-8, else Windows-1252.
    const QString text = decodeText(script.readAll());
    // SQL*Plus's substitution variables (&name) take their values from --define too.
    QList<BatchStatement> statements = batchStatements(text);
    QStringList undefined;
    for (const QString &name : batchSubstitutionNames(statements)) {
        bool given = false;
        for (const bm::db::BindValue &value : binds)
            given =
                given || QString::fromStdString(value.name).compare(name, Qt::CaseInsensitive) == 0;
        if (!given)
            undefined << "&" + name;
    }
    if (!undefined.isEmpty()) {
        standardError() << "brindlemark: the script uses " << undefined.join(", ")
                        << "; give each its value with --define name=value (or put SET DEFINE "
                           "OFF in the script)."
                        << Qt::endl;
        return 2;
    }
    applySubstitutions(statements, binds);

    // The rows go to a file beside the target that takes its place only when the run wrote
    // results whole, so that a failed log-on, a failing script or a full disk leaves the
    // previous results as they were.
    const QFileInfo target(parser.value(output));
    // A device, a pipe or a socket named as the output is written to as it is, never replaced.
    const bool toFile = parser.isSet(output) && (!target.exists() || target.isFile());
    QSaveFile saved(parser.value(output));
    QFile direct;
    QFileDevice *out = toFile ? static_cast<QFileDevice *>(&saved) : &direct;
    if (target.exists() && target.canonicalFilePath() == QFileInfo(script).canonicalFilePath()) {
        standardError() << "brindlemark: the output " << target.filePath()
                        << " is the script itself; name another file." << Qt::endl;
        return 2;
    }
    if (workbook && !toFile) {
        standardError() << "brindlemark: a workbook (--format xlsx) needs --output naming a file."
                        << Qt::endl;
        return 2;
    }
    std::unique_ptr<ResultWriter> writer;
    if (workbook) {
        writer = makeWorkbookWriter(target.filePath());
        if (writer->failed()) {
            standardError() << "brindlemark: cannot write " << target.filePath() << ": "
                            << writer->error() << Qt::endl;
            return 2;
        }
    } else if (toFile) {
        // Where no file can be made beside it (a folder the user may not write), the file is
        // written in place.
        saved.setDirectWriteFallback(true);
        if (!saved.open(QIODevice::WriteOnly)) {
            standardError() << "brindlemark: cannot write " << saved.fileName() << ": "
                            << saved.errorString() << Qt::endl;
            return 2;
        }
    } else if (parser.isSet(output)) {
        direct.setFileName(target.filePath());
        if (!direct.open(QIODevice::WriteOnly)) {
            standardError() << "brindlemark: cannot write " << direct.fileName() << ": "
                            << direct.errorString() << Qt::endl;
            return 2;
        }
    } else if (!direct.open(stdout, QIODevice::WriteOnly)) {
        return 2;
    }
    if (!writer)
        writer = makeTextWriter(*rowFormat, *out, {parser.value(table), true});
    const QString outputName = parser.isSet(output) ? target.filePath() : "standard output";

    ConsolePrompt console;
    bm::Prompt::install(&console);
    std::string secretText = password(parser.value(user), parser.value(source));
    QString secretCopy = QString::fromStdString(secretText);
    Build_Connection_String(parser.value(source), parser.value(user), secretCopy);
    // No copy of the password stays in memory: both are overwritten before they are freed.
    secretCopy.fill(QChar(0));
    std::fill(secretText.begin(), secretText.end(), '\0');
    if (!Open_Connection()) {
        bm::Prompt::install(nullptr);
        if (toFile)
            saved.cancelWriting();
        return 3;
    }
    for (const QString &warning : Take_Warnings())
        standardError() << "Warning: " << warning << Qt::endl;
    // The script is one transaction (DDL commits as it goes, as Oracle's does), settled at
    // the end.
    try {
        Apply_Commit_Mode(true);
    } catch (...) {
        standardError() << "brindlemark: "
                        << QString::fromStdString(bm::currentError().description()) << Qt::endl;
        Close_Connection();
        bm::Prompt::install(nullptr);
        if (toFile)
            saved.cancelWriting();
        return 3;
    }

    // Each SELECT's rows stream through the window's CSV writer straight to the output.
    bool failed = false;
    std::atomic<bool> writeFailed{false}; // read by the worker's message handler
    qint64 results = 0;
    BatchExecutor executor;
    executor.outputWriter = writer.get();
    QEventLoop loop;
    QObject::connect(&executor, &BatchExecutor::fileDone, [&](qint64 records, qint64) {
        ++results;
        standardError() << records << " rows" << Qt::endl;
    });
    // On this thread, as the executor's cancel must be: nothing more can be written.
    QObject::connect(&executor, &BatchExecutor::fileFailed, &loop,
                     [&](const QString &, const QString &reason) {
                         failed = true;
                         writeFailed = true;
                         standardError() << "The results could not be written to " << outputName
                                         << ": " << reason << Qt::endl;
                         executor.cancel();
                     });
    QObject::connect(&executor, &BatchExecutor::message, [&](const QString &message) {
        // The batch ends because its results cannot be written, not because anyone cancelled.
        if (writeFailed && message == "Query cancelled.")
            standardError() << "The rest of the script was not run." << Qt::endl;
        else
            standardError() << message << Qt::endl;
    });
    QObject::connect(&executor, &BatchExecutor::serverOutput, [](const QStringList &lines) {
        for (const QString &line : lines)
            standardError() << line << Qt::endl;
    });
    QObject::connect(&executor, &BatchExecutor::generalFinished, [](const QString &feedback) {
        standardError() << "Query Complete" << Qt::endl;
        if (!feedback.isEmpty())
            standardError() << feedback << Qt::endl;
    });
    QObject::connect(&executor, &BatchExecutor::statementFailed,
                     [&](const QString &description, const QString &statement) {
                         failed = true;
                         standardError() << description << "    ("
                                         << statement.simplified().left(60) << ")" << Qt::endl;
                     });
    QObject::connect(&executor, &BatchExecutor::batchFinished, &loop, &QEventLoop::quit);

    BatchRequest request;
    request.statements = std::move(statements);
    request.output = OutputKind::File;
    request.stopOnError = parser.isSet(stopOnError);
    request.serverOutput = parser.isSet(dbmsOutput);
    request.binds = std::move(binds);
    request.history = &QueryHistory::instance();
    request.dataSource = parser.value(source);
    request.user = parser.value(user);
    executor.start(std::move(request));
    loop.exec();

    const bool rollBack = parser.isSet(noCommit) || (failed && parser.isSet(stopOnError));
    try {
        if (rollBack)
            Rollback_Changes();
        else
            Commit_Changes();
        standardError() << (rollBack ? "Rollback complete." : "Commit complete.") << Qt::endl;
    } catch (...) {
        failed = true;
        standardError() << "The changes could not be " << (rollBack ? "rolled back" : "committed")
                        << ": " << QString::fromStdString(bm::currentError().description())
                        << Qt::endl;
    }
    Close_Connection();
    bm::Prompt::install(nullptr);
    if (workbook) {
        if (writeFailed || results == 0) {
            writer->discard();
            if (!writeFailed)
                standardError() << "No results were written; " << outputName
                                << " is left as it was." << Qt::endl;
        } else if (!writer->finish()) {
            standardError() << "The results could not be written to " << outputName << ": "
                            << writer->error() << Qt::endl;
            return 1;
        }
    } else if (toFile) {
        // Results are kept when every write went through and there are some: a script whose
        // statements all failed leaves the previous file as it was.
        if (writeFailed || results == 0) {
            saved.cancelWriting();
            if (!writeFailed)
                standardError() << "No results were written; " << saved.fileName()
                                << " is left as it was." << Qt::endl;
        } else if (!saved.commit()) {
            standardError() << "The results could not be written to " << saved.fileName() << ": "
                            << saved.errorString() << Qt::endl;
            return 1;
        }
    } else if (!direct.flush() && !writeFailed) {
        standardError() << "The results could not be written to "
                        << (direct.fileName().isEmpty() ? "standard output" : direct.fileName())
                        << ": " << direct.errorString() << Qt::endl;
        return 1;
    }
    return failed ? 1 : 0;
}
