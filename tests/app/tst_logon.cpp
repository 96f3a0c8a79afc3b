// Logging on and off, the commands routed to the query window, and one session driven end to
// end as a user would.

#include "FakeSecretStore.h"
#include "LogOnAnswer.h"
#include "RunAndWait.h"
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "app/MDIMain.h"
#include "common/SelectTextOnFocus.h"
#include "common/frmTrace.h"
#include "db/ConnectionWorker.h"
#include "db/RecentConnections.h"
#include "db/embedded/SampleDatabase.h"
#include "db/frmLogin.h"
#include "db/modDatabase.h"
#include "db/oracle/OracleSession.h"
#include "editor/SqlEditor.h"
#include "query/BatchExecutor.h"
#include "query/ResultGrid.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"
#include "settings/ProgramSettings.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <dlfcn.h>

// Exercises the log-on dialog and the main window's connect, disconnect and run commands. Each
// test builds its own main window, and its Form_Load raises the log-on dialog. The ScriptedPrompt
// answers that dialog, and any later one, from its queue of handlers in the order they were
// queued. It also records each dialog's name and each message box shown, and the tests compare
// those records. Runs are started by key or menu action and awaited with waitForRun. The
// end-to-end test runs once on the sample database and once through the Oracle engine, where it
// provokes failures with functions looked up in the loaded client library.
class tst_logon : public QObject {
    Q_OBJECT
    TestEnvironment env;
    ScriptedPrompt prompt;

    // The handler is queued first, because Form_Load raises the log-on dialog and the prompt
    // answers it from the front of the queue.
    std::unique_ptr<MDIMain> started(std::function<int(QDialog &)> answer) {
        prompt.dialogHandlers.enqueue(std::move(answer));
        auto main = std::make_unique<MDIMain>();
        main->Form_Load();
        return main;
    }

private slots:
    // Each test starts from fixed options, no connection, empty prompt queues and records, and no
    // trace window. The dialog lists and trace-log counts that a test compares therefore hold only
    // its own events.
    void init() {
        AppOptions = {"Grid", 1, 0, "", 0, 1};
        Close_Connection();
        prompt.messages.clear();
        prompt.dialogs.clear();
        prompt.dialogHandlers.clear();
        if (frmTrace *trace = existingTraceWindow())
            delete trace;
    }

    void cancelAtStartUp() {
        // With false as the fourth argument the dialog ends without connecting.
        auto main = started(logOnAnswer("scott", "tiger", "demo", false));
        // Exactly one dialog, the log-on one, was shown during start-up.
        QCOMPARE(prompt.dialogs, QStringList{"frmLogin"});
        QVERIFY(!main->Connected());
        QVERIFY(main->statusPanel(2)->text().isEmpty());
        QVERIFY(main->statusPanel(3)->text().isEmpty());
        QVERIFY(main->action("mnuFileConnect")->isEnabled());
        QVERIFY(!main->action("mnuFileDisconnect")->isEnabled());
        QVERIFY(main->queryWindows().isEmpty());
        QVERIFY(main->trvObjects->topLevelItemCount() == 0);
        // Connect again: the same dialog, with what was typed.
        QStringList seen;
        // seen receives the three fields as the dialog shows them when the handler gets it.
        prompt.dialogHandlers.enqueue(logOnAnswer("scott", "tiger", "demo", true, &seen));
        main->action("mnuFileConnect")->trigger();
        QCOMPARE(seen, QStringList({"scott", "tiger", "demo"}));
        QVERIFY(main->Connected());
        // After OK the next Connect offers the same user and service name; never the password.
        prompt.dialogHandlers.enqueue(logOnAnswer("", "", "", false, &seen));
        main->mnuFileConnect_Click();
        // After the successful log-on the user and service are offered again, but the password
        // field is empty.
        QCOMPARE(seen, QStringList({"scott", "", "demo"}));
    }

