// The program run without windows for scripts: the CSV of each SELECT, messages on standard
// error, the exit status, and the password never taken from the command line.

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each case starts the built program as a child process against the same temporary home, so files
// made by one case (the sample database, the history, script.sql) are still there for the next. A
// case then checks the exit status, the text on standard error and the files written. The statuses
// these cases expect are 0 for success, 1 when a statement or a write failed, 2 when the arguments
// are refused before anything runs, and 3 when the log-on fails.
class tst_command_line : public QObject {
    Q_OBJECT
    QTemporaryDir home;

    // Runs the program in a home of its own; returns the exit status.
    int run(const QStringList &arguments, QByteArray *errors, const QByteArray &input = {},
            bool passwordInEnvironment = true, const QStringList &settings = {}) {
        // A new process for each call, so no state passes between runs except what the program
        // leaves on disk under the home.
        QProcess process;
        // Starts from the caller's environment and then points HOME and both XDG folders into the
        // temporary home. Settings, history and the sample database are therefore made there and
        // never in the real user's folders.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        // Removed first, so a value inherited from the shell running the tests cannot answer the
        // password question in a case that passes passwordInEnvironment = false.
        environment.remove("BRINDLEMARK_PASSWORD");
        if (passwordInEnvironment)
            environment.insert("BRINDLEMARK_PASSWORD", "tiger");
        // Each extra setting is split at its first '=': section(0, 0) is the name and section(1)
        // is everything after it. For example "BM_FAKEOCI_DATABASE=/tmp/x/demo.db" sets that
        // variable to "/tmp/x/demo.db", and a value holding further '=' signs stays whole.
        for (const QString &setting : settings)
            environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
        process.setProcessEnvironment(environment);
        process.start(BM_PROGRAM_PATH, arguments);
        // The input is written before the write channel is closed. A program reading standard
        // input (the password case) gets the text and then end of file, and cannot wait forever
        // for more.
        process.write(input);
        process.closeWriteChannel();
        // Gives up after 60 seconds and returns -1, a status no case expects, so a hung run fails
        // its comparison. In that case errors keeps whatever it held before.
        if (!process.waitForFinished(60000))
            return -1;
        *errors = process.readAllStandardError();
        return process.exitCode();
    }

    // Writes the text to script.sql in the home, truncating the file first, and returns its path.
    // Every call uses the same file, so the path it returns names whatever text was written last.
    QString script(const QString &text) {
        const QString path = home.filePath("script.sql");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
        return path;
    }

private slots:
    // Without --stop-on-error, a failing statement does not end the batch. The second SELECT
    // fails, the UPDATE writes no rows to the output, and the last SELECT is still written. Exit
    // status 1 reports the failure.
    void batchWithAFailingStatement() {
        const QString output = home.filePath("results.csv");
        QByteArray errors;
        const int status =
            run({"--run",
                 script("SELECT deptno, dname FROM dept ORDER BY deptno;\nSELECT nope FROM dept;\n"
                        "UPDATE bonus SET sal = 0;\nSELECT COUNT(*) n FROM emp;\n"),
                 "--data-source", "demo", "--user", "scott", "--output", output},
                &errors);
        QCOMPARE(status, 1);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The window's CSV writer: CRLF line ends, a blank line after each result.
        const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        // The four departments under their header, a blank line, the count under its header, a
        // blank line. The final empty string comes from splitting after the file's last CRLF.
        QCOMPARE(lines, QStringList({"DEPTNO,DNAME", "10,ACCOUNTING", "20,RESEARCH", "30,SALES",
                                     "40,OPERATIONS", "", "N", "14", "", ""}));
        // The exact Oracle-style message for the unknown column NOPE must be on standard error,
        // and the run must still end with its completion line.
        QVERIFY2(errors.contains("ORA-00904: \"NOPE\": invalid identifier"), errors.constData());
        QVERIFY(errors.contains("Query Complete"));
    }

