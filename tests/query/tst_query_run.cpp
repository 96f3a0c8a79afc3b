// Running SQL through a query window on the sample database: batches, SELECT output to the grid,
// the text pane and a file, the plan and the statistics.

#include "RunAndWait.h"
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "db/modDatabase.h"
#include "editor/SqlEditor.h"
#include "query/PlanAndStats.h"
#include "query/PlanTree.h"
#include "query/QueryRunner.h"
#include "query/ResultGrid.h"
#include "query/frmBindVariables.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

// Drives frmQuery windows against a freshly opened sample database and checks message lines, grid
// cells, result tabs, written files and plan output.
class tst_query_run : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // Its answer queues (fileAnswers, buttonAnswers, dialogHandlers) are used up in order by the
    // prompts a run raises, and messages and fileDialogs record what was shown. init clears only
    // the records, so a test must queue every answer it needs.
    ScriptedPrompt prompt;

    // Splitting on line feeds keeps the pane's leading empty line as an empty first element, which
    // the expected lists start with.
    static QStringList messageLines(frmQuery &window) {
        return window.txtMessage->toPlainText().split('\n');
    }

    // A failing QVERIFY here returns only from this helper, so the calling test carries on to its
    // own checks.
    static void run(frmQuery &window, const QString &sql) {
        window.txtSQL->setPlainText(sql);
        QVERIFY(runAndWait(window));
    }

    // Each top-level row of the statistics list becomes "name=value", in display order.
    static QStringList stats(frmQuery &window) {
        QStringList items;
        for (int i = 0; i < window.lvwStats->topLevelItemCount(); ++i)
            items << window.lvwStats->topLevelItem(i)->text(0) + "=" +
                         window.lvwStats->topLevelItem(i)->text(1);
        return items;
    }