    void closeBoxCountsAsCancel() {
        auto main = started([](QDialog &dialog) {
            // Closing the shown dialog gives a rejected result, and the main window keeps that
            // dialog, marked cancelled.
            auto &login = static_cast<frmLogin &>(dialog);
            login.txtServiceName->setText("demo");
            login.show();
            login.close();
            return login.result();
        });
        QVERIFY(main->heldLogin());
        QVERIFY(main->heldLogin()->Cancelled());
        QVERIFY(!main->Connected());
    }

    // Connections used lately: a failed log-on asks again with what was typed; each success
    // is remembered, the last one filled in with the focus on the password, the others on the
    // Recent menu, which also forgets one. No password is kept.
    void recentConnections() {
        // Forgets every remembered connection, so the list starts empty.
        for (const RecentConnection &connection : ::recentConnections())
            forgetConnection(connection);
        const QString second = env.file("second.db");
        // A second sample database file lets two different connections be remembered.
        bm::db::ensureSampleDatabase(second.toStdString(), sampleSchemaScript());
        // This answer is queued before started() adds its own. It names a file that does not
        // exist, so the first log-on fails, the dialog comes back, and the demo answer connects.
        prompt.dialogHandlers.enqueue(logOnAnswer("scott", "tiger", env.file("absent.db")));
        auto main = started(logOnAnswer("scott", "tiger", "demo"));
        QVERIFY(main->Connected()); // the second try
        QCOMPARE(prompt.dialogs, QStringList({"frmLogin", "frmLogin"}));
        prompt.dialogHandlers.enqueue(logOnAnswer("adams", "tiger", second));
        main->mnuFileConnect_Click();
        QVERIFY(main->Connected());
        // Both successful log-ons are remembered, the latest first.
        QCOMPARE(::recentConnections(),
                 QList<RecentConnection>({{"adams", second}, {"scott", "demo"}}));

        // A fresh dialog fills in the latest connection without its password.
        frmLogin login;
        QCOMPARE(login.txtUserId->text(), QString("adams"));
        QCOMPARE(login.txtServiceName->text(), second);
        QVERIFY(login.txtPassword->text().isEmpty());
        login.show();
        // The focus check needs an active window, which some platforms do not give.
        if (QTest::qWaitForWindowActive(&login))
            QCOMPARE(QApplication::focusWidget(), login.txtPassword);
        QMenu *menu = login.cmdRecent->menu();
        // The test emits aboutToShow by hand so the menu builds its entries without being opened.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction *item : menu->actions())
            texts << item->text();
        // The menu shows one entry per connection, a separator with empty text, and a Forget entry
        // naming the connection now in the fields.
        QCOMPARE(texts, QStringList({"adams @ " + second, "scott @ demo", "",
                                     "&Forget adams @ " + second}));
        // Picking scott @ demo copies it into the fields, so the rebuilt menu forgets that
        // connection and leaves only adams in the list.
        menu->actions()[1]->trigger();
        QCOMPARE(login.txtUserId->text(), QString("scott"));
        QCOMPARE(login.txtServiceName->text(), QString("demo"));
        emit menu->aboutToShow();
        menu->findChild<QAction *>("mnuForgetConnection")->trigger();
        QCOMPARE(::recentConnections(), QList<RecentConnection>({{"adams", second}}));

        // The settings file holds no password.
        QFile stored(programSettings()->fileName());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains("tiger"));
    }

    // "Remember password" keeps it in the secret store only, fills it in next time, and takes
    // it out when unticked; without a store the box is off and says why.
    void rememberedPasswords() {
        // The test reads this store's secrets map, and later sets its reason to make the store
        // unavailable.
        FakeSecretStore store;
        for (const RecentConnection &connection : ::recentConnections())
            forgetConnection(connection);
        // Builds a handler that fills all three fields, sets the remember box as asked and presses
        // OK.
        const auto remember = [](bool keep) {
            return [keep](QDialog &dialog) {
                auto &login = static_cast<frmLogin &>(dialog);
                login.txtUserId->setText("scott");
                login.txtPassword->setText("tiger");
                login.txtServiceName->setText("demo");
                login.chkRemember->setChecked(keep);
                login.cmdOK->click();
                return login.result();
            };
        };
        auto main = started(remember(true));
        QVERIFY(main->Connected());
        // The password is kept in the store under the key user@service.
        QCOMPARE(store.secrets, (QMap<QString, QString>{{"scott@demo", "tiger"}}));
        QFile stored(programSettings()->fileName());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains("tiger"));
        {
            frmLogin login;
            // A new dialog takes the password back from the store and ticks the box.
            QCOMPARE(login.txtPassword->text(), QString("tiger"));
            QVERIFY(login.chkRemember->isChecked());
        }
        prompt.dialogHandlers.enqueue(remember(false));
        main->mnuFileConnect_Click();
        QVERIFY(main->Connected());
        // When the box is unticked at OK, the kept password is removed.
        QVERIFY(store.secrets.isEmpty());
        {
            frmLogin login;
            QVERIFY(login.txtPassword->text().isEmpty());
            QVERIFY(!login.chkRemember->isChecked());
        }
        store.reason = "No secret store runs on this desktop.";
        frmLogin login;
        // With a reason set the box is disabled, and its tooltip gives that reason.
        QVERIFY(!login.chkRemember->isEnabled());
        QCOMPARE(login.chkRemember->toolTip(), store.reason);
    }

    void dialogCaptionMaskDefaultAndTabOrder() {
        frmLogin login;
        QCOMPARE(login.windowTitle(), QString("Brindlemark Database Login"));
        QCOMPARE(login.txtPassword->echoMode(), QLineEdit::Password);
        QVERIFY(login.cmdOK->isDefault());
        QWidget *order[] = {login.txtUserId, login.txtPassword, login.txtServiceName, login.cmdOK,
                            login.cmdCancel};
        // Walks the focus chain from each widget, skipping those that take no Tab focus, and
        // checks that the next tab stop is the next in the list: four steps for five widgets.
        for (int i = 0; i + 1 < 5; ++i) {
            QWidget *next = order[i]->nextInFocusChain();
            while (next && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QCOMPARE(next, order[i + 1]);
        }
        // Each field's caption takes the user there by its underlined letter.
        QStringList captions;
        // Collects each label that has a buddy as its text plus the buddy's name; the & marks the
        // underlined letter.
        for (QLabel *label : login.findChildren<QLabel *>())
            if (label->buddy())
                captions << label->text() + " " + label->buddy()->objectName();
        captions.sort();
        QCOMPARE(captions, QStringList({"&Password: txtPassword", "&Service Name: txtServiceName",
                                        "&User Name: txtUserId"}));
        login.show();
        // Escape cancels the dialog.
        QTest::keyClick(&login, Qt::Key_Escape);
        QVERIFY(login.Cancelled());
    }

    void keyboardFocusSelectsMouseFocusKeepsTheCaret() {
        frmLogin login;
        login.txtUserId->setText("scott");
        login.txtPassword->setText("tiger");
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QApplication::setActiveWindow(&login);
        login.txtPassword->setFocus();
        // Backtab from the password reaches the user field with its text selected, as for any
        // keyboard entry.
        QTest::keyClick(login.txtPassword, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), login.txtUserId);
        QCOMPARE(login.txtUserId->selectedText(), QString("scott"));
        // Mouse focus leaves the caret where it was, at 2, with nothing selected.
        login.txtPassword->setCursorPosition(2);
        Select_Text_On_Focus(&login, login.txtPassword, Qt::MouseFocusReason);
        QVERIFY(!login.txtPassword->hasSelectedText());
        QCOMPARE(login.txtPassword->cursorPosition(), 2);
        // Text wider than the box: all selected, the caret at the start.
        login.txtServiceName->setText(QString(300, 'w'));
        Select_Text_On_Focus(&login, login.txtServiceName, Qt::TabFocusReason);
        // All 300 characters are selected, while the caret sits at 0 and not at the end.
        QCOMPARE(login.txtServiceName->selectedText().size(), 300);
        QCOMPARE(login.txtServiceName->cursorPosition(), 0);
    }

    // "brindlemark file.sql", as a file manager starts it: the file opens after the log-on.
    void fileNamedAtStartOpensAfterTheLogOn() {
        const QString path = env.file("named.sql");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SELECT * FROM dept;\n");
        file.close();
        // The file is named as a start-up argument would be. After log-on it opens in the active
        // window and the list is emptied.
        MDIMain::startFiles() = {path};
        auto main = started(logOnAnswer("scott", "tiger", "demo"));
        frmQuery *query = main->activeQuery();
        QVERIFY(query);
        QCOMPARE(query->FileName(), path);
        QCOMPARE(query->txtSQL->toPlainText(), QString("SELECT * FROM dept;\n"));
        QVERIFY(MDIMain::startFiles().isEmpty());
    }

    void failedLogOnWarnsAndChangesNothingElse() {
        // A wrong password and a missing file give one warning box, and nothing connects.
        auto main = started(logOnAnswer("scott", "secret", env.file("missing.db")));
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.messages[0].icon, QMessageBox::Warning);
        QVERIFY(prompt.messages[0].text.startsWith("Database connection problem encountered."));
        QVERIFY(!main->Connected());
        QVERIFY(main->statusPanel(2)->text().isEmpty());
        QVERIFY(main->queryWindows().isEmpty());
        QVERIFY(main->action("mnuFileConnect")->isEnabled());
        QVERIFY(!main->action("mnuFileDisconnect")->isEnabled());
        // The typed user name is still kept on the main window.
        QCOMPARE(main->UserID, QString("scott"));
        // The dialog came back with what was typed, the password to type again; cancelled, it
        // is kept so.
        QCOMPARE(prompt.dialogs, QStringList({"frmLogin", "frmLogin"}));
        // The dialog shown the second time is held, with user and service as typed and the
        // password empty.
        QVERIFY(main->heldLogin());
        QCOMPARE(main->heldLogin()->txtUserId->text(), QString("scott"));
        QCOMPARE(main->heldLogin()->txtServiceName->text(), env.file("missing.db"));
        QVERIFY(main->heldLogin()->txtPassword->text().isEmpty());
    }

    void successfulLogOnAndDisconnect() {
        // Removing the sample file makes this log-on create it anew.
        QFile::remove(sampleDatabasePath());
        auto main = started(logOnAnswer("scott", "tiger", "demo"));
        QVERIFY(main->Connected());
        QVERIFY(!main->action("mnuFileConnect")->isEnabled());
        QVERIFY(main->action("mnuFileDisconnect")->isEnabled());
        QCOMPARE(main->statusPanel(2)->text(), QString("demo"));
        QCOMPARE(main->statusPanel(3)->text(), QString("scott"));
        QCOMPARE(main->queryWindows().size(), 1);
        // A screen reader hears what every label shows; what it is for is its description.
        QWidgetList shown{main.get(), main->queryWindows().first()};
        // Every non-empty label in the main and query windows must give its own text as its
        // accessible name.
        for (QWidget *top : shown)
            for (QLabel *label : top->findChildren<QLabel *>()) {
                if (label->text().isEmpty())
                    continue;
                QAccessibleInterface *read = QAccessible::queryAccessibleInterface(label);
                QCOMPARE(read->text(QAccessible::Name), label->text());
            }
        QCOMPARE(QAccessible::queryAccessibleInterface(main->statusPanel(2))
                     ->text(QAccessible::Description),
                 QString("Service name"));
        // The favourites tree is built at log-on: with no list, the lone root.
        QCOMPARE(main->trvQueries->topLevelItemCount(), 1);
        QCOMPARE(main->trvQueries->topLevelItem(0)->text(0), QString("Queries"));
        // A COUNT(*) query yields one row whenever the table can be read, so one record shows the
        // plan table exists after log-on.
        QCOMPARE(cnDatabase->query("SELECT COUNT(*) FROM PLAN_TABLE", 0)->recordCount(),
                 std::size_t(1));
        QVERIFY(prompt.messages.isEmpty() && prompt.dialogs == QStringList{"frmLogin"});

        // Disconnect leaves the windows; a run then fails in the messages pane.
        main->action("mnuFileDisconnect")->trigger();
        // Disconnecting leaves the query window open, while the status shows DISCONNECTED and the
        // user panel is empty.
        QVERIFY(!main->Connected());
        QCOMPARE(main->statusPanel(2)->text(), QString("DISCONNECTED"));
        QVERIFY(main->statusPanel(3)->text().isEmpty());
        QCOMPARE(main->queryWindows().size(), 1);
        frmQuery *query = main->queryWindows().first();
        query->txtSQL->setPlainText("SELECT * FROM emp");
        main->action("mnuQueryExecute")->trigger();
        QVERIFY(waitForRun(*query));
        // A run without a connection reports the error in the messages pane, and no box is shown.
        QVERIFY(query->txtMessage->toPlainText().contains("Operation is not allowed"));

        // A second log-on: one more window, the plan table checked again without a message.
        prompt.dialogHandlers.enqueue(logOnAnswer("adams", "x", "DEMO"));
        // Each log-on opens another query window.
        main->action("mnuFileConnect")->trigger();
        QCOMPARE(main->queryWindows().size(), 2);
        QCOMPARE(main->statusPanel(3)->text(), QString("adams"));
        QVERIFY(prompt.messages.isEmpty());
        // The plan table statement is issued at each log-on, so the trace log holds it twice, and
        // the password never appears there.
        QCOMPARE(traceWindow()->logText().count("CREATE TABLE PLAN_TABLE"), 2);
        QVERIFY(!traceWindow()->logText().contains("tiger"));
    }

    // A file that takes no changes opens for queries, and the user is told what that means
    // instead of meeting failed plans later.
    void readOnlyDatabaseIsAnnouncedAtLogOn() {
        Close_Connection();
        QFile::remove(sampleDatabasePath());
        Build_Connection_String("demo", "scott", "tiger");
        // The first connection creates the sample file; it is then closed so the same file can be
        // opened again read-only.
        QVERIFY(Open_Connection()); // makes the sample file
        Close_Connection();
        auto main =
            started(logOnAnswer("scott", "tiger", "file:" + sampleDatabasePath() + "?mode=ro"));
        QVERIFY(main->Connected());
        QCOMPARE(prompt.messages.size(), 1);
        // One information box, not a warning, tells the user the database is read-only.
        QCOMPARE(prompt.messages[0].icon, QMessageBox::Information);
        QVERIFY2(prompt.messages[0].text.contains("is open read-only"),
                 qPrintable(prompt.messages[0].text));
        // No plan table is created on a read-only database.
        QVERIFY(!traceWindow()->logText().contains("CREATE TABLE PLAN_TABLE"));
        QCOMPARE(main->queryWindows().size(), 1);
    }

    void commandsWithoutAQueryWindowDoNothing() {
        // The log-on is cancelled, so there is no query window for the commands to act on. They
        // raise no box, and the Results in Text item stays unticked.
        auto main = started(logOnAnswer("", "", "", false));
        main->action("mnuQueryExecute")->trigger();
        main->toolButton("run")->click();
        main->action("mnuQueryRText")->trigger();
        QVERIFY(!main->action("mnuQueryRText")->isChecked());
        QVERIFY(prompt.messages.isEmpty());
        QCOMPARE(prompt.dialogs, QStringList{"frmLogin"});
    }

    void resultsInTextSwitchesTheActiveWindow() {
        auto main = started(logOnAnswer("scott", "tiger", "demo"));
        frmQuery *query = main->activeQuery();
        QVERIFY(query);
        QVERIFY(main->action("mnuQueryRGrid")->isChecked());
        main->action("mnuQueryRText")->trigger();
        // Results in Text picks the CSV entry of the active window's combo and shows its text
        // pane.
        QCOMPARE(query->cboResults->currentText(), QString("Comma Seperated Values(CSV)"));
        QVERIFY(main->action("mnuQueryRText")->isChecked());
        QVERIFY(!main->action("mnuQueryRGrid")->isChecked());
        QCOMPARE(query->visiblePane(), query->txtResults);
        main->action("mnuQueryRFile")->trigger();
        // Results to File selects the third entry, index 2.
        QCOMPARE(query->cboResults->currentIndex(), 2);
        QVERIFY(main->action("mnuQueryRFile")->isChecked());
        // And from the window's side.
        query->cboResults->setCurrentIndex(0);
        // Changing the combo in the window and calling its click handler updates the menu ticks
        // the other way.
        query->cboResults_Click();
        QVERIFY(main->action("mnuQueryRGrid")->isChecked());
        QVERIFY(!main->action("mnuQueryRFile")->isChecked());
    }

    // Start, log on, type a batch, press F5, read what shows: on the sample database, and on an
    // Oracle database through the Oracle engine and the stand-in client library.
    void endToEnd_data() {
        // Two rows: the sample database under the name demo, and ORCL through the Oracle engine.
        QTest::addColumn<QString>("service");
        QTest::newRow("sample database") << "demo";
        QTest::newRow("Oracle engine") << "ORCL";
    }
    void endToEnd() {
        QFETCH(QString, service);
        QFile::remove(sampleDatabasePath());
        // For ORCL a fresh sample database file is made and its path set in BM_FAKEOCI_DATABASE,
        // then the client library at BM_FAKEOCI_PATH is loaded.
        if (service == "ORCL") {
            const QString path = env.file("oracle.db");
            QFile::remove(path);
            bm::db::ensureSampleDatabase(path.toStdString(), sampleSchemaScript());
            qputenv("BM_FAKEOCI_DATABASE", path.toUtf8());
            bm::db::setOracleClientLibrary(BM_FAKEOCI_PATH);
        }
        // The handler types as a user would: the user name, Tab to the password, then the service
        // field, focused with a keyboard reason, and Return for the default OK button.
        auto main = started([service](QDialog &dialog) {
            auto &login = static_cast<frmLogin &>(dialog);
            // The fields as on a first start, before any connection was remembered.
            login.txtUserId->clear();
            login.txtServiceName->clear();
            login.show();
            QTest::keyClicks(login.txtUserId, "scott");
            QTest::keyClick(login.txtUserId, Qt::Key_Tab);
            QTest::keyClicks(login.txtPassword, "tiger");
            login.txtServiceName->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(login.txtServiceName, service);
            QTest::keyClick(login.txtServiceName, Qt::Key_Return);
            return login.result();
        });
        QVERIFY(main->Connected());
        QCOMPARE(main->statusPanel(2)->text(), service);
        frmQuery *query = main->activeQuery();
        QVERIFY(query);
        // The main window must be active for the key clicks sent to it to reach its shortcuts.
        QApplication::setActiveWindow(main.get());
        query->txtSQL->setFocus();
        // Selecting all first makes the typing replace whatever the editor held.
        query->txtSQL->selectAll();
        QTest::keyClicks(query->txtSQL, "SELECT ename, sal FROM emp WHERE deptno = 10");
        QTest::keyClick(query->txtSQL, Qt::Key_Return);
        QTest::keyClicks(query->txtSQL, "ORDER BY ename;");
        QTest::keyClick(query->txtSQL, Qt::Key_Return);
        QTest::keyClicks(query->txtSQL, "UPDATE bonus SET sal = 0;");
        // The window's activation reaches the commands through the event loop.
        QTRY_VERIFY(main->action("mnuQueryExecute")->isEnabled());
        QTest::keyClick(main.get(), Qt::Key_F5);
        // The run goes on in the background, so it is still running right after F5, and the test
        // then waits for it to end.
        QVERIFY(query->running());
        QVERIFY(waitForRun(*query));
        // The batch is a SELECT and an UPDATE, one message each, and the update reports its count
        // of 0 rows.
        QCOMPARE(query->txtMessage->toPlainText(),
                 QString("\nQuery Complete.\nQuery Complete\n0 rows updated."));
        QCOMPARE(query->statusPanel(1)->text(), QString("Query batch complete."));
        // Row 0 holds the column headers, so 4 rows are the header plus three employees of
        // department 10, with names in column 1.
        QCOMPARE(query->grdResults->Rows(), 4);
        QStringList names;
        for (int row = 1; row < 4; ++row)
            names << query->grdResults->TextMatrix(row, 1);
        QCOMPARE(names, QStringList({"CLARK", "KING", "MILLER"}));
        QCOMPARE(query->grdResults->TextMatrix(0, 2), QString("SAL"));
        QCOMPARE(query->lvwStats->topLevelItem(0)->text(1), QString("3"));
        QCOMPARE(query->statusPanel("reccount")->text(), QString("3 rows"));

        // The execution plan, read from the plan table.
        query->chkShowPlan->click();
        query->txtSQL->setPlainText("SELECT * FROM emp");
        QTest::keyClick(main.get(), Qt::Key_F5);
        QVERIFY(waitForRun(*query));
        // With the plan shown, row 1 of the plan grid holds the plan's top step, while the result
        // grid still holds all 14 rows under its header, 15 in all.
        QCOMPARE(query->grdEP->TextMatrix(1, 1),
                 QString("SELECT STATEMENT optimizer=ALL_ROWS cost=3 card =14"));
        QCOMPARE(query->grdResults->Rows(), 15);

        // View > Show DBMS Output: the window's own tab, with what PL/SQL put out.
        query->chkShowPlan->click();
        // Show DBMS Output ticks the menu item and selects the window's dbmsoutput tab.
        main->action("mnuViewDbmsOutput")->trigger();
        QVERIFY(main->action("mnuViewDbmsOutput")->isChecked());
        QCOMPARE(query->selectedTabKey(), QString("dbmsoutput"));
        if (service != "ORCL") {
            // The embedded engine has none, and says so once.
            query->txtSQL->setPlainText("SELECT 1 FROM dual;\nSELECT 2 FROM dual;");
            QTest::keyClick(main.get(), Qt::Key_F5);
            QVERIFY(waitForRun(*query));
            QCOMPARE(query->txtMessage->toPlainText().count("runs no PL/SQL"), 1);
            main->action("mnuViewDbmsOutput")->trigger();
            QVERIFY(!query->tabKeys().contains("dbmsoutput"));
            return;
        }
        // The non-ASCII second line checks that the output keeps its characters intact.
        query->txtSQL->setPlainText("BEGIN DBMS_OUTPUT.PUT_LINE('Hello'); "
                                    "DBMS_OUTPUT.PUT_LINE('Grüße'); END;");
        QTest::keyClick(main.get(), Qt::Key_F5);
        QVERIFY(waitForRun(*query));
        QCOMPARE(query->txtDbmsOutput->toPlainText(), QString("Hello\nGrüße"));
        QCOMPARE(query->selectedTabKey(), QString("dbmsoutput"));
        main->action("mnuViewDbmsOutput")->trigger();
        QVERIFY(!query->tabKeys().contains("dbmsoutput"));
        query->chkShowPlan->click();

        // A statement that succeeds with a warning shows it in the messages pane.
        query->chkShowPlan->click();
        // Creating this procedure succeeds with a warning, which must appear in the messages pane.
        query->txtSQL->setPlainText("CREATE OR REPLACE PROCEDURE raise_all IS BEGIN NULL; END;");
        QTest::keyClick(main.get(), Qt::Key_F5);
        QVERIFY(waitForRun(*query));
        QVERIFY2(query->txtMessage->toPlainText().contains(
                     "Warning: ORA-24344: success with compilation error"),
                 qPrintable(query->txtMessage->toPlainText()));
        query->chkShowPlan->click();

        // The database drops the connection: the statement fails, the status says so, and a
        // new log-on works without a restart. Changes that waited are gone with it, and the
        // user is told so.
        query->chkShowPlan->click();
        // In this commit mode the update stays uncommitted, as Uncommitted_Changes then confirms.
        Apply_Commit_Mode(true);
        query->txtSQL->setPlainText("UPDATE dept SET loc = 'LOST' WHERE deptno = 40");
        QTest::keyClick(main.get(), Qt::Key_F5);
        QVERIFY(waitForRun(*query));
        QVERIFY(Uncommitted_Changes());
        prompt.messages.clear();
        // Calls fakeoci_drop_connections, found by dlsym among the loaded library's symbols, so
        // that the next statement meets a dropped connection.
        reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "fakeoci_drop_connections"))();
        QTest::keyClick(main.get(), Qt::Key_F5);
        QVERIFY(waitForRun(*query));
        QVERIFY2(query->txtMessage->toPlainText().contains("ORA-03113"),
                 qPrintable(query->txtMessage->toPlainText()));
        QVERIFY(!main->Connected());
        // Exactly one box warns that the uncommitted changes were lost.
        QCOMPARE(prompt.messages.size(), 1);
        QVERIFY2(prompt.messages[0].text.startsWith(
                     "The connection was lost with changes not committed"),
                 qPrintable(prompt.messages[0].text));
        QCOMPARE(main->statusPanel(2)->text(), QString("DISCONNECTED"));
        prompt.dialogHandlers.enqueue(logOnAnswer("scott", "tiger", "ORCL"));
        // A new log-on in the same process connects again.
        main->mnuFileConnect_Click();
        QVERIFY(main->Connected());
        QCOMPARE(main->statusPanel(2)->text(), QString("ORCL"));

        // A cancel the database never answers (a dead network): after the grace time the run
        // ends, the connection is given up and said to be, and a new log-on works.
        const auto hang =
            reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "fakeoci_hang_calls"));
        frmQuery *fresh = main->activeQuery(); // the log-on opened it
        QVERIFY(fresh);
        fresh->txtSQL->setPlainText("UPDATE emp SET sal = sal");
        // The trees' reads after the log-on done first, so that only the statement hangs.
        QVERIFY(ConnectionWorker::instance().waitUntilFree(std::chrono::seconds(10)));
        // From here client calls hang until hang(0).
        hang(1);
        QTest::keyClick(main.get(), Qt::Key_F5);
        const auto hung =
            reinterpret_cast<unsigned long (*)()>(dlsym(RTLD_DEFAULT, "fakeoci_hung_calls"));
        // Polls until the statement is inside the hung call before cancelling.
        QTRY_COMPARE(hung(), 1ul);
        QVERIFY(main->action("mnuQueryCancel")->isEnabled());
        main->action("mnuQueryCancel")->trigger();
        // The cancel gets no answer, so up to 15 seconds are allowed for the run to end after the
        // grace time.
        QTRY_VERIFY_WITH_TIMEOUT(!fresh->running(), 15000);
        // Releases the hung calls so that later calls return.
        hang(0);
        // The messages pane carries the executor's text for an unanswered cancel, and the
        // connection has been given up.
        QVERIFY2(fresh->txtMessage->toPlainText().contains(BatchExecutor::kCancelUnanswered),
                 qPrintable(fresh->txtMessage->toPlainText()));
        QVERIFY(!main->Connected());
        QCOMPARE(main->statusPanel(2)->text(), QString("DISCONNECTED"));
        prompt.dialogHandlers.enqueue(logOnAnswer("scott", "tiger", "ORCL"));
        main->mnuFileConnect_Click();
        QVERIFY(main->Connected());
        // The reconnect opened a new query window, which is now the active one.
        fresh = main->activeQuery();
        fresh->txtSQL->setPlainText("SELECT COUNT(*) FROM dept");
        QTest::keyClick(main.get(), Qt::Key_F5);
        QVERIFY(waitForRun(*fresh));
        // A plain count on the fresh connection returns the 4 departments, so the new session
        // works.
        QCOMPARE(fresh->grdResults->TextMatrix(1, 1), QString("4"));
    }
};

QTEST_MAIN(tst_logon)
#include "tst_logon.moc"