    // --format writes the rows in the format named; a workbook needs a file and holds one
    // worksheet per SELECT; an unknown format is refused before anything runs.
    void formats() {
        const QString twoSelects =
            script("SELECT deptno, dname FROM dept WHERE deptno = 10;\nSELECT 2.5 AS x FROM dual;");
        const QString json = home.filePath("rows.json");
        QByteArray errors;
        // JSON output goes to the named file. The run must succeed before the file is read.
        QCOMPARE(
            run({"--run",
                 script("SELECT deptno, dname FROM dept WHERE deptno <= 20 ORDER BY "
                        "deptno;"),
                 "--data-source", "demo", "--user", "scott", "--output", json, "--format", "json"},
                &errors),
            0);
        QFile jsonFile(json);
        QVERIFY(jsonFile.open(QIODevice::ReadOnly));
        QJsonParseError parsed;
        // The top level must be an array of row objects keyed by column name, and it must parse
        // without error.
        const QJsonArray rows = QJsonDocument::fromJson(jsonFile.readAll(), &parsed).array();
        QCOMPARE(parsed.error, QJsonParseError::NoError);
        // deptno <= 20 leaves two departments. ORDER BY makes rows[1] department 20, and toInt()
        // reading 20 shows that numbers are written as JSON numbers.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].toObject()["DEPTNO"].toInt(), 20);
        QCOMPARE(rows[1].toObject()["DNAME"].toString(), QString("RESEARCH"));

        const QString book = home.filePath("rows.xlsx");
        // The same two-statement script as a workbook: it must succeed, with one worksheet per
        // SELECT.
        QCOMPARE(run({"--run", twoSelects, "--data-source", "demo", "--user", "scott", "--output",
                      book, "--format", "xlsx"},
                     &errors),
                 0);
        QProcess unzip;
        // unzip -p prints the named archive members one after the other on standard output, so
        // both the workbook list and the second sheet can be searched in one buffer.
        unzip.start("unzip", {"-p", book, "xl/workbook.xml", "xl/worksheets/sheet2.xml"});
        // The workbook check needs an unzip program. Without one, the rest of the case is skipped.
        if (!unzip.waitForFinished(20000) || unzip.exitCode() != 0)
            QSKIP("no unzip to read the workbook with");
        const QByteArray parts = unzip.readAllStandardOutput();
        // Worksheets are named by the position of their result in the script.
        QVERIFY2(parts.contains("<sheet name=\"Result 1\"") &&
                     parts.contains("<sheet name=\"Result 2\""),
                 parts.constData());
        // Row 2 holds the value because row 1 is the header. A bare <v> without a string type
        // means 2.5 was stored as a number.
        QVERIFY2(parts.contains("<c r=\"A2\"><v>2.5</v></c>"), parts.constData());

        // A workbook has nowhere to go on standard output, so leaving out --output is refused with
        // status 2 before the script runs.
        QCOMPARE(run({"--run", twoSelects, "--data-source", "demo", "--user", "scott", "--format",
                      "xlsx"},
                     &errors),
                 2);
        QVERIFY2(errors.contains("needs --output"), errors.constData());
        // An unknown format name is refused with status 2, and the message lists the accepted
        // formats, starting with csv.
        QCOMPARE(run({"--run", twoSelects, "--data-source", "demo", "--user", "scott", "--format",
                      "xml"},
                     &errors),
                 2);
        QVERIFY2(errors.contains("--format takes csv"), errors.constData());
    }

