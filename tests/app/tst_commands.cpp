// The main window's commands: every menu item and toolbar button with its caption, shortcut and
// effect, their enabling, printing, the browser button and the Window menu's list.

#include "LogOnAnswer.h"
#include "RecordsetCells.h"
#include "RunAndWait.h"
#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "app/HelpWindow.h"
#include "app/MDIMain.h"
#include "app/SplitterBar.h"
#include "common/SelectTextOnFocus.h"
#include "db/ConnectionWorker.h"
#include "db/embedded/EmbeddedSession.h"
#include "db/frmLogin.h"
#include "db/modDatabase.h"
#include "editor/FindBar.h"
#include "editor/SqlEditor.h"
#include "favourites/QueryFiles.h"
#include "query/PlanTree.h"
#include "query/ResultGrid.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"
#include "settings/CommitMode.h"
#include "settings/frmOptions.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {

// The first visible top-level help window, or nullptr when there is none. A hidden one does not
// count.
HelpWindow *helpWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *help = qobject_cast<HelpWindow *>(widget); help && help->isVisible())
            return help;
    return nullptr;
}

// The anchor goes at from and the cursor at to. Equal values leave a plain cursor, and from
// greater than to makes a backward selection.
void selectRange(QPlainTextEdit *edit, int from, int to) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

} // namespace

