// The schema object tree and the data dictionary tree on the real main window, logged on to the
// sample database: what each folder loads, opening tables and views, refresh, sessions, and the
// dictionary tab.

#include "RunAndWait.h"
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "app/MDIMain.h"
#include "browser/DictionaryTree.h"
#include "browser/SchemaNames.h"
#include "browser/SchemaTree.h"
#include "common/OpenGestures.h"
#include "common/SelectTextOnFocus.h"
#include "common/frmError.h"
#include "db/ConnectionWorker.h"
#include "db/frmLogin.h"
#include "db/modDatabase.h"
#include "editor/SqlEditor.h"
#include "query/ResultGrid.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"

#include <QAction>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <sqlite3.h>

namespace {

QStringList texts(const QTreeWidgetItem *node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

// Another program holding the sample database for writing until this goes.
struct OtherProgramsLock {
    sqlite3 *db = nullptr;
    OtherProgramsLock() {
        sqlite3_open(sampleDatabasePath().toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~OtherProgramsLock() {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    OtherProgramsLock(const OtherProgramsLock &) = delete;
    OtherProgramsLock &operator=(const OtherProgramsLock &) = delete;
};

QStringList messageLines(frmQuery &window) {
    return window.txtMessage->toPlainText().split('\n');
}

QTreeWidgetItem *child(QTreeWidgetItem *node, const QString &text) {
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

} // namespace

class tst_browser_trees : public QObject {
    Q_OBJECT
    TestEnvironment env;
    ScriptedPrompt prompt;
    std::unique_ptr<MDIMain> main;

    QTreeWidget *objects() const { return main->trvObjects; }
    QTreeWidgetItem *folder(int index) const { return objects()->topLevelItem(index); }
    // Starts a query in the active window and waits until it holds the connection.
    frmQuery *startQuery(const QString &sql) {
        frmQuery *query = main->activeQuery();
        query->txtSQL->setPlainText(sql);
        query->Run_Queries();
        QDeadlineTimer deadline(5000);
        while (!ConnectionWorker::instance().busy() && !deadline.hasExpired())
            QTest::qWait(5);
        return ConnectionWorker::instance().busy() ? query : nullptr;
    }
    SchemaTree *schema() const { return main->findChild<SchemaTree *>(); }
    DictionaryTree *dictionaryTree() const { return main->findChild<DictionaryTree *>(); }
    // Expands the node and waits for what it reads.
    void expand(QTreeWidgetItem *node) {
        node->setExpanded(false);
        node->setExpanded(true);
        QTRY_VERIFY(schema()->idle());
    }

private slots:
    void init() {
        AppOptions = AppOptionsRecord{};
        QFile::remove(sampleDatabasePath());
        Close_Connection();
        prompt.messages.clear();
        prompt.dialogs.clear();
        prompt.dialogHandlers.enqueue([](QDialog &dialog) {
            auto &login = static_cast<frmLogin &>(dialog);
            login.txtUserId->setText("scott");
            login.txtServiceName->setText("demo");
            login.cmdOK->click();
            return login.result();
        });
        main = std::make_unique<MDIMain>();
        main->Form_Load();
        QVERIFY(main->Connected());
    }
    void cleanup() {
        main.reset();
        Close_Connection();
    }

    void logOnGivesThreeClosedFolders() {
        QCOMPARE(objects()->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(folder(i)->text(0), (QStringList{"Tables", "Views", "Sessions"}[i]));
            QVERIFY(!folder(i)->isExpanded());
            QCOMPARE(folder(i)->childCount(), 1); // the dummy that gives it an expand button
        }
        QCOMPARE(KeyedTree::key(folder(0)), QString("T12345"));
    }

    void tablesAndTheirFolders() {
        QTreeWidgetItem *tables = folder(0);
        expand(tables);
        QCOMPARE(texts(tables), QStringList({"DEPT", "EMP", "BONUS", "SALGRADE"}));
        QTreeWidgetItem *emp = child(tables, "EMP");
        QCOMPARE(texts(emp), QStringList({"Columns", "Indexes", "Constraints", "Triggers"}));
        QTreeWidgetItem *columns = emp->child(0);
        expand(columns);
        QCOMPARE(columns->child(0)->text(0), QString("EMPNO (number(22), Not Null)"));
        QCOMPARE(columns->child(1)->text(0), QString("ENAME (varchar2(10), Null)"));
        QCOMPARE(columns->child(4)->text(0), QString("HIREDATE (date(7), Null)"));
        expand(emp->child(1));
        QCOMPARE(texts(emp->child(1)), QStringList({"EMP_DEPTNO_IX", "PK_EMP"}));
        expand(emp->child(2));
        QCOMPARE(texts(emp->child(2)), QStringList({"PK_EMP", "FK_DEPTNO", "CK_EMP_SAL"}));
        expand(emp->child(3));
        QCOMPARE(texts(emp->child(3)), QStringList{"EMP_ENAME_UPPER"});
        // Constraints of every kind: DEPT has its primary key and a unique one.
        QTreeWidgetItem *dept = child(tables, "DEPT");
        expand(dept->child(2));
        QCOMPARE(texts(dept->child(2)), QStringList({"PK_DEPT", "UK_DEPT_DNAME"}));
        // An empty folder loses its expand button.
        QTreeWidgetItem *deptTriggers = child(tables, "DEPT")->child(3);
        expand(deptTriggers);
        QCOMPARE(deptTriggers->childCount(), 0);
        expand(folder(1));
        QCOMPARE(texts(folder(1)), QStringList{"EMP_DEPT_V"});
        QVERIFY(prompt.messages.isEmpty() && prompt.dialogs == QStringList{"frmLogin"});
    }

    // A table's comment is its node's tooltip, for the mouse and a screen reader.
    void tableCommentsAsTooltips() {
        cnDatabase->execute("COMMENT ON TABLE dept IS 'Departments of the company'");
        QTreeWidgetItem *tables = folder(0);
        expand(tables);
        QTreeWidgetItem *dept = child(tables, "DEPT");
        QTRY_COMPARE(dept->toolTip(0), QString("Departments of the company"));
        QCOMPARE(dept->data(0, Qt::AccessibleDescriptionRole).toString(),
                 QString("Departments of the company"));
        QCOMPARE(child(tables, "EMP")->toolTip(0), QString());
    }

    // Expanding again reads the dictionary again; Refresh re-expands what was expanded.
    void expandAgainAndRefresh() {
        QTreeWidgetItem *tables = folder(0);
        expand(tables);
        cnDatabase->execute("CREATE TABLE LATER (ID NUMBER)");
        expand(tables);
        QVERIFY(texts(tables).contains("LATER"));
        cnDatabase->execute("CREATE TABLE LATEST (ID NUMBER)");
        main->show();
        QApplication::setActiveWindow(main.get());
        if (!QTest::qWaitForWindowActive(main.get()))
            QSKIP("the platform gives no active window");
        objects()->setFocus();
        QVERIFY(objects()->hasFocus());
        main->action("mnuViewRefresh")->trigger();
        QTRY_VERIFY(schema()->idle());
        QVERIFY(folder(0)->isExpanded());
        QVERIFY(texts(folder(0)).contains("LATEST"));
        // The key counter takes the next value while a key is in use, and wraps at 1000000.
        auto *schema = main->findChild<SchemaTree *>();
        schema->NodeKeyCounter = 999999;
        QCOMPARE(schema->Set_Node_Key("EMP"), QString("EMP1000000"));
        QCOMPARE(schema->Set_Node_Key("EMP"), QString("EMP1"));
        schema->nodes().add(nullptr, "A2", "A");
        QCOMPARE(schema->Set_Node_Key("A"), QString("A3"));
    }

    // A table whose name needs quoting lists its columns and opens with a working query.
    void nameThatNeedsQuoting() {
        cnDatabase->execute("CREATE TABLE \"it's a table\" (\"id\" NUMBER)");
        cnDatabase->execute("INSERT INTO \"it's a table\" VALUES (7)");
        QTreeWidgetItem *tables = folder(0);
        expand(tables);
        QTreeWidgetItem *odd = child(tables, "it's a table");
        QVERIFY(odd);
        expand(odd->child(0));
        QCOMPARE(texts(odd->child(0)), QStringList{"id (number(22), Null)"});
        objects()->setCurrentItem(odd);
        emit objects()->itemDoubleClicked(odd, 0);
        frmQuery *query = main->activeQuery();
        QVERIFY(waitForRun(*query));
        QCOMPARE(query->txtSQL->toPlainText(), QString("SELECT * FROM \"it's a table\""));
        QCOMPARE(query->grdResults->TextMatrix(1, 1), QString("7"));
    }

    void openingATable() {
        QTreeWidgetItem *tables = folder(0);
        expand(tables);
        QTreeWidgetItem *emp = child(tables, "EMP");
        objects()->setCurrentItem(emp->child(0)); // a folder: nothing opens
        emit objects()->itemDoubleClicked(emp->child(0), 0);
        const int before = main->queryWindows().size();
        QCOMPARE(main->queryWindows().size(), before);
        objects()->setCurrentItem(emp);
        QTest::keyClick(objects(), Qt::Key_Return); // Enter does what a double-click does
        frmQuery *query = main->activeQuery();
        QVERIFY(waitForRun(*query));
        QCOMPARE(main->queryWindows().size(), before + 1);
        QCOMPARE(query->txtSQL->toPlainText(), QString("SELECT * FROM EMP"));
        QCOMPARE(query->windowTitle(), "Query - Untitled" + QString::number(main->QueryCount));
        QVERIFY(!query->UnSavedChanges());
        QCOMPARE(query->grdResults->Rows(), 15);
        // The pop-up menu's Open, shown for a view.
        expand(folder(1));
        objects()->setCurrentItem(folder(1)->child(0));
        // As a right-click on the schema tree leaves it: the menu shown by that tree.
        main->findChild<QMenu *>("mnuPopup1")
            ->setProperty("owner",
                          QVariant::fromValue<QObject *>(objects()->findChild<OpenGestures *>()));
        main->action("mnuPopup1Open")->trigger();
        QCOMPARE(main->activeQuery()->txtSQL->toPlainText(), QString("SELECT * FROM EMP_DEPT_V"));
    }

    void sessionsAndTheirPlaceholder() {
        expand(folder(2));
        QCOMPARE(folder(2)->childCount(), 1);
        QVERIFY(folder(2)->child(0)->text(0).startsWith("SCOTT ("));
        QVERIFY(KeyedTree::key(folder(2)->child(0)).startsWith("ID:"));
        // Without a connection the sessions cannot be read: a placeholder and no message.
        main->mnuFileDisconnect_Click();
        expand(folder(2));
        QCOMPARE(texts(folder(2)), QStringList{"<Not Available>"});
        QVERIFY(prompt.messages.isEmpty() && prompt.dialogs == QStringList{"frmLogin"});
        QVERIFY(main->statusPanel(1)->text().startsWith("Sessions could not be read: "));
        // Any other folder shows the reason in itself and in the status bar: an ordinary state,
        // not an error report.
        expand(folder(0));
        QCOMPARE(texts(folder(0)), QStringList{QString(bm::kClosedMessage)});
        QCOMPARE(KeyedTree::tag(folder(0)->child(0)), QString(SchemaTree::kFailedTag));
        QCOMPARE(main->statusPanel(1)->text(),
                 "Tables could not be read: " + QString(bm::kClosedMessage));
        QVERIFY(prompt.messages.isEmpty() && prompt.dialogs == QStringList{"frmLogin"});
    }

    // Expanding a folder while a query runs: the window stays responsive, the folder says it
    // waits, and it fills when the batch ends; a cancelled batch lets it fill at once.
    void expandWhileAQueryRuns() {
        for (const bool cancel : {false, true}) {
            // The batch holds the connection until another program lets go of the database
            // (or the user cancels): as long as the test wants, not as long as a machine takes.
            auto lock = std::make_unique<OtherProgramsLock>();
            frmQuery *query = startQuery("UPDATE bonus SET sal = 1");
            QVERIFY(query);
            folder(0)->setExpanded(false);
            folder(0)->setExpanded(true);
            QCOMPARE(texts(folder(0)), QStringList{QString::fromUtf8(SchemaTree::kWaitingText)});
            QVERIFY(query->running()); // the folder did not wait for the query
            if (cancel)
                query->Cancel_Query();
            lock.reset();
            QVERIFY(waitForRun(*query));
            QTRY_VERIFY(schema()->idle());
            QCOMPARE(texts(folder(0)), QStringList({"DEPT", "EMP", "BONUS", "SALGRADE"}));
            QCOMPARE(messageLines(*query).contains("Query cancelled."), cancel);
        }
        QVERIFY(prompt.messages.isEmpty() && prompt.dialogs == QStringList{"frmLogin"});
    }

    // Closing a folder whose read waits drops the read (the query runs on); opening it again
    // reads afresh.
    void closingAFolderStopsItsRead() {
        auto lock = std::make_unique<OtherProgramsLock>();
        frmQuery *query = startQuery("UPDATE bonus SET sal = 1");
        QVERIFY(query);
        folder(0)->setExpanded(true);
        QCOMPARE(texts(folder(0)), QStringList{QString::fromUtf8(SchemaTree::kWaitingText)});
        folder(0)->setExpanded(false);
        QVERIFY(schema()->idle());
        QCOMPARE(folder(0)->childCount(), 1); // the expand button stays
        QVERIFY(query->running());
        lock.reset();
        QVERIFY(waitForRun(*query));
        QCOMPARE(messageLines(*query).filter("cancel").size(), 0);
        expand(folder(0));
        QCOMPARE(texts(folder(0)), QStringList({"DEPT", "EMP", "BONUS", "SALGRADE"}));
    }

    // Completion's names come from the dictionary on the connection worker: asked for while
    // unknown, they arrive without the window waiting, and a refresh reads them again.
    void completionNamesFromTheDictionary() {
        SchemaNames *names = main->schemaNames();
        QSignalSpy changed(names, &SchemaNames::changed);
        QVERIFY(names->tables().isEmpty()); // not yet: fetched meanwhile
        QTRY_VERIFY(!names->tables().isEmpty());
        QCOMPARE(names->tables(), QStringList({"BONUS", "DEPT", "EMP", "EMP_DEPT_V", "SALGRADE"}));
        QVERIFY(names->columns("DEPT").isEmpty());
        QTRY_COMPARE(names->columns("DEPT"), QStringList({"DEPTNO", "DNAME", "LOC"}));
        QCOMPARE(changed.size(), 2);
        cnDatabase->execute("CREATE TABLE LATER (ID NUMBER)");
        QVERIFY(!names->tables().contains("LATER")); // kept
        main->action("mnuViewRefresh")->trigger();
        names->tables();
        QTRY_VERIFY(names->tables().contains("LATER"));
        // In a query window, "d." after "dept d" offers DEPT's columns.
        frmQuery *query = main->activeQuery();
        query->txtSQL->setPlainText(" FROM dept d");
        QTextCursor at = query->txtSQL->textCursor();
        at.setPosition(0);
        query->txtSQL->setTextCursor(at);
        query->txtSQL->insertPlainText("SELECT d.");
        query->txtSQL->complete(); // the refresh forgot the columns: they are fetched
        QTRY_VERIFY(!names->columns("DEPT").isEmpty());
        query->txtSQL->complete();
        QCOMPARE(query->txtSQL->completer()->completionModel()->rowCount(), 3);
    }

    // The tree goes while its read waits: the answer reaches nothing.
    void treeGoneBeforeTheAnswer() {
        OtherProgramsLock lock;
        frmQuery *query = startQuery("UPDATE bonus SET sal = 1");
        QVERIFY(query);
        folder(1)->setExpanded(true);
        QCOMPARE(texts(folder(1)), QStringList{QString::fromUtf8(SchemaTree::kWaitingText)});
        main.reset(); // the window and its trees go; the batch is stopped with its window
        QTest::qWait(50);
        QCoreApplication::processEvents();
    }

    void dictionaryTabLoadsOnceWhileConnected() {
        QTreeWidget *dictionary = main->trvDictionary;
        QCOMPARE(dictionary->topLevelItemCount(), 0); // log-on alone does not fill it
        main->tabLeft->setCurrentIndex(1);
        QTRY_VERIFY(dictionaryTree()->idle());
        const int views = dictionary->topLevelItemCount();
        QVERIFY(views > 5);
        QVERIFY(dictionary->findItems("USER_TABLES", Qt::MatchExactly).size() == 1);
        cnDatabase->execute("CREATE TABLE AFTER_LOAD (ID NUMBER)");
        main->tabLeft->setCurrentIndex(0);
        main->tabLeft->setCurrentIndex(1);
        QCOMPARE(dictionary->topLevelItemCount(), views); // kept, not read again
        dictionary->setCurrentItem(dictionary->findItems("USER_TABLES", Qt::MatchExactly)[0]);
        emit dictionary->itemDoubleClicked(dictionary->currentItem(), 0);
        QCOMPARE(main->activeQuery()->txtSQL->toPlainText(), QString("SELECT * FROM USER_TABLES"));
        QVERIFY(waitForRun(*main->activeQuery()));
        QVERIFY(main->activeQuery()->grdResults->Rows() > 1);
    }

    void dictionaryTabBeforeLogOnStaysEmpty() {
        main->mnuFileDisconnect_Click();
        main->tabLeft->setCurrentIndex(1);
        QCOMPARE(main->trvDictionary->topLevelItemCount(), 0);
    }

    void namesInSql() {
        QCOMPARE(sqlName("EMP"), QString("EMP"));
        QCOMPARE(sqlName("A_B$1#"), QString("A_B$1#"));
        QCOMPARE(sqlName("emp"), QString("\"emp\""));
        QCOMPARE(sqlName("a \"b\""), QString("\"a \"\"b\"\"\""));
        QCOMPARE(sqlName("1X"), QString("\"1X\""));
        QCOMPARE(sqlLiteralText("it's"), QString("it''s"));
    }
};

QTEST_MAIN(tst_browser_trees)
#include "tst_browser_trees.moc"