    // The script is one transaction: committed at the end, rolled back with --no-commit, and
    // with --stop-on-error it stops at the failure and rolls back.
    void scriptTransaction() {
        const QString output = home.filePath("tx.csv");
        const auto locOf40 = [&] {
            QByteArray errors;
            run({"--run", script("SELECT loc FROM dept WHERE deptno = 40;"), "--data-source",
                 "demo", "--user", "scott", "--output", output},
                &errors);
            QFile file(output);
            file.open(QIODevice::ReadOnly);
            return QString::fromUtf8(file.readAll()).split("\r\n").value(1);
        };
        const QString before = locOf40();
        QVERIFY(!before.isEmpty());
        // Runs an UPDATE of department 40 to the given value, followed by the optional extra
        // statements in then. Returns the exit status with standard error as text.
        const auto change = [&](const QString &value, const QStringList &extra,
                                const QString &then = {}) {
            QByteArray errors;
            QStringList arguments = {
                "--run",
                script("UPDATE dept SET loc = '" + value + "' WHERE deptno = 40;\n" + then),
                "--data-source",
                "demo",
                "--user",
                "scott"};
            const int status = run(arguments + extra, &errors);
            return std::make_pair(status, QString::fromUtf8(errors));
        };
        // With --no-commit the run still succeeds, but the change is rolled back at the end and a
        // new session sees the old location.
        auto [status, errors] = change("NOT KEPT", {"--no-commit"});
        QCOMPARE(status, 0);
        QVERIFY2(errors.contains("Rollback complete."), qPrintable(errors));
        QCOMPARE(locOf40(), before);

        // The failing SELECT comes between the UPDATE and a DELETE of every employee. With
        // --stop-on-error the run must end at the failure, roll the UPDATE back, and never reach
        // the DELETE.
        std::tie(status, errors) =
            change("STOPPED", {"--stop-on-error"}, "SELECT nope FROM dual;\nDELETE FROM emp;");
        QCOMPARE(status, 1);
        QVERIFY2(errors.contains("Rollback complete."), qPrintable(errors));
        QCOMPARE(locOf40(), before);
        // emp holds 14 rows (the count in batchWithAFailingStatement), so this message would
        // appear only if the DELETE had run.
        QVERIFY2(!errors.contains("14 rows deleted"), qPrintable(errors)); // it stopped

        // With no option, the script's changes are committed at the end and a later run sees them.
        std::tie(status, errors) = change("KEPT", {});
        QCOMPARE(status, 0);
        QVERIFY2(errors.contains("Commit complete."), qPrintable(errors));
        QCOMPARE(locOf40(), QString("KEPT"));
        // Puts the original location back. The home, and with it the sample database, lasts for
        // every later case.
        change(before, {});
    }