// Each case (or, in everyMenuItemDoesItsWork, each row) builds a new main window with start(),
// logged on to the sample database. cleanup() destroys it and closes the connection. Dialogs,
// messages, file and print dialogs go through the scripted prompt: answers are queued before the
// command and the log is read after it.
class tst_commands : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // Tests queue answers here before triggering a command and read back the names of the dialogs,
    // messages, file dialogs and print dialogs shown.
    ScriptedPrompt prompt;
    // Owns the main window. Resetting it in cleanup() closes every query window, so query must not
    // be used after that.
    std::unique_ptr<MDIMain> main;
    // The active query window of main. It is taken again after a new log-on, which opens a
    // different window.
    frmQuery *query = nullptr;

    // A main window logged on to the sample database, its one query window holding some SQL,
    // the editor focused.
    void start() {
        // The log-on answer is queued before Form_Load, where the log-on dialog comes up.
        prompt.dialogHandlers.enqueue(logOnAnswer());
        main = std::make_unique<MDIMain>();
        main->Form_Load();
        main->show();
        // Commands that act on the focused pane need an active window. Where the platform will not
        // give one, the case is skipped.
        QApplication::setActiveWindow(main.get());
        if (!QTest::qWaitForWindowActive(main.get()))
            QSKIP("the platform gives no active window");
        query = main->activeQuery();
        QVERIFY(query);
        // The text is marked as saved, so closing the window later asks nothing.
        query->txtSQL->setPlainText("SELECT deptno, dname FROM dept");
        query->setUnSavedChanges(false);
        query->txtSQL->setFocus();
        // The log-on dialog is dropped from the log, so rows comparing prompt.dialogs see only the
        // dialog their own command opened.
        prompt.dialogs.clear();
    }

    // The text of a PDF file, pages separated by form feeds.
    static QString pdfText(const QString &path) {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            return {};
        QProcess process;
        // -layout keeps columns side by side, and "-" sends the text to standard output.
        process.start("pdftotext", {"-layout", path, "-"});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    int windowCount() const { return static_cast<int>(main->queryWindows().size()); }

    // A department's location as another session sees it: what is committed.
    static QString committedLocation(int deptno) {
        bm::db::EmbeddedSession other(sampleDatabasePath().toStdString(), "scott");
        return recordsetCells(
            *other.query("SELECT loc FROM dept WHERE deptno = " + std::to_string(deptno), 0));
    }

    // Manual commit: a change waits, shown in the status bar with Commit and Rollback
    // enabled; the command ends it as its name says, seen from another session.
    bool endsTheTransaction(bool commit) {
        setManualCommit(true);
        Apply_Commit_Mode(true);
        const auto loc = [] { return committedLocation(40); };
        const QString before = loc();
        auto *indicator = main->findChild<QLabel *>("lblUncommitted");
        const auto commandsOn = [&] {
            return main->action("mnuQueryCommit")->isEnabled() &&
                   main->action("mnuQueryRollback")->isEnabled();
        };
        const bool idle = !commandsOn() && indicator && indicator->isHidden();
        query->txtSQL->setPlainText("UPDATE dept SET loc = 'WAITING' WHERE deptno = 40");
        main->action("mnuQueryExecute")->trigger();
        // The checks must wait for the run to finish, because the UPDATE runs in the background.
        const bool waiting = waitForRun(*query) && commandsOn() && indicator->isVisible() &&
                             indicator->text() == "Uncommitted changes" && loc() == before;
        main->action(commit ? "mnuQueryCommit" : "mnuQueryRollback")->trigger();
        const bool ended = !commandsOn() && indicator->isHidden() &&
                           loc() == (commit ? QString("WAITING") : before);
        setManualCommit(false);
        Apply_Commit_Mode(false);
        // After a commit, the old location is written back in automatic-commit mode so later cases
        // see the sample data unchanged. After a rollback nothing needs restoring.
        if (commit)
            Get_Recordset("UPDATE dept SET loc = '" + before + "' WHERE deptno = 40", 0);
        return idle && waiting && ended;
    }

private slots:
    // Resets the options and empties every queue and log. An answer left from an earlier case or
    // row could otherwise answer the wrong dialog.
    void init() {
        AppOptions = AppOptionsRecord{};
        prompt.messages.clear();
        prompt.dialogs.clear();
        prompt.fileDialogs.clear();
        prompt.printDialogs.clear();
        prompt.dialogHandlers.clear();
        prompt.printAnswers.clear();
    }
    // Clears every window's unsaved flag before destroying the main window, so closing asks no
    // questions that have no queued answer. The help window is top-level and outlives the main
    // window, so it is closed separately.
    void cleanup() {
        setManualCommit(false);
        if (main)
            for (frmQuery *window : main->queryWindows())
                window->setUnSavedChanges(false);
        main.reset();
        Close_Connection();
        if (HelpWindow *help = helpWindow())
            help->close();
    }

    // Every item of every menu: its caption, its shortcut, and what it does when chosen with a
    // query window open and the database connected.
    void everyMenuItemDoesItsWork() {
        struct Row {
            const char *name;
            const char *caption;
            const char *shortcut;
            // Triggering a disabled item makes the row fail.
            std::function<bool()> chosen; // sets up, triggers, and tells whether it worked
        };
        // Returns false for a disabled item, so the row fails instead of passing silently.
        // Deferred deletions are flushed so windows closed by the command are gone before
        // windowCount() is read.
        const auto trigger = [this](const char *name) {
            QAction *item = main->action(name);
            if (!item->isEnabled())
                return false;
            item->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return true;
        };
        // Reads query->txtSQL each time it is called, rather than holding one editor pointer.
        const auto editor = [this] { return query->txtSQL; };
        const QString sql = "SELECT deptno, dname FROM dept";
        const std::vector<Row> rows = {
            {"mnuFileConnect", "&Connect...", "",
             [&] {
                 // Connect is off while connected, so the session is ended first.
                 trigger("mnuFileDisconnect");
                 return trigger("mnuFileConnect") && prompt.dialogs == QStringList{"frmLogin"};
             }},
            {"mnuFileDisconnect", "&Disconnect", "",
             [&] { return trigger("mnuFileDisconnect") && !main->Connected(); }},
            {"mnuFileNew", "&New", "Ctrl+N",
             [&] { return trigger("mnuFileNew") && windowCount() == 2; }},
            {"mnuFileOpen", "&Open", "Ctrl+O",
             [&] {
                 // No file answer is queued, so the open dialog is only logged, with an "open:"
                 // prefix.
                 return trigger("mnuFileOpen") && prompt.fileDialogs.value(0).startsWith("open:");
             }},
            {"mnuFileClose", "&Close", "",
             [&] { return trigger("mnuFileClose") && !windowCount(); }},
            {"mnuFileSave", "&Save", "Ctrl+S",
             [&] {
                 // The window is untitled, so Save asks for a file name. The queued answer gives
                 // it one, and the file must then exist.
                 prompt.fileAnswers.enqueue(env.file("saved.sql"));
                 return trigger("mnuFileSave") && QFile::exists(env.file("saved.sql"));
             }},
            {"mnuFileSaveAs", "Save &As...", "",
             [&] {
                 prompt.fileAnswers.enqueue(env.file("saved-as.sql"));
                 return trigger("mnuFileSaveAs") && QFile::exists(env.file("saved-as.sql"));
             }},
            {"mnuFileSaveAll", "Save A&ll", "",
             [&] {
                 // Save All acts only on windows with unsaved changes, so one is made.
                 query->setUnSavedChanges(true);
                 prompt.fileAnswers.enqueue(env.file("all.sql"));
                 return trigger("mnuFileSaveAll") && QFile::exists(env.file("all.sql"));
             }},
            {"mnuFileAddFav", "Add to Favourites...", "",
             [&] {
                 // Add to Favourites must be off while the window has no file. Being on here fails
                 // the row.
                 if (main->action("mnuFileAddFav")->isEnabled())
                     return false; // not before the window has a file
                 query->setFileName(env.file("fav.sql"));
                 return trigger("mnuFileAddFav") && prompt.dialogs == QStringList{"frmFavorites"};
             }},
            {"mnuFilePrint", "&Print...", "Ctrl+P",
             [&] {
                 // With nothing selected, the print dialog is logged as printing everything. No
                 // print answer is queued, so nothing is printed.
                 return trigger("mnuFilePrint") && prompt.printDialogs == QStringList{"print: all"};
             }},
            {"mnuFilePrintPreview", "Print Pre&view...", "",
             [&] {
                 return trigger("mnuFilePrintPreview") &&
                        prompt.printDialogs == QStringList{"preview: all"};
             }},
            {"mnuFileExit", "E&xit", "",
             [&] { return trigger("mnuFileExit") && !main->isVisible(); }},
            {"mnuEditCut", "Cu&t", "",
             [&] {
                 // Characters 0 to 6 are "SELECT". After the cut, the editor holds the rest, "
                 // deptno, dname FROM dept".
                 selectRange(editor(), 0, 6);
                 return trigger("mnuEditCut") && QGuiApplication::clipboard()->text() == "SELECT" &&
                        editor()->toPlainText() == sql.mid(6);
             }},
            {"mnuEditCopy", "&Copy", "",
             [&] {
                 // Characters 7 to 13 are "deptno".
                 selectRange(editor(), 7, 13);
                 return trigger("mnuEditCopy") && QGuiApplication::clipboard()->text() == "deptno";
             }},
            {"mnuEditPaste", "&Paste", "",
             [&] {
                 // The clipboard text is pasted at position 0, in front of the SQL.
                 QGuiApplication::clipboard()->setText("pasted ");
                 selectRange(editor(), 0, 0);
                 return trigger("mnuEditPaste") && editor()->toPlainText() == "pasted " + sql;
             }},
            {"mnuEditDSelectAll", "Select &All", "Ctrl+A",
             [&] {
                 return trigger("mnuEditDSelectAll") &&
                        editor()->textCursor().selectedText() == sql;
             }},
            {"mnuFileEditClearWin", "Clear Window", "Ctrl+F12",
             [&] { return trigger("mnuFileEditClearWin") && editor()->toPlainText().isEmpty(); }},
            {"mnuEditFind", "&Find...", "Ctrl+Shift+F",
             [&] {
                 // The find bar opens without its replace field and sits below the editor.
                 return trigger("mnuEditFind") && query->findBar()->isVisible() &&
                        !query->findBar()->txtReplace->isVisibleTo(query->findBar()) &&
                        editor()->geometry().bottom() < query->findBar()->geometry().top();
             }},
            {"mnuEditFindNext", "Find &Next", "F3",
             [&] {
                 // Searching forward for "d" from the start finds the "d" of "deptno" at position
                 // 7.
                 query->findBar()->txtFind->setText("d");
                 selectRange(editor(), 0, 0);
                 return trigger("mnuEditFindNext") && editor()->textCursor().selectionStart() == 7;
             }},
            {"mnuEditFindPrevious", "Find Pre&vious", "Shift+F3",
             [&] {
                 // Searching backward from position 0 wraps to the last "d" in the text, at
                 // position 26, the start of "dept".
                 query->findBar()->txtFind->setText("d");
                 selectRange(editor(), 0, 0);
                 return trigger("mnuEditFindPrevious") &&
                        editor()->textCursor().selectionStart() == sql.lastIndexOf('d');
             }},
            {"mnuEditReplace", "&Replace...", "Ctrl+H",
             [&] {
                 return trigger("mnuEditReplace") &&
                        query->findBar()->txtReplace->isVisibleTo(query->findBar());
             }},
            {"mnuEditGoToLine", "&Go to Line...", "Ctrl+L",
             [&] {
                 // Three lines. The handler enters 3, and the cursor then lands in block 2, since
                 // block numbers count from 0.
                 editor()->setPlainText("a\nb\nc");
                 prompt.dialogHandlers.enqueue([](QDialog &dialog) {
                     static_cast<QInputDialog &>(dialog).setIntValue(3);
                     return int(QDialog::Accepted);
                 });
                 return trigger("mnuEditGoToLine") && prompt.dialogs.last() == "dlgGoToLine" &&
                        editor()->textCursor().blockNumber() == 2;
             }},
            {"mnuEditToggleComment", "Toggle C&omment", "Ctrl+/",
             [&] {
                 // A line without a comment gains a "-- " prefix.
                 return trigger("mnuEditToggleComment") && editor()->toPlainText() == "-- " + sql;
             }},
            {"mnuQueryFilter", "&Filter Results", "Ctrl+Shift+L",
             [&] {
                 // The filter bar opens and its text field takes the focus.
                 return trigger("mnuQueryFilter") && query->filterBar->isVisible() &&
                        query->txtFilter->hasFocus();
             }},
            {"mnuQueryExport", "E&xport Results...", "",
             [&] {
                 // No result yet: said so; after a run, the file is written.
                 prompt.messages.clear();
                 // Before any run there is nothing to export: exactly one message is shown and no
                 // file dialog is answered.
                 if (!trigger("mnuQueryExport") || prompt.messages.size() != 1)
                     return false;
                 query->txtSQL->setPlainText("SELECT deptno, dname FROM dept");
                 if (!runAndWait(*query))
                     return false;
                 // The .md name chooses a Markdown table. DEPTNO's "---:" cell marks the number
                 // column as right-aligned.
                 prompt.fileAnswers.enqueue(env.file("dept.md"));
                 QFile file(env.file("dept.md"));
                 return trigger("mnuQueryExport") && file.open(QIODevice::ReadOnly) &&
                        file.readAll().startsWith("| DEPTNO | DNAME |\n| ---: | --- |\n");
             }},
            {"mnuQueryExecute", "&Execute", "F5",
             [&] {
                 // Rows() counts the header row too, so 5 is the four departments plus the header.
                 return trigger("mnuQueryExecute") && waitForRun(*query) &&
                        query->grdResults->Rows() == 5 &&
                        query->grdResults->TextMatrix(1, 2) == "ACCOUNTING";
             }},
            {"mnuQueryCancel", "&Cancel", "",
             [&] {
                 // Cancel must be off while nothing runs.
                 if (main->action("mnuQueryCancel")->isEnabled())
                     return false; // nothing runs yet
                 // An eight-way cross join of the 14 employees makes 14^8 = 1,475,789,056
                 // combinations to count, long enough to still be running when Cancel comes.
                 editor()->setPlainText("SELECT COUNT(*) FROM emp a, emp b, emp c, emp d, emp e, "
                                        "emp f, emp g, emp h");
                 trigger("mnuQueryExecute");
                 // Execute goes off while a run is going, so a second run cannot start in the same
                 // window.
                 if (main->action("mnuQueryExecute")->isEnabled())
                     return false; // not twice at once
                 // Gives the run a moment to start before it is cancelled.
                 QTest::qWait(100);
                 return trigger("mnuQueryCancel") && waitForRun(*query, 5000) &&
                        query->txtMessage->toPlainText().contains("Query cancelled.") &&
                        query->statusPanel(1)->text() == "Query batch complete with errors.";
             }},
            {"mnuQueryCommit", "Co&mmit", "F11", [&] { return endsTheTransaction(true); }},
            {"mnuQueryRollback", "&Rollback", "Shift+F11",
             [&] { return endsTheTransaction(false); }},
            {"mnuQueryRGrid", "Results in &Grid", "Ctrl+G",
             [&] {
                 // The results choice is first moved to text (index 1), so Results in Grid must
                 // move it back to 0. Text is 1 and file is 2.
                 query->cboResults->setCurrentIndex(1);
                 return trigger("mnuQueryRGrid") && query->cboResults->currentIndex() == 0;
             }},
            {"mnuQueryRText", "Results in &Text", "Ctrl+T",
             [&] { return trigger("mnuQueryRText") && query->cboResults->currentIndex() == 1; }},
            {"mnuQueryRFile", "Results in &File", "Ctrl+F",
             [&] { return trigger("mnuQueryRFile") && query->cboResults->currentIndex() == 2; }},
            {"mnuViewRefresh", "&Refresh", "",
             [&] {
                 // The favourites tree, focused, reads the list again.
                 QString why;
                 // A favourite is added to the file directly, outside the tree. Only Refresh can
                 // then make it appear.
                 appendFavourite(favouritesFilePath(), "Later", env.file("later.sql"), &why);
                 main->tabLeft->setCurrentIndex(2);
                 // The favourites tab is shown and the tree focused, because Refresh acts on the
                 // focused view.
                 main->trvQueries->setFocus();
                 return trigger("mnuViewRefresh") &&
                        !main->trvQueries->findItems("Later", Qt::MatchRecursive).isEmpty();
             }},
            {"mnuViewDbmsOutput", "Show &DBMS Output", "",
             [&] {
                 // The active window's tab comes and goes; the tick follows it.
                 const bool on = trigger("mnuViewDbmsOutput") &&
                                 query->tabKeys().contains("dbmsoutput") &&
                                 query->showDbmsOutputChecked();
                 // Triggered a second time, the command removes the tab again.
                 return on && trigger("mnuViewDbmsOutput") &&
                        !query->tabKeys().contains("dbmsoutput");
             }},
            {"mnuViewOptions", "&Options...", "",
             [&] {
                 return trigger("mnuViewOptions") && prompt.dialogs == QStringList{"frmOptions"};
             }},
            {"mnuWindowNewWindow", "&New Window", "",
             [&] { return trigger("mnuWindowNewWindow") && windowCount() == 2; }},
            {"mnuWindowCascade", "&Cascade", "",
             [&] {
                 // A second window is opened and both are tiled first, so Cascade has to move them
                 // from a non-cascaded layout.
                 main->New_Query();
                 trigger("mnuWindowTileVertical");
                 const QList<QMdiSubWindow *> subs = main->mdiArea->subWindowList();
                 // Each window keeps a useful size, the second one step down and right.
                 return trigger("mnuWindowCascade") && subs[1]->x() > subs[0]->x() &&
                        subs[1]->y() > subs[0]->y() &&
                        subs[0]->width() >= main->mdiArea->viewport()->width() * 2 / 3 &&
                        subs[1]->height() >= main->mdiArea->viewport()->height() * 2 / 3;
             }},
            {"mnuWindowTileHorizontal", "Tile &Horizontal", "",
             [&] {
                 // With two windows tiled horizontally, they share x and differ in y.
                 main->New_Query();
                 const QList<QMdiSubWindow *> subs = main->mdiArea->subWindowList();
                 return trigger("mnuWindowTileHorizontal") && subs[0]->x() == subs[1]->x() &&
                        subs[0]->y() != subs[1]->y();
             }},
            {"mnuWindowTileVertical", "Tile &Vertical", "",
             [&] {
                 // With two windows tiled vertically, they share y and differ in x.
                 main->New_Query();
                 const QList<QMdiSubWindow *> subs = main->mdiArea->subWindowList();
                 return trigger("mnuWindowTileVertical") && subs[0]->y() == subs[1]->y() &&
                        subs[0]->x() != subs[1]->x();
             }},
            {"mnuHelpContents", "&Contents", "",
             [&] { return trigger("mnuHelpContents") && helpWindow(); }},
            {"mnuHelpSearch", "&Search For Help On...", "",
             [&] { return trigger("mnuHelpSearch") && helpWindow(); }},
            {"mnuHelpAbout", "&About...", "",
             [&] { return trigger("mnuHelpAbout") && prompt.dialogs == QStringList{"frmAbout"}; }},
        };

        // Every item on the menu bar is in the table.
        QStringList onMenus;
        // Each row gets a fresh, logged-on main window and empty queues. cleanup() after it stops
        // rows such as Exit or Close from affecting the next one.
        for (const Row &row : rows) {
            init();
            start();
            // A failing check inside start() returns only from start(), so the loop stops here.
            if (QTest::currentTestFailed())
                return;
            // The menu bar's named, non-separator items are collected once, from the first window.
            // Each row removes its own name, and any left at the end have no row.
            if (onMenus.isEmpty())
                for (QAction *menu : main->menuBar()->actions())
                    for (QAction *item : menu->menu()->actions())
                        if (!item->isSeparator() && !item->objectName().isEmpty())
                            onMenus << item->objectName();
            QAction *item = main->action(row.name);
            QVERIFY2(item, row.name);
            QCOMPARE(item->text(), QString(row.caption));
            QCOMPARE(item->shortcut().toString(), QString(row.shortcut));
            QVERIFY2(row.chosen(), row.name);
            onMenus.removeAll(row.name);
            cleanup();
        }
        QVERIFY2(onMenus.isEmpty(), qPrintable(onMenus.join(", ")));
    }

    // Leaving a session whose changes wait asks first: Cancel keeps everything as it was, No
    // rolls back, Yes commits; the answer holds for Disconnect as for a new log-on.
    void leavingAskedAboutChanges() {
        // Each change below is an UPDATE of department 30 in manual-commit mode. Each leaving
        // command must first ask whether to commit.
        start();
        setManualCommit(true);
        Apply_Commit_Mode(true);
        const auto loc = [] { return committedLocation(30); };
        const QString before = loc();
        const auto change = [&](const char *value) {
            query->txtSQL->setPlainText(
                QString("UPDATE dept SET loc = '%1' WHERE deptno = 30").arg(value));
            main->action("mnuQueryExecute")->trigger();
            QVERIFY(waitForRun(*query));
            QVERIFY(Uncommitted_Changes());
        };
        change("CANCELLED");
        // Cancel keeps the connection and the uncommitted change.
        prompt.buttonAnswers.enqueue(QMessageBox::Cancel);
        main->action("mnuFileDisconnect")->trigger();
        QCOMPARE(prompt.messages.last().text, QString("Commit the changes of this session?"));
        QVERIFY(main->Connected());
        QVERIFY(Uncommitted_Changes());

        // No disconnects and rolls back, so a second session sees the old location.
        prompt.buttonAnswers.enqueue(QMessageBox::No);
        main->action("mnuFileDisconnect")->trigger();
        QVERIFY(!main->Connected());
        QCOMPARE(loc(), before);

        prompt.dialogHandlers.enqueue(logOnAnswer());
        main->action("mnuFileConnect")->trigger();
        QVERIFY(main->Connected());
        // The new log-on opens another query window, so the active one is taken again.
        query = main->activeQuery();
        // Back to automatic commit in the options asks too: No rolls back.
        change("OPTION");
        // The dialog handler switches the options to automatic commit (index 0) and confirms.
        // Leaving manual commit then asks about the waiting change.
        prompt.dialogHandlers.enqueue([](QDialog &dialog) {
            auto &options = static_cast<frmOptions &>(dialog);
            options.cboCommit->setCurrentIndex(0); // Automatic
            options.cmdOK->click();
            return options.result();
        });
        // No to the commit question rolls back, so after the options close nothing is uncommitted
        // and the old location stands.
        prompt.buttonAnswers.enqueue(QMessageBox::No);
        main->action("mnuViewOptions")->trigger();
        QCOMPARE(prompt.messages.last().text, QString("Commit the changes of this session?"));
        QVERIFY(!manualCommit());
        QVERIFY(!Uncommitted_Changes());
        QCOMPARE(loc(), before);
        // Manual commit is turned back on for the last part.
        setManualCommit(true);
        Apply_Commit_Mode(true);

        change("COMMITTED");
        // Yes commits on Disconnect, so the new location is seen from outside. It is then restored
        // through a separate session, since this one is closed.
        prompt.buttonAnswers.enqueue(QMessageBox::Yes);
        main->action("mnuFileDisconnect")->trigger();
        QCOMPARE(loc(), QString("COMMITTED"));
        setManualCommit(false);
        bm::db::EmbeddedSession(sampleDatabasePath().toStdString(), "scott")
            .execute("UPDATE dept SET loc = '" + before.toStdString() + "' WHERE deptno = 30");
    }

    // Each toolbar button is its command's own action: same enabling, same effect.
    void toolbarButtonsShareTheCommands() {
        start();
        const struct {
            const char *key;
            const char *command;
            const char *tip;
        } buttons[] = {
            {"new", "mnuFileNew", "New Query"},
            {"open", "mnuFileOpen", "Open Query"},
            {"save", "mnuFileSave", "Save Query"},
            {"run", "mnuQueryExecute", "Execute Query (F5)"},
            {"cancel", "mnuQueryCancel", "Cancel Query"},
            {"cut", "mnuEditCut", "Cut (Ctrl+X)"},
            {"copy", "mnuEditCopy", "Copy (Ctrl+C)"},
            {"paste", "mnuEditPaste", "Paste (Ctrl+V)"},
            {"clear", "mnuFileEditClearWin", "Clear Window"},
            {"undo", "undo", "Undo"},
            {"browser", "browser", "Object Browser"},
        };
        // Each button's default action must be the menu's own QAction object, so enabling and
        // effect cannot differ. The tooltip doubles as the accessible name.
        for (const auto &button : buttons) {
            QToolButton *tool = main->toolButton(button.key);
            QVERIFY2(tool, button.key);
            QCOMPARE(tool->defaultAction(), main->action(button.command));
            QCOMPARE(tool->toolTip(), QString(button.tip));
            QCOMPARE(tool->accessibleName(), QString(button.tip));
            // Cancel is there only while a batch runs.
            QCOMPARE(tool->isEnabled(), QString(button.key) != "cancel");
        }
        // Undo takes back the last edit of the focused editor.
        query->txtSQL->selectAll();
        main->toolButton("clear")->click();
        QCOMPARE(query->txtSQL->toPlainText(), QString());
        main->toolButton("undo")->click();
        QCOMPARE(query->txtSQL->toPlainText(), QString("SELECT deptno, dname FROM dept"));
        // Blank Query Window opens a window; a key the toolbar does not have does nothing.
        main->toolButton("new")->menu()->actions().value(0)->trigger();
        QCOMPARE(windowCount(), 2);
        main->Toolbar_ButtonClick("nosuchkey");
        QCOMPARE(windowCount(), 2);

        // Without a query window the commands that need one are off, and do nothing.
        for (frmQuery *window : main->queryWindows()) {
            window->setUnSavedChanges(false);
            main->subWindowOf(window)->close();
        }
        QCOMPARE(windowCount(), 0);
        for (const char *name :
             {"mnuFilePrint", "mnuFilePrintPreview", "mnuFileEditClearWin", "mnuQueryExecute",
              "mnuQueryRGrid", "mnuQueryRText", "mnuQueryRFile", "mnuFileSave", "mnuFileClose",
              "mnuEditCut", "mnuWindowCascade", "mnuFileAddFav", "undo"})
            QVERIFY2(!main->action(name)->isEnabled(), name);
        for (const char *key : {"run", "clear", "save", "cut"})
            QVERIFY2(!main->toolButton(key)->isEnabled(), key);
        QVERIFY(main->action("mnuFileNew")->isEnabled());
        // The commands are called directly, past their disabled actions. With no window, none of
        // them may show a message, a dialog or a print dialog.
        main->mnuFilePrint_Click();
        main->mnuQueryExecute_Click();
        main->Clear_Window();
        main->Toolbar_ButtonClick("run");
        QVERIFY(prompt.messages.isEmpty());
        QVERIFY(prompt.printDialogs.isEmpty());
        QVERIFY(prompt.dialogs.isEmpty());
        // Connect is there only while disconnected, Disconnect only while connected.
        QVERIFY(!main->action("mnuFileConnect")->isEnabled());
        main->action("mnuFileDisconnect")->trigger();
        QVERIFY(main->action("mnuFileConnect")->isEnabled());
        QVERIFY(!main->action("mnuFileDisconnect")->isEnabled());
    }

    // The print dialog proposes the query file's own name, as a PDF beside it; an untitled
    // window's name in the documents folder. Never a name made of the window's caption.
    void printProposesTheFilesName() {
        start();
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The untitled name is the part of the window title after its last " - ".
        const QString untitled = query->windowTitle().section(" - ", -1).trimmed();
        const QString saved = env.file("reports/monthly.totals.sql");
        QDir().mkpath(QFileInfo(saved).absolutePath());
        // First the untitled window (empty file name), then the same window given a file in a
        // subfolder.
        for (const QString &file : {QString(), saved}) {
            if (!file.isEmpty())
                query->setFileName(file);
            query->txtSQL->setFocus();
            prompt.printProposals.clear();
            // No print answer is queued, so the dialog is cancelled after its proposal is logged.
            main->action("mnuFilePrint")->trigger(); // cancelled: no answer given
            QCOMPARE(prompt.printProposals.size(), 1);
            // The proposal is logged as "name | pdf". Only the file's last suffix is replaced:
            // monthly.totals.sql becomes monthly.totals.pdf, next to the script. An untitled
            // window's PDF goes in the documents folder.
            const QString expectedName = file.isEmpty() ? untitled : "monthly.totals.sql";
            const QString expectedPdf =
                file.isEmpty() ? documents + "/" + untitled + ".pdf"
                               : QFileInfo(saved).absolutePath() + "/monthly.totals.pdf";
            QString expected = expectedName + " | ";
            // The PDF path is part of the proposal only when no printer is installed.
            if (QPrinterInfo::availablePrinters().isEmpty())
                expected += expectedPdf;
            QCOMPARE(prompt.printProposals[0], expected);
        }
    }

    // Print takes the pane that had the focus: the three text panes print as text, the whole
    // of it or the selection alone, the results grid as a table; the plan grid and the
    // statistics get the warning and no dialog.
    void printTakesTheFocusedPane() {
        start();
        // Comma-separated text output fills txtResults, and ticking the plan box makes the run
        // fill the plan tab too.
        query->cboResults->setCurrentIndex(1); // comma-separated text
        query->cboResults_Click();
        query->chkShowPlan->setChecked(true);
        query->chkShowPlan_Click();
        main->mnuQueryExecute_Click();
        QVERIFY(waitForRun(*query));
        QVERIFY(query->txtResults->toPlainText().contains("ACCOUNTING"));
        // The first line of the messages pane, which the messages row expects to find in its PDF.
        const QString message = query->txtMessage->toPlainText().trimmed().split('\n').value(0);
        QVERIFY2(!message.isEmpty(), qPrintable(query->txtMessage->toPlainText()));

        struct Row {
            const char *tab;
            QWidget *pane;
            int from, to;       // the selection, none when equal
            const char *dialog; // nullptr: the warning instead
            QString printed;    // text the PDF holds
            QString notPrinted; // text it must not hold
        };
        // In the SQL, positions 15 to 20 are "dname". In the results text, 0 to 6 is the DEPTNO
        // header, so the first department's name must not be printed.
        const Row rows[] = {
            {"results", query->txtSQL, 0, 0, "print: all", "SELECT deptno, dname FROM dept", {}},
            {"results", query->txtSQL, 15, 20, "print: selection", "dname", "SELECT"},
            {"results", query->txtResults, 0, 0, "print: all", "ACCOUNTING", {}},
            {"results", query->txtResults, 0, 6, "print: selection", "DEPTNO", "ACCOUNTING"},
            {"messages", query->txtMessage, 0, 0, "print: all", message, {}},
            {"ep", query->tvwPlan, 0, 0, nullptr, {}, {}},
            {"statistics", query->lvwStats, 0, 0, nullptr, {}, {}},
        };
        int number = 0;
        for (const Row &row : rows) {
            // The label is the pane's name plus the row's number, so a failure shows which row it
            // was.
            const QString label = QString("%1 %2").arg(row.pane->objectName()).arg(++number);
            query->selectTab(row.tab);
            row.pane->setFocus();
            QVERIFY2(query->focusWidget() == row.pane, qPrintable(label));
            // Only the text panes take a selection. The plan and statistics panes are just
            // focused.
            if (auto *text = qobject_cast<QPlainTextEdit *>(row.pane))
                selectRange(text, row.from, row.to);
            prompt.printDialogs.clear();
            prompt.messages.clear();
            const QString pdf = env.file(QString("print%1.pdf").arg(number));
            // Each row prints to its own PDF, so a file left by an earlier row cannot pass a later
            // one.
            prompt.printAnswers.enqueue(pdf);
            main->action("mnuFilePrint")->trigger();
            if (!row.dialog) {
                QVERIFY2(prompt.printDialogs.isEmpty(), qPrintable(label));
                QCOMPARE(prompt.messages.size(), 1);
                QCOMPARE(prompt.messages[0].icon, QMessageBox::Warning);
                QCOMPARE(prompt.messages[0].text,
                         QString("Please change output to CSV to print results."));
                QVERIFY(!QFile::exists(pdf));
                // The unused answer is removed, so it cannot answer the next row's dialog.
                prompt.printAnswers.clear();
                continue;
            }
            QCOMPARE(prompt.printDialogs, QStringList{row.dialog});
            QVERIFY2(prompt.messages.isEmpty(), qPrintable(label));
            // The PDF must have been written and not be empty, even when its text cannot be read
            // back.
            QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(label));
            const QString text = pdfText(pdf);
            if (text.isEmpty())
                continue; // no pdftotext here: the file was written, its text is not read
            QVERIFY2(text.contains(row.printed), qPrintable(label + ": " + text));
            if (!row.notPrinted.isEmpty())
                QVERIFY2(!text.contains(row.notPrinted), qPrintable(label + ": " + text));
        }
    }

    // A cancelled dialog prints nothing and says nothing; a printer that cannot print says so.
    void cancelledOrFailedPrinting() {
        start();
        // An empty answer cancels the dialog. It must be used up without printing or showing any
        // message.
        prompt.printAnswers.enqueue(QString());
        main->action("mnuFilePrint")->trigger();
        QCOMPARE(prompt.printDialogs, QStringList{"print: all"});
        QVERIFY(prompt.messages.isEmpty());
        QVERIFY(prompt.printAnswers.isEmpty());

        // /proc/version is a file, so no file can be created under it. Printing fails and shows
        // one warning.
        prompt.printAnswers.enqueue("/proc/version/cannot.pdf");
        main->action("mnuFilePrint")->trigger();
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.messages[0].icon, QMessageBox::Warning);
        QVERIFY(prompt.messages[0].text.startsWith("The document could not be printed."));
    }

    // The results grid prints as a table: 200 rows take more than one page, each page starting
    // with the header row; the preview paints the same pages.
    void gridPrintsPagesWithTheHeaderOnEach() {
        start();
        // Creates a 200-row table in one batch and then selects it, all in one run.
        QString batch = "CREATE TABLE many (row_no NUMBER, label VARCHAR2(20));\n";
        for (int i = 1; i <= 200; ++i)
            batch += QString("INSERT INTO many VALUES (%1, 'row %1');\n").arg(i);
        query->txtSQL->setPlainText(batch + "SELECT * FROM many ORDER BY row_no");
        main->mnuQueryExecute_Click();
        QVERIFY(waitForRun(*query));
        // 201 rows is the header plus the 200 data rows. If not, the failure shows the run's
        // messages.
        QVERIFY2(query->grdResults->Rows() == 201, qPrintable(query->txtMessage->toPlainText()));
        // The grid has the focus, so printing takes the grid as a table.
        query->grdResults->setFocus();
        for (const char *command : {"mnuFilePrint", "mnuFilePrintPreview"}) {
            const QString pdf = env.file(QString(command) + ".pdf");
            prompt.printAnswers.enqueue(pdf);
            main->action(command)->trigger();
            QVERIFY2(prompt.messages.isEmpty(), command);
            QVERIFY(QFileInfo(pdf).size() > 0);
            const QString text = pdfText(pdf);
            if (text.isEmpty())
                QSKIP("pdftotext is not installed");
            // pdftotext separates pages with form feeds. A trailing empty piece after the last one
            // is dropped.
            QStringList pages = text.split('\f');
            if (pages.last().trimmed().isEmpty())
                pages.removeLast();
            // More than one page, each repeating both column headers, with the first and the last
            // rows on the first and last pages.
            QVERIFY2(pages.size() > 1, qPrintable(text));
            for (const QString &page : pages) {
                QVERIFY2(page.contains("ROW_NO"), qPrintable(page));
                QVERIFY2(page.contains("LABEL"), qPrintable(page));
            }
            QVERIFY(pages.first().contains("row 1"));
            QVERIFY(pages.last().contains("row 200"));
            QVERIFY(!text.contains("row 201"));
        }
        // Both dialogs were shown, one for each command, in order.
        QCOMPARE(prompt.printDialogs, QStringList({"print: all", "preview: all"}));
    }

    // Disconnect and Exit while a batch runs stop it first and wait for it: nothing is left
    // running, no worker thread is left.
    void disconnectOrExitWhileRunning() {
        start();
        const QString longCount =
            "SELECT COUNT(*) FROM emp a, emp b, emp c, emp d, emp e, emp f, emp g, emp h";
        query->txtSQL->setPlainText(longCount);
        main->action("mnuQueryExecute")->trigger();
        // The run goes on in the background, so it is still running right after the trigger
        // returns. That is why Cancel is on and Execute off.
        QVERIFY(query->running());
        QVERIFY(main->action("mnuQueryCancel")->isEnabled());
        QVERIFY(main->toolButton("cancel")->isEnabled());
        QVERIFY(!main->action("mnuQueryExecute")->isEnabled());
        // Disconnect must end the run and remove the worker before it returns. The window then
        // reports the cancellation within two seconds.
        main->action("mnuFileDisconnect")->trigger();
        QVERIFY(!ConnectionWorker::instance().hasWorker());
        QVERIFY(waitForRun(*query, 2000));
        QVERIFY(query->txtMessage->toPlainText().contains("Query cancelled."));
        QVERIFY(!main->action("mnuQueryCancel")->isEnabled());

        // After the new log-on, a new query window is active, not the old one.
        prompt.dialogHandlers.enqueue(logOnAnswer());
        main->action("mnuFileConnect")->trigger();
        frmQuery *second = main->activeQuery();
        QVERIFY(second && second != query);
        second->txtSQL->setPlainText(longCount);
        main->action("mnuQueryExecute")->trigger();
        QVERIFY(second->running());
        // Unsaved flags are cleared so Exit asks nothing and goes straight to stopping the run.
        for (frmQuery *window : main->queryWindows())
            window->setUnSavedChanges(false);
        // Exit stops the running batch and waits for it: when it returns, the worker is neither
        // busy nor present.
        main->action("mnuFileExit")->trigger();
        QVERIFY(!main->isVisible());
        QVERIFY(!ConnectionWorker::instance().busy());
        QVERIFY(!ConnectionWorker::instance().hasWorker());
    }

    // The browser button and the left panel stay in step, whichever moved first.
    void browserButtonFollowsThePanel() {
        start();
        // The browser starts checked, with the left panel shown.
        QToolButton *browser = main->toolButton("browser");
        QVERIFY(browser->isChecked());
        // Clicking the button hides both the left panel and its splitter bar.
        browser->click();
        QVERIFY(!browser->isChecked());
        QVERIFY(main->picLeft->isHidden());
        QVERIFY(main->picVBar->isHidden());
        browser->click();
        QVERIFY(browser->isChecked());
        QVERIFY(!main->picLeft->isHidden());
        // Hiding the browser from code unchecks the button. Showing or hiding the panel directly
        // moves the button and the splitter bar with it.
        main->Show_Browser(false);
        QVERIFY(!browser->isChecked());
        main->picLeft->show();
        QVERIFY(browser->isChecked());
        QVERIFY(!main->picVBar->isHidden());
        main->picLeft->hide();
        QVERIFY(!browser->isChecked());
        QVERIFY(main->picVBar->isHidden());
    }

    // The Window menu lists the open query windows, ticks the active one, and activates the
    // one chosen.
    void windowMenuListsTheWindows() {
        start();
        frmQuery *second = main->New_Query();
        QMenu *window = main->findChild<QMenu *>("mnuWindow");
        // Emitting the signal twice checks that the list is rebuilt each time and not appended to.
        emit window->aboutToShow();
        emit window->aboutToShow(); // filled again, not twice
        QStringList listed;
        QAction *first = nullptr;
        // Only entries marked with the windowListEntry property are counted. Other Window-menu
        // items are ignored.
        for (QAction *item : window->actions())
            if (item->property("windowListEntry").toBool() && !item->isSeparator()) {
                listed << item->text();
                if (!first)
                    first = item;
                // New_Query made Untitled2 active, so only its entry is checked.
                QCOMPARE(item->isChecked(), item->text().endsWith("Untitled2"));
            }
        // Entries are numbered from &1, with two spaces before the window title.
        QCOMPARE(listed, QStringList({"&1  Query - Untitled1", "&2  Query - Untitled2"}));
        QCOMPARE(main->activeQuery(), second);
        first->trigger();
        QCOMPARE(main->activeQuery(), query);
    }
};

QTEST_MAIN(tst_commands)
#include "tst_commands.moc"