private slots:
    // Every test starts with the sample database file deleted, a new connection, a plan table and
    // the C locale, so decimal points and figures are fixed.
    void init() {
        AppOptions = {"Grid", 1, 0, "", 0, 1};
        QLocale::setDefault(QLocale::c());
        QFile::remove(sampleDatabasePath());
        Close_Connection();
        Build_Connection_String("demo", "scott", "tiger");
        QVERIFY(Open_Connection());
        cnDatabase->execute(planTableStatement().toStdString());
        prompt.messages.clear();
        prompt.fileDialogs.clear();
        prompt.dialogs.clear();
    }
    // Closed after each test so no connection carries over into the next test's init.
    void cleanup() { Close_Connection(); }

    // A failing statement does not stop the batch: the later two-line SELECT still runs and fills
    // the grid. The failure changes the status text and moves the view to the messages tab,
    // although statistics was selected.
    void batchWithAFailure() {
        frmQuery window;
        window.selectTab("statistics");
        run(window, "SELECT ename FROM emp WHERE deptno = 10;\n"
                    "INSERT INTO bonus VALUES ('X', 'Y', 1, 2);\n"
                    "SELECT * FROM nowhere;\n"
                    "SELECT dname\nFROM dept");
        // The error line shows the third statement with a leading space. The line break that
        // followed the semicolon is turned into a space by errorLine.
        QCOMPARE(
            messageLines(window),
            QStringList({"", "Query Complete.", "Query Complete", "1 row inserted.",
                         "ORA-00942: table or view does not exist    ( SELECT * FROM nowhere...)",
                         "Query Complete."}));
        QCOMPARE(window.statusPanel(1)->text(), QString("Query batch complete with errors."));
        QCOMPARE(window.selectedTabKey(), QString("messages"));
        QCOMPARE(window.visiblePane(), window.txtMessage);
        QVERIFY(window.runner().BatchHasErrors);
        // The last statement spans two lines and ran whole.
        QCOMPARE(window.grdResults->Rows(), 5);
        QCOMPARE(window.grdResults->TextMatrix(0, 1), QString("DNAME"));
        QCOMPARE(window.statusPanel("reccount")->text(), QString("4 rows"));
    }

    // Every result of a batch: a tab each above the grid, the last one shown; a tab brings its
    // rows back; one result alone shows no tabs.
    void everyResultOfABatch() {
        frmQuery window;
        run(window, "SELECT dname FROM dept;\nUPDATE bonus SET sal = 1;\n"
                    "SELECT ename FROM emp WHERE deptno = 10;\n  select 1 x\nfrom dual");
        QTabBar *tabs = window.tabResultSets;
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QString("Result 1"));
        QCOMPARE(tabs->tabToolTip(2), QString("select 1 x"));
        QCOMPARE(tabs->currentIndex(), 2);
        QVERIFY(tabs->isVisibleTo(&window));
        QCOMPARE(window.grdResults->TextMatrix(0, 1), QString("X"));
        QVERIFY(window.grdResults->geometry().top() >= tabs->geometry().bottom());
        tabs->setCurrentIndex(1);
        // Result 2 holds the heading plus the three employees of department 10.
        QCOMPARE(window.grdResults->Rows(), 4);
        QCOMPARE(window.grdResults->TextMatrix(1, 1), QString("CLARK"));
        tabs->setCurrentIndex(0);
        QCOMPARE(window.grdResults->TextMatrix(0, 1), QString("DNAME"));
        QCOMPARE(window.grdResults->Rows(), 5);
        // The statistics keep the last result's count.
        QCOMPARE(window.statusPanel("reccount")->text(), QString("1 rows"));
        window.selectTab("messages");
        QVERIFY(!tabs->isVisibleTo(&window));
        window.selectTab("results");
        QVERIFY(tabs->isVisibleTo(&window));
        run(window, "SELECT dname FROM dept");
        QCOMPARE(tabs->count(), 1);
        QVERIFY(!tabs->isVisibleTo(&window));
        QCOMPARE(window.grdResults->Rows(), 5);
    }

    // Placeholders open the Bind Variables dialog, one row per name; the values run with the
    // batch and are offered again next time; Cancel runs nothing and says so.
    void bindVariablesAsked() {
        frmQuery window;
        QStringList offered;
        // Returning result() after accept reports the dialog as accepted, which lets the batch run
        // with these values.
        prompt.dialogHandlers.enqueue([&](QDialog &dialog) {
            auto &binds = static_cast<frmBindVariables &>(dialog);
            for (const auto &row : binds.rows)
                offered << row.name;
            binds.rows[0].value->setText("7839");
            binds.rows[0].type->setCurrentIndex(1); // Number
            binds.rows[1].value->setText("1981-11-17");
            binds.rows[1].type->setCurrentIndex(2); // Date
            binds.accept();
            return binds.result();
        });
        const QString sql = "SELECT ename FROM emp WHERE empno = :id AND hiredate = :hired;\n"
                            "SELECT ename FROM emp WHERE empno = :ID";
        run(window, sql);
        // :id and :ID share one row, so names match without regard to case. Rows are offered in
        // order of first appearance.
        QCOMPARE(offered, QStringList({"id", "hired"}));
        QCOMPARE(window.grdResults->TextMatrix(1, 1), QString("KING"));
        QCOMPARE(window.tabResultSets->count(), 2);

        // A value of the wrong type keeps the dialog open with the reason.
        QString refused;
        // accept() with a non-number in a Number row leaves the dialog open with the reason shown.
        // The handler then returns Rejected itself to stand for Cancel.
        prompt.dialogHandlers.enqueue([&](QDialog &dialog) {
            auto &binds = static_cast<frmBindVariables &>(dialog);
            offered = {binds.rows[0].value->text(), binds.rows[1].value->text()};
            binds.rows[0].value->setText("seven");
            binds.accept();
            refused = binds.lblProblem->text();
            return int(QDialog::Rejected);
        });
        run(window, sql);
        QCOMPARE(offered, QStringList({"7839", "1981-11-17"})); // remembered
        QVERIFY2(refused.startsWith(":id is not a number"), qPrintable(refused));
        QCOMPARE(messageLines(window).value(1),
                 QString("The batch was not run: no values were given for its bind variables."));
        // A cancelled batch leaves no result tabs, not even those of the previous run.
        QCOMPARE(window.tabResultSets->count(), 0);
    }

    // A script's substitution variables are asked for (text only) and written into its
    // statements; DEFINE lines give theirs, SET DEFINE OFF leaves & as it stands.
    void substitutionVariablesAsked() {
        frmQuery window;
        QStringList offered;
        QString title;
        bool typesAsked = false, firstFocused = false;
        // Only dept is asked, because the DEFINE line supplies tab. The dialog is the bind dialog
        // under another title, with its type choices hidden.
        prompt.dialogHandlers.enqueue([&](QDialog &dialog) {
            auto &values = static_cast<frmBindVariables &>(dialog);
            title = values.windowTitle();
            // Typing goes to the first value as the dialog opens.
            firstFocused = values.focusWidget() == values.rows[0].value;
            for (const auto &row : values.rows) {
                offered << row.name;
                typesAsked = typesAsked || row.type->isVisibleTo(&values);
            }
            values.rows[0].value->setText("10");
            values.accept();
            return values.result();
        });
        run(window, "DEFINE tab = emp\n"
                    "SELECT COUNT(*) FROM &tab WHERE deptno = &dept;\n"
                    "SET DEFINE OFF\n"
                    "SELECT 'AT&T' FROM dual");
        QCOMPARE(title, QString("Substitution Variables"));
        QCOMPARE(offered, QStringList({"dept"}));
        QVERIFY(!typesAsked);
        QVERIFY(firstFocused);
        QCOMPARE(window.tabResultSets->count(), 2);
        window.tabResultSets->setCurrentIndex(0);
        // Three employees work in department 10, and that count reaches the first result once
        // &dept is replaced by the typed 10.
        QCOMPARE(window.grdResults->TextMatrix(1, 1), QString("3"));
        window.tabResultSets->setCurrentIndex(1);
        // SET DEFINE OFF takes effect only for the statements after it, so AT&T is sent unchanged.
        QCOMPARE(window.grdResults->TextMatrix(1, 1), QString("AT&T"));
        QVERIFY(messageLines(window).contains("SQL*Plus command skipped: DEFINE tab = emp"));
    }

    // Under manual commit a query's plan leaves nothing waiting; the user's own change still
    // waits after one.
    void planUnderManualCommit() {
        // init does not reset the commit mode, so the test switches it back at its end.
        Apply_Commit_Mode(true);
        frmQuery window;
        window.chkShowPlan->click();
        run(window, "SELECT * FROM dept");
        QVERIFY(window.tvwPlan->topLevelItemCount() > 0);
        QVERIFY(!Uncommitted_Changes());
        // The UPDATE's pending change must survive the plan work done for the SELECT after it.
        run(window, "UPDATE bonus SET sal = 99;\nSELECT * FROM dept");
        QVERIFY(Uncommitted_Changes());
        Rollback_Changes();
        QVERIFY(!Uncommitted_Changes());
        Apply_Commit_Mode(false);
    }

    // Under autocommit a typed ROLLBACK says it undoes nothing instead of seeming to succeed.
    void rollbackUnderAutocommit() {
        frmQuery window;
        run(window, "UPDATE bonus SET sal = 1;\nROLLBACK;");
        const QStringList lines = messageLines(window);
        QVERIFY2(lines.contains("Autocommit is on: nothing to roll back."),
                 qPrintable(lines.join('\n')));
        QVERIFY(!lines.contains("Rollback complete."));
    }

    // A batch of several SELECTs as text keeps every result, each under its statement; sent to
    // files, it asks once and writes one file per result, asking before it replaces any.
    void everyResultAsTextAndFiles() {
        // In text mode each result is preceded by "--" and its statement on one line with runs of
        // spaces and line breaks made single spaces. For example "AS  letter\nFROM dual" is shown
        // as "AS letter FROM dual". A blank line separates the results, and the UPDATE writes
        // nothing there.
        const QString batch = "SELECT deptno FROM dept WHERE deptno < 30 ORDER BY 1;\n"
                              "UPDATE bonus SET sal = 1;\nSELECT 'x' AS  letter\nFROM dual;";
        frmQuery text;
        text.cboResults->setCurrentIndex(1);
        // After the index is set, the handler is called directly to switch the output mode, as
        // every file- or text-mode test here does.
        text.cboResults_Click();
        run(text, batch);
        QCOMPARE(
            text.txtResults->toPlainText(),
            QString("-- SELECT deptno FROM dept WHERE deptno < 30 ORDER BY 1\nDEPTNO\n10\n20\n\n"
                    "-- SELECT 'x' AS letter FROM dual\nLETTER\nx\n"));

        frmQuery file;
        file.cboResults->setCurrentIndex(2);
        file.cboResults_Click();
        // One file name is asked for the whole batch. Results are written to that name numbered
        // from 1 before the extension, and the chosen name itself is never created.
        prompt.fileAnswers.enqueue(env.file("out.csv"));
        run(file, batch);
        QCOMPARE(prompt.fileDialogs.size(), 1);
        const auto contents = [&](const QString &name) {
            QFile written(env.file(name));
            return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("(none)");
        };
        // Each file has CRLF line ends and ends with an empty line.
        QCOMPARE(contents("out-1.csv"), QByteArray("DEPTNO\r\n10\r\n20\r\n\r\n"));
        QCOMPARE(contents("out-2.csv"), QByteArray("LETTER\r\nx\r\n\r\n"));
        QVERIFY(!QFileInfo::exists(env.file("out.csv")));

        // They exist now: the user is asked, and No writes nothing.
        QFile::remove(env.file("out-1.csv"));
        // With out-1.csv removed, only out-2.csv exists, so a single question names it. Answering
        // No writes neither file.
        prompt.fileAnswers.enqueue(env.file("out.csv"));
        prompt.buttonAnswers.enqueue(QMessageBox::No);
        run(file, batch);
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY2(prompt.messages[0].text.contains("out-2.csv"),
                 qPrintable(prompt.messages[0].text));
        QVERIFY(!QFileInfo::exists(env.file("out-1.csv")));
        QVERIFY(file.txtMessage->toPlainText().contains(
            "The results were not saved: no file was chosen."));
    }

    // The filter keeps the rows holding the text (any case), in any column or the one chosen,
    // and counts them; it follows a sort, stays for the next run, and Escape shows every row.
    void filteringRows() {
        frmQuery window;
        // The window is shown so that isVisible can be true for the filter bar, because Qt reports
        // a widget visible only when its window is shown.
        window.show();
        run(window, "SELECT ename, job FROM emp");
        window.showFilterBar(true);
        QVERIFY(window.filterBar->isVisible());
        QVERIFY(window.grdResults->geometry().top() >= window.filterBar->geometry().bottom());
        QCOMPARE(window.cboFilterColumn->count(), 3); // All columns, ENAME, JOB
        // "man" matches three MANAGER and four SALESMAN jobs, giving 7 of the 14 employees.
        window.txtFilter->setText("man");             // three MANAGERs and four SALESMEN
        QCOMPARE(window.lblFilterCount->text(), QString("7 of 14 rows"));
        window.txtFilter->setText("ar"); // WARD, MARTIN, CLARK; no job holds "ar"
        QCOMPARE(window.lblFilterCount->text(), QString("3 of 14 rows"));
        window.cboFilterColumn->setCurrentIndex(2); // JOB only
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the
        // filter use the new column.
        emit window.cboFilterColumn->activated(2);
        QCOMPARE(window.lblFilterCount->text(), QString("0 of 14 rows"));
        window.cboFilterColumn->setCurrentIndex(1);
        emit window.cboFilterColumn->activated(1);
        // Sorting by ENAME puts CLARK, MARTIN and WARD in rows 1 to 3 among the three "ar"
        // matches.
        window.grdResults->headingClicked(1);
        QCOMPARE(window.grdResults->TextMatrix(1, 1), QString("CLARK"));
        QCOMPARE(window.grdResults->TextMatrix(3, 1), QString("WARD"));
        window.txtFilter->setText("war"); // a filter keeps the sort and its arrow
        QVERIFY(window.grdResults->horizontalHeader()->isSortIndicatorShown());
        window.txtFilter->setText("ar");
        run(window, "SELECT ename FROM emp WHERE deptno = 30");
        // The filter text and the ENAME column carry over to the new run's six rows of department
        // 30.
        QCOMPARE(window.lblFilterCount->text(), QString("2 of 6 rows")); // WARD, MARTIN
        QTest::keyClick(window.txtFilter, Qt::Key_Escape);
        QVERIFY(!window.filterBar->isVisible());
        // Seven rows are the heading plus all six employees, shown again once Escape has closed
        // the bar.
        QCOMPARE(window.grdResults->Rows(), 7);
    }

    // Without an error the selected statistics tab stays, and the status omits "with errors".
    void batchWithoutFailureKeepsTheTab() {
        frmQuery window;
        window.selectTab("statistics");
        run(window, "select count(*) from emp;\nupdate bonus set sal = 1");
        QCOMPARE(messageLines(window),
                 QStringList({"", "Query Complete.", "Query Complete", "0 rows updated."}));
        QCOMPARE(window.statusPanel(1)->text(), QString("Query batch complete."));
        QCOMPARE(window.selectedTabKey(), QString("statistics"));
        QVERIFY(!window.runner().BatchHasErrors);
    }

    void emptyEditorFailsVisibly() {
        frmQuery window;
        // Empty text still makes one statement, and running it fails. Its error line ends in "
        // (...)" because errorLine is given empty statement text.
        run(window, "");
        QCOMPARE(messageLines(window).size(), 2);
        QVERIFY(messageLines(window)[1].endsWith("    (...)"));
        QCOMPARE(window.statusPanel(1)->text(), QString("Query batch complete with errors."));
    }

    void errorLineShowsThirtyCharactersOnOneLine() {
        // Line feeds are dropped from the message but carriage returns stay. The statement's line
        // breaks become spaces and it is cut to 30 characters, here "SELECT * FROM
        // a_table_with_a_l". "..." follows even when nothing was cut.
        QCOMPARE(
            QueryRunner::errorLine("bad\nthing\r\nhere", "SELECT *\nFROM a_table_with_a_long_name"),
            QString("badthing\rhere    (SELECT * FROM a_table_with_a_l...)"));
        QCOMPARE(QueryRunner::errorLine("x", "short"), QString("x    (short...)"));
    }

    void selectionRunsAlone() {
        frmQuery window;
        window.txtSQL->setPlainText("SELECT * FROM dept;\nSELECT * FROM emp;");
        QTextCursor cursor = window.txtSQL->textCursor();
        // Position 20 is the start of the second line, after the 19 characters and line feed of
        // the first line. The 18 characters up to 38 select exactly the second statement.
        cursor.setPosition(20);
        cursor.setPosition(38, QTextCursor::KeepAnchor);
        window.txtSQL->setTextCursor(cursor);
        QCOMPARE(window.runner().textToRun(), QString("SELECT * FROM emp;"));
        QVERIFY(runAndWait(window));
        // Fifteen rows are the heading plus the 14 employees.
        QCOMPARE(window.grdResults->Rows(), 15);
    }

    void rowLimitAndStatistics() {
        frmQuery window;
        // A limit of 10 gives 11 grid rows with the heading. The record count and the statistics
        // both report 10.
        window.txtMaxRecords->setText("10");
        run(window, "SELECT * FROM emp");
        QCOMPARE(window.grdResults->Rows(), 11);
        QCOMPARE(window.runner().figures.RecordCount, QString("10"));
        const QStringList items = stats(window);
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[0], QString("Total Records=10"));
        QVERIFY(items[1].startsWith("Cost="));
        QVERIFY(items[2].startsWith("Cardinality="));
        QVERIFY(QRegularExpression("^Retrieval Time=\\d+\\.\\d\\d seconds$")
                    .match(items[3])
                    .hasMatch());
        QVERIFY(QRegularExpression("^Display Results Time=\\d+\\.\\d\\d seconds$")
                    .match(items[4])
                    .hasMatch());
        QCOMPARE(window.statusPanel("reccount")->text(), QString("10 rows"));
    }

    void showResultsOffKeepsThePreviousStatistics() {
        frmQuery window;
        run(window, "SELECT * FROM dept");
        const QString display = window.runner().figures.DisplayTime;
        // Once results are hidden, the next run fetches nothing new. The figures stay those of the
        // four departments and the grid is left with a single row.
        window.chkShowResults->click();
        run(window, "SELECT * FROM emp");
        QCOMPARE(window.runner().figures.RecordCount, QString("4"));
        QCOMPARE(window.runner().figures.DisplayTime, display);
        QCOMPARE(stats(window).first(), QString("Total Records=4"));
        QCOMPARE(window.grdResults->Rows(), 1);
    }

    void gridTextAndFileAgree() {
        // These rows hold a comma, double quotes, padding, a line break and NULLs, to exercise the
        // CSV quoting.
        cnDatabase->execute("INSERT INTO bonus VALUES ('A, B', 'say \"hi\"', NULL, 3)");
        cnDatabase->execute("INSERT INTO bonus VALUES ('  padded  ', 'two\nlines', 1.5, NULL)");
        const QString sql = "SELECT ename, job, sal, comm FROM bonus";
        frmQuery grid;
        run(grid, sql);
        frmQuery text;
        text.cboResults->setCurrentIndex(1);
        text.cboResults_Click();
        run(text, sql);
        QCOMPARE(text.visiblePane(), text.txtResults);
        // Fields with a comma, quote or line break are quoted with inner quotes doubled, NULL
        // becomes an empty field and surrounding spaces are trimmed. The text pane shows the same
        // lines with line feeds only.
        const QString expected = "ENAME,JOB,SAL,COMM\r\n"
                                 "\"A, B\",\"say \"\"hi\"\"\",,3\r\n"
                                 "padded,\"two\nlines\",1.5,\r\n";
        QCOMPARE(text.txtResults->toPlainText(), QString(expected).replace("\r\n", "\n"));
        QCOMPARE(text.runner().figures.RecordCount, QString("2"));

        frmQuery file;
        file.cboResults->setCurrentIndex(2);
        file.cboResults_Click();
        const QString path = env.file("results.csv");
        prompt.fileAnswers.enqueue(path);
        run(file, sql);
        // The recorded dialog shows the kind, the title, the filter list and the default suffix
        // csv.
        QCOMPARE(prompt.fileDialogs,
                 QStringList{"save: Save As | Comma Separated Values (*.csv);;Text File (*.txt);;"
                             "All Files (*.*) | csv"});
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // The file holds the same CSV as the text pane plus one more CRLF that ends it.
        QCOMPARE(bytes, (expected + "\r\n").toUtf8());
        QCOMPARE(file.statusPanel("reccount")->text(), QString("2 rows"));

        // A real CSV reader reads back what the grid shows.
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty())
            QSKIP("no python3 to read the file with");
        QProcess reader;
        // Python's csv module parses the written file independently, and its rows are printed as
        // JSON for comparison.
        reader.start(python, {"-c",
                              "import csv,json,sys; print(json.dumps(list(csv.reader("
                              "open(sys.argv[1], newline='', encoding='utf-8')))))",
                              path});
        QVERIFY(reader.waitForFinished(20000));
        const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), 4);
        QVERIFY(rows[3].toArray().isEmpty()); // the empty line that ends the file
        // Grid column 0 is skipped, so field c-1 of each parsed row is compared with grid column
        // c, trimmed as in the file. Row 0 is the heading.
        for (int r = 0; r < 3; ++r)
            for (int c = 1; c <= 4; ++c)
                QCOMPARE(rows[r].toArray()[c - 1].toString(),
                         grid.grdResults->TextMatrix(r, c).trimmed());
    }

    void fileDialogCancelledOrWriteFailed() {
        frmQuery window;
        window.cboResults->setCurrentIndex(2);
        window.cboResults_Click();
        // No file answer is queued, so the save dialog counts as cancelled.
        run(window, "SELECT * FROM dept"); // no answer: cancelled
        // Said in the messages pane instead of "Query Complete."; no rows claimed as written.
        QVERIFY(prompt.messages.isEmpty());
        QCOMPARE(window.txtMessage->toPlainText(),
                 QString("\nThe results were not saved: no file was chosen."));
        QCOMPARE(window.statusPanel("reccount")->text(), QString());
        QVERIFY(QDir(env.path()).entryList({"*.sql"}).isEmpty());
        // A write that cannot complete is reported with its reason and replaces nothing.
        QDir().mkpath(env.file("notafile.csv"));
        prompt.fileAnswers.enqueue(env.file("notafile.csv"));
        run(window, "SELECT * FROM dept");
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY(prompt.messages[0].text.startsWith("The results could not be saved to "));
        QCOMPARE(prompt.messages[0].icon, QMessageBox::Warning);
        QVERIFY(QFileInfo(env.file("notafile.csv")).isDir());
    }

    void planWithAndWithoutAnIndex() {
        frmQuery window;
        window.chkShowPlan->click();
        run(window, "SELECT * FROM emp");
        // The plan grid holds a PLAN heading and one row per step, indented two spaces per depth.
        // Its first column has width 0.
        QCOMPARE(window.grdEP->TextMatrix(0, 1), QString("PLAN"));
        QCOMPARE(window.grdEP->TextMatrix(1, 1),
                 QString("SELECT STATEMENT optimizer=ALL_ROWS cost=3 card =14"));
        QCOMPARE(window.grdEP->TextMatrix(2, 1),
                 QString("  TABLE ACCESS(FULL) of 'EMP' TABLE) cost=3 card =14"));
        QCOMPARE(window.grdEP->Rows(), 3);
        QCOMPARE(window.grdEP->ColWidth(0), 0);
        QCOMPARE(window.runner().figures.RecordCount,
                 QString("14")); // the plan keeps the result's count
        run(window, "SELECT ename FROM emp WHERE deptno = 20");
        // The index range scan is a third step four spaces deep, making four rows with the
        // heading.
        QCOMPARE(window.grdEP->Rows(), 4); // the second plan replaced the first
        QVERIFY(window.grdEP->TextMatrix(3, 1).startsWith(
            "    INDEX(RANGE SCAN) of 'EMP_DEPTNO_IX' INDEX) cost="));
        // The statistics sum the steps' figures.
        QVERIFY2(QRegularExpression("^Cost=\\d+$").match(stats(window).value(1)).hasMatch(),
                 qPrintable(stats(window).value(1)));
        QCOMPARE(messageLines(window).last(), QString("Query Complete."));
    }

    // The plan of a join as a tree: each step under its parent, expanded, with its figures;
    // the columns the engine leaves empty are hidden.
    void planTreeOfAJoin() {
        frmQuery window;
        window.chkShowPlan->click();
        run(window, "SELECT e.ename, d.dname FROM emp e JOIN dept d ON d.deptno = e.deptno "
                    "WHERE e.empno = 7839");
        PlanTree *tree = window.tvwPlan;
        QCOMPARE(tree->topLevelItemCount(), 1);
        const auto row = [](QTreeWidgetItem *item) {
            return QStringList{item->text(0), item->text(1), item->text(2)};
        };
        QTreeWidgetItem *statement = tree->topLevelItem(0);
        QCOMPARE(row(statement), QStringList({"SELECT STATEMENT", "", ""}));
        QCOMPARE(statement->childCount(), 1);
        QTreeWidgetItem *loops = statement->child(0);
        QCOMPARE(loops->text(0), QString("NESTED LOOPS"));
        QCOMPARE(loops->childCount(), 2);
        QCOMPARE(row(loops->child(0)), QStringList({"TABLE ACCESS", "BY INDEX ROWID", "EMP"}));
        QCOMPARE(row(loops->child(0)->child(0)), QStringList({"INDEX", "UNIQUE SCAN", "PK_EMP"}));
        QCOMPARE(row(loops->child(1)), QStringList({"TABLE ACCESS", "BY INDEX ROWID", "DEPT"}));
        QVERIFY(statement->isExpanded() && loops->isExpanded() && loops->child(0)->isExpanded());
        const QStringList headings = {"Operation", "Options", "Object", "Cost", "Cardinality"};
        // A column is shown exactly when its heading is one of the five above, whatever order the
        // tree uses.
        for (int column = 0; column < tree->columnCount(); ++column) {
            const QString heading = tree->headerItem()->text(column);
            QCOMPARE(tree->isColumnHidden(column), !headings.contains(heading));
        }
        // One row found by its key: the join's cardinality is 1, its cost a number.
        QCOMPARE(loops->text(4), QString("1"));
        bool number = false;
        QVERIFY(loops->text(3).toInt(&number) > 0 && number);
    }

    void planNotAvailableWithoutAConnection() {
        frmQuery window;
        window.runner().figures.PlanCost = "7";
        Close_Connection();
        // With no connection, an empty plan result shows "Not available." in column 0 and widens
        // that column so the text can be seen. The cost already held is left unchanged.
        PlanAndStats(window, window.runner().figures).showPlan(PlanResult{});
        QCOMPARE(window.grdEP->TextMatrix(0, 0), QString("Not available."));
        QVERIFY(window.grdEP->ColWidth(0) > 0);
        QCOMPARE(window.runner().figures.PlanCost, QString("7"));
        // A run after the connection is gone reports it in the messages pane.
        run(window, "SELECT * FROM emp");
        QVERIFY(messageLines(window).value(1).startsWith("Operation is not allowed"));
        QCOMPARE(window.statusPanel(1)->text(), QString("Query batch complete with errors."));
    }

    // A plan that cannot be built is said in the messages pane and fails the batch; the rows
    // already shown stay.
    void planFailureIsReported() {
        frmQuery window;
        window.chkShowPlan->click();
        // The table the program made and the session's own both gone.
        cnDatabase->execute("DROP TABLE PLAN_TABLE");
        cnDatabase->execute("DROP TABLE PLAN_TABLE");
        run(window, "SELECT * FROM dept");
        QCOMPARE(window.grdResults->Rows(), 5);
        // This failing statement is the first, so no leading line break precedes it in the error
        // line.
        QCOMPARE(messageLines(window).value(1),
                 QString("ORA-00942: table or view does not exist    (SELECT * FROM dept...)"));
        QVERIFY(window.runner().BatchHasErrors);
        QCOMPARE(window.statusPanel(1)->text(), QString("Query batch complete with errors."));
    }

    // A read-only database still shows plans: the session's plan table is its own.
    void planOnAReadOnlyDatabase() {
        Close_Connection();
        // The same sample file is reopened read-only through a URI with mode=ro.
        Build_Connection_String("file:" + sampleDatabasePath() + "?mode=ro", "scott", "tiger");
        QVERIFY(Open_Connection());
        QVERIFY(cnDatabase->readOnly());
        frmQuery window;
        window.chkShowPlan->click();
        run(window, "SELECT * FROM dept");
        QCOMPARE(window.grdEP->TextMatrix(1, 1),
                 QString("SELECT STATEMENT optimizer=ALL_ROWS cost=3 card =4"));
        QCOMPARE(messageLines(window), QStringList({"", "Query Complete."}));
        QVERIFY(!window.runner().BatchHasErrors);
    }

    void timingsUseTheLocale() {
        // formatSeconds takes nanoseconds and shows two decimals, so 250,000,000 gives 0.25. Under
        // the German locale a comma separates the decimals.
        QCOMPARE(QueryRunner::formatSeconds(250'000'000), QString("0.25 seconds"));
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(QueryRunner::formatSeconds(1'500'000'000), QString("1,50 seconds"));
        // The locale is put back so later tests in this run keep the C format, as init also
        // ensures.
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(tst_query_run)
#include "tst_query_run.moc"