    // --define gives bind variables their values; a statement missing one fails with ORA-01008.
    void definedBindVariables() {
        const QString output = home.filePath("binds.csv");
        QByteArray errors;
        const QString sql = script("SELECT ename FROM emp WHERE empno = :id;\n"
                                   "SELECT dname FROM dept WHERE deptno = :dept;");
        // Bind names match in either letter case and with or without the leading colon. "id" fills
        // :id and ":DEPT" fills :dept.
        QCOMPARE(run({"--run", sql, "--data-source", "demo", "--user", "scott", "--output", output,
                      "--define", "id=7839", "--define", ":DEPT=10"},
                     &errors),
                 0);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).split("\r\n"),
                 QStringList({"ENAME", "KING", "", "DNAME", "ACCOUNTING", "", ""}));
        // With :dept left without a value, the first statement still runs and the second fails
        // with ORA-01008, giving exit status 1.
        QCOMPARE(run({"--run", sql, "--data-source", "demo", "--user", "scott", "--output", output,
                      "--define", "id=7839"},
                     &errors),
                 1);
        QVERIFY2(errors.contains("ORA-01008: not all variables bound"), errors.constData());
        // A definition with an empty name is refused as a bad argument (status 2) before anything
        // connects.
        QCOMPARE(run({"--run", sql, "--data-source", "demo", "--user", "scott", "--define", "=1"},
                     &errors),
                 2);
    }

    void successAndThePasswordAskedFor() {
        QByteArray errors;
        // No password in the environment, so the program must take it from standard input, which
        // the run fills with one line. Status 0 shows it was read and accepted.
        const int status = run({"--run", script("SELECT 1 FROM dual;"), "--data-source", "demo",
                                "--user", "scott", "--output", home.filePath("one.csv")},
                               &errors, "tiger\n", false);
        QCOMPARE(status, 0);
    }

    void noPasswordOnTheCommandLine() {
        // Both the long and the short spelling are refused with status 2, and the message says
        // why, even though a correct password is also in the environment.
        for (const char *option : {"--password", "-p"}) {
            QByteArray errors;
            const int status = run({"--run", script("SELECT 1 FROM dual;"), "--data-source", "demo",
                                    "--user", "scott", option, "tiger"},
                                   &errors);
            QCOMPARE(status, 2);
            QVERIFY2(errors.contains("never taken from the command line"), errors.constData());
        }
    }

    // The previous results stay when nothing new was written whole: a failed log-on, a
    // script whose statements all fail; the script itself is never the output.
    void previousResultsKept() {
        const QString output = home.filePath("kept.csv");
        // Puts a known marker text into the output file before each run, so a run that replaced it
        // would show.
        const auto previous = [&] {
            QFile file(output);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write("earlier results\n");
        };
        const auto contents = [&] {
            QFile file(output);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        };
        QByteArray errors;
        previous();
        // An unknown data source fails the log-on (status 3) before any result exists, so the
        // output file must keep the marker.
        QCOMPARE(run({"--run", script("SELECT 1 FROM dual;"), "--data-source", "NOWHERE", "--user",
                      "scott", "--output", output},
                     &errors),
                 3);
        QCOMPARE(contents(), QByteArray("earlier results\n"));
        // Every statement fails, so nothing whole was written and the marker stays.
        QCOMPARE(run({"--run", script("SELECT nope FROM dual;"), "--data-source", "demo", "--user",
                      "scott", "--output", output},
                     &errors),
                 1);
        QCOMPARE(contents(), QByteArray("earlier results\n"));
        // Naming the script itself as the output is refused with status 2, and the script's text
        // is checked to be unchanged afterwards.
        const QString self = script("SELECT 1 FROM dual;");
        QCOMPARE(run({"--run", self, "--data-source", "demo", "--user", "scott", "--output", self},
                     &errors),
                 2);
        QVERIFY2(errors.contains("is the script itself"), errors.constData());
        QFile kept(self);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("SELECT 1 FROM dual;"));
    }

    // A write that fails is an error, not "N rows": a device with no space, named as the
    // output or given as standard output.
    void fullDiskIsAnError() {
        // /dev/full accepts opening and fails every write for lack of space. Where it does not
        // exist the case cannot be made, so it is skipped.
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full here");
        QByteArray errors;
        // The first SELECT's write fails, so the run ends with status 1 and no row count is
        // reported for it.
        QCOMPARE(run({"--run", script("SELECT * FROM emp;\nSELECT * FROM dept;"), "--data-source",
                      "demo", "--user", "scott", "--output", "/dev/full"},
                     &errors),
                 1);
        QVERIFY2(errors.contains("could not be written to /dev/full"), errors.constData());
        QVERIFY2(!errors.contains(" rows"), errors.constData());
        // The rest of the script is skipped for that reason, not as if cancelled, and the
        // run's own objects stay on their thread.
        QVERIFY2(errors.contains("The rest of the script was not run."), errors.constData());
        QVERIFY2(!errors.contains("cancelled") && !errors.contains("QObject"), errors.constData());
        // The output must still be the device and not a regular file put in its place.
        QVERIFY(!QFileInfo("/dev/full").isFile()); // still the device
    }

    // --run=script works as --run script, and a script in Windows-1252 reads as the window
    // reads it.
    void equalsFormAndLatinScript() {
        const QString path = home.filePath("latin.sql");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The literal holds a single non-ASCII byte that is not valid UTF-8 on its own. The file
        // is written as raw bytes, not through QString.
        file.write("SELECT 'Caf\xe9' AS word FROM dual;");
        file.close();
        const QString output = home.filePath("latin.csv");
        QByteArray errors;
        // --run=path, with the path joined to the option by '=', must behave as the two-argument
        // form.
        QCOMPARE(
            run({"--run=" + path, "--data-source", "demo", "--user", "scott", "--output", output},
                &errors),
            0);
        QFile csv(output);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Only the header and the first value are compared. The byte from the script must come
        // back in the CSV as the two-byte UTF-8 sequence given here.
        QCOMPARE(QString::fromUtf8(csv.readAll()).split("\r\n").mid(0, 2),
                 QStringList({"WORD", QString::fromUtf8("Caf\xc3\xa9")}));
    }

    // A password typed in a statement is not kept in the history, and the program's folders
    // are the user's alone.
    void secretsAndFoldersArePrivate() {
        QByteArray errors;
        // The status is not checked. The case is about what stays on disk after a statement that
        // sets a password.
        run({"--run", script("ALTER USER scott IDENTIFIED BY Hunter2Secret;\nSELECT 1 FROM dual;"),
             "--data-source", "demo", "--user", "scott", "--output", home.filePath("s.csv")},
            &errors);
        // The program's data folder under XDG_DATA_HOME, which run() pointed into the home.
        const QDir data(home.filePath("data/Brindlemark"));
        // The history database must exist, so the search below looks at real history and not at an
        // empty folder.
        QVERIFY(data.exists("history.db"));
        // Every file in the data folder is searched for the password text given in the script.
        for (const QString &name : data.entryList(QDir::Files)) {
            QFile file(data.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("Hunter2Secret"), qPrintable(name));
        }
        for (const QString &folder :
             {home.filePath("data/Brindlemark"), home.filePath("config/Brindlemark")}) {
            // Any group or other permission bit found on a folder or file fails the check. Only
            // the owner's bits may be set.
            const QFileDevice::Permissions others =
                QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            QVERIFY2(QFileInfo(folder).exists(), qPrintable(folder));
            QVERIFY2(!(QFileInfo(folder).permissions() & others), qPrintable(folder));
            // The files in them too: the history, the sample database and their journals.
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                QVERIFY2(!(QFileInfo(file).permissions() & others), qPrintable(file));
            }
        }
    }

    // An unknown data source ends the run with status 3 and a connection message on standard
    // error.
    void failedLogOn() {
        QByteArray errors;
        QCOMPARE(run({"--run", script("SELECT 1 FROM dual;"), "--data-source", "NOWHERE", "--user",
                      "scott"},
                     &errors),
                 3);
        QVERIFY2(errors.contains("Database connection problem"), errors.constData());
    }

    // --dbms-output writes PL/SQL's output lines to standard error: through the Oracle engine
    // (the stand-in client library found as libclntsh.so on the library path); the embedded
    // engine says once that it has none.
    void dbmsOutput() {
        QByteArray errors;
        // The sample database runs through the embedded engine, which has no PL/SQL output to
        // give.
        QCOMPARE(
            run({"--run", script("SELECT 1 FROM dual;\nSELECT 2 FROM dual;\n"), "--data-source",
                 "demo", "--user", "scott", "--output", home.filePath("out.csv"), "--dbms-output"},
                &errors),
            0);
        // The notice appears exactly once for the run, even though the script holds two
        // statements.
        QCOMPARE(errors.count("runs no PL/SQL"), 1);

        // The stand-in serves the sample database that run made.
        QDirIterator found(home.filePath("data"), {"demo.db"}, QDir::Files,
                           QDirIterator::Subdirectories);
        QVERIFY(found.hasNext());
        const QString database = found.next();
        QDir(home.path()).mkpath("lib");
        // QFile::link does not replace an existing file, so any link left by an earlier run is
        // removed first.
        QFile::remove(home.filePath("lib/libclntsh.so"));
        QVERIFY(QFile::link(BM_FAKEOCI_PATH, home.filePath("lib/libclntsh.so")));
        // Extra environment for run(): the lib folder on the library search path, where
        // libclntsh.so is found, and the sample database file for BM_FAKEOCI_DATABASE.
        const QStringList oracle = {"LD_LIBRARY_PATH=" + home.filePath("lib"),
                                    "BM_FAKEOCI_DATABASE=" + database};
        // An anonymous block ended by a lone "/" line. Its second line holds non-ASCII text, so
        // the output must keep its encoding through to standard error.
        const QString block = script("BEGIN\n  DBMS_OUTPUT.PUT_LINE('Hello from PL/SQL');\n"
                                     "  DBMS_OUTPUT.PUT_LINE('Grüße');\nEND;\n/\n");
        // The ORCL data source goes through the Oracle engine with the extra environment above.
        // With --dbms-output, both lines must reach standard error in order.
        QCOMPARE(run({"--run", block, "--data-source", "ORCL", "--user", "scott", "--dbms-output"},
                     &errors, {}, true, oracle),
                 0);
        QVERIFY2(errors.contains("Hello from PL/SQL\nGrüße\n"), errors.constData());
        // The same block without --dbms-output must still succeed but print none of its output
        // lines.
        QCOMPARE(run({"--run", block, "--data-source", "ORCL", "--user", "scott"}, &errors, {},
                     true, oracle),
                 0);
        QVERIFY2(!errors.contains("Hello from PL/SQL"), errors.constData());
    }

    // A script written for SQL*Plus, as Oracle's sample schemas are: its commands skipped and
    // said so, its DDL and data loaded, its keys enforced afterwards.
    void oracleStyleScript() {
        // Storage clauses, q-quoted literals, an identity column, a public synonym and SQL*Plus
        // commands all in one script. Only the last INSERT is meant to fail.
        const QString script = this->script(
            "REM A schema of our own: regions and offices\n"
            "SET ECHO OFF\n"
            "SET DEFINE OFF\n"
            "PROMPT Creating the tables ...\n"
            "CREATE TABLE regions (region_id NUMBER CONSTRAINT region_id_nn NOT NULL,\n"
            "  region_name VARCHAR2(25 CHAR)) TABLESPACE users;\n"
            "CREATE UNIQUE INDEX reg_id_pk ON regions (region_id) TABLESPACE users;\n"
            "ALTER TABLE regions ADD (CONSTRAINT reg_id_pk PRIMARY KEY (region_id));\n"
            "CREATE TABLE offices (office_id NUMBER(4), city VARCHAR2(30) NOT NULL,\n"
            "  region_id NUMBER) PCTFREE 10 STORAGE (INITIAL 64K) NOLOGGING;\n"
            "ALTER TABLE offices ADD (CONSTRAINT off_pk PRIMARY KEY (office_id) USING INDEX,\n"
            "  CONSTRAINT off_reg_fk FOREIGN KEY (region_id) REFERENCES regions (region_id)\n"
            "  ON DELETE SET NULL);\n"
            "COMMENT ON TABLE offices IS q'[The company's offices; one a city]';\n"
            "CREATE SEQUENCE offices_seq START WITH 10 INCREMENT BY 10;\n"
            "INSERT INTO regions VALUES (1, 'Europe');\n"
            "INSERT INTO regions VALUES (2, q'{Asia & Pacific}');\n"
            "INSERT INTO offices VALUES (offices_seq.NEXTVAL, 'Zürich', 1);\n"
            "INSERT INTO offices VALUES (offices_seq.NEXTVAL, 'Tokyo', 2)\n"
            "/\n"
            "CREATE OR REPLACE VIEW office_v AS SELECT o.office_id, o.city, r.region_name\n"
            "  FROM offices o LEFT JOIN regions r ON r.region_id = o.region_id WITH READ ONLY;\n"
            "ALTER TABLE offices MODIFY (city VARCHAR2(40));\n"
            "CREATE TABLE visits (visit_id NUMBER GENERATED BY DEFAULT AS IDENTITY,\n"
            "  office_id NUMBER REFERENCES offices, visited DATE);\n"
            "ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-YYYY';\n"
            "INSERT INTO visits VALUES (5, 10, '03-MAR-2026');\n"
            "ALTER TABLE visits MODIFY visit_id GENERATED BY DEFAULT AS IDENTITY\n"
            "  (START WITH LIMIT VALUE);\n"
            "INSERT INTO visits (office_id, visited) VALUES (20, '04-MAR-2026');\n"
            "CREATE PUBLIC SYNONYM all_visits FOR visits;\n"
            "COMMIT;\n"
            "DELETE FROM regions WHERE region_id = 1;\n"
            "SELECT * FROM office_v ORDER BY office_id;\n"
            "SELECT comments FROM user_tab_comments WHERE table_name = 'OFFICES';\n"
            "SELECT visit_id, TO_CHAR(visited) FROM all_visits ORDER BY 1;\n"
            "INSERT INTO offices VALUES (99, 'Atlantis', 9);\n");
        const QString output = home.filePath("loaded.csv");
        // An empty file is an empty database to SQLite.
        QFile database(home.filePath("empty.sqlite"));
        // Creates an empty file that is opened as the database for this run.
        QVERIFY(database.open(QIODevice::WriteOnly | QIODevice::Truncate));
        database.close();
        QByteArray errors;
        // A file path given as the data source opens that file as the database.
        const int status = run({"--run", script, "--data-source", home.filePath("empty.sqlite"),
                                "--user", "scott", "--output", output},
                               &errors);
        QCOMPARE(status, 1); // the last insert names a region there is none of
        const QString said = QString::fromUtf8(errors);
        // Exactly four notices of skipped SQL*Plus commands. Each names the command, as the PROMPT
        // line shows.
        QCOMPARE(said.count("SQL*Plus command skipped: "), 4);
        QVERIFY2(said.contains("SQL*Plus command skipped: PROMPT Creating the tables ..."),
                 errors.constData());
        // A single ORA- error in the whole run: every other statement was accepted.
        QCOMPARE(said.count("ORA-"), 1);
        // The final INSERT names region 9, which does not exist, so the foreign key refuses it
        // with ORA-02291.
        QVERIFY2(said.contains("ORA-02291: integrity constraint violated - parent key not found"),
                 errors.constData());
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Offices 10 and 20 come from the sequence that starts at 10 and steps by 10. Deleting
        // region 1 set Zürich's region to null through ON DELETE SET NULL, so its REGION_NAME is
        // empty. The q-quoted 'Asia & Pacific' keeps its '&' because SET DEFINE OFF came first.
        // Visit 5 was given explicitly, and START WITH LIMIT VALUE makes the next generated
        // identity 6. Dates come out in the DD-MON-YYYY session format.
        QCOMPARE(
            QString::fromUtf8(file.readAll()).split("\r\n"),
            QStringList({"OFFICE_ID,CITY,REGION_NAME", "10,Zürich,", "20,Tokyo,Asia & Pacific", "",
                         "COMMENTS", "The company's offices; one a city", "",
                         "VISIT_ID,TO_CHAR(VISITED)", "5,03-MAR-2026", "6,04-MAR-2026", "", ""}));
    }

    // Substitution variables take their values from --define; one without is said before
    // anything runs.
    void substitutionVariables() {
        // Two substitution variables: &tab, where a table name goes, and &no, where a number goes.
        const QString script = this->script("SELECT dname FROM &tab WHERE deptno = &no;\n");
        QByteArray errors;
        // Only no is defined, so the run is refused with status 2 before connecting, and the
        // message names the missing &tab.
        QCOMPARE(
            run({"--run", script, "--data-source", "demo", "--user", "scott", "--define", "no=10"},
                &errors),
            2);
        QVERIFY2(errors.contains("the script uses &tab; give each its value with --define"),
                 errors.constData());
        const QString output = home.filePath("substituted.csv");
        // TAB in capitals fills &tab, because names are looked up in capital letters. The SELECT
        // then runs on dept.
        QCOMPARE(run({"--run", script, "--data-source", "demo", "--user", "scott", "--define",
                      "no=10", "--define", "TAB=dept", "--output", output},
                     &errors),
                 0);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QString("DNAME\r\nACCOUNTING\r\n\r\n"));
    }
};

QTEST_MAIN(tst_command_line)
#include "tst_command_line.moc"
