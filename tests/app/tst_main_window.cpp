// The main window: start-up, captions, menus and toolbar, new query windows, the browser panel
// and its splitter, help and the About box.

#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "app/HelpWindow.h"
#include "app/MDIMain.h"
#include "app/RecentFiles.h"
#include "app/SplitterBar.h"
#include "app/frmAbout.h"
#include "app/frmSplash.h"
#include "common/Twips.h"
#include "db/modDatabase.h"
#include "editor/SqlEditor.h"
#include "favourites/FavouritesTree.h"
#include "query/QueryDocument.h"
#include "query/ResultGrid.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

// Qt Test class for the main window. Each private slot except cleanup is a test, and cleanup runs
// after every one of them. The env and prompt fields live for the whole run and are shared by all
// tests, so anything a test leaves in prompt is cleared in cleanup.
class tst_main_window : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // Records the names of the dialogs that open (dialogs) and the messages shown (messages). It
    // answers dialogs with handlers taken from the dialogHandlers queue, and tests read these
    // lists to see what the user would have been shown.
    ScriptedPrompt prompt;

    // Counts only top-level MDIMain windows that are not hidden, so a main window that was built
    // but never shown adds nothing. The splash tests use this count to check that exactly one main
    // window appeared.
    static int mainWindowCount() {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += qobject_cast<MDIMain *>(widget) && !widget->isHidden() ? 1 : 0;
        return count;
    }

    // Returns the first top-level HelpWindow, or null if there is none. The help tests find the
    // window this way because triggering the help action returns nothing.
    static HelpWindow *helpWindow() {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *help = qobject_cast<HelpWindow *>(widget))
                return help;
        return nullptr;
    }

    // Builds a main window and runs Form_Load on it. aboutBox and optionsAndSelectAll show that
    // this brings up frmLogin first. The unique_ptr deletes the window when the test returns,
    // before cleanup runs.
    std::unique_ptr<MDIMain> loaded() {
        auto main = std::make_unique<MDIMain>();
        main->Form_Load();
        return main;
    }

private slots:
    // Main windows not owned by a test, such as the one the splash creates, are queued for
    // deletion here. Clearing prompt stops one test's dialogs and unused handlers from leaking
    // into the next.
    void cleanup() {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<MDIMain *>(widget))
                widget->deleteLater();
        // Without this flush, deleteLater would only act when an event loop next ran, and the next
        // test's mainWindowCount could still see the old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompt.dialogs.clear();
        prompt.dialogHandlers.clear();
    }

    // A key press skips the wait: the main window shows at once, maximised and titled. A late
    // timer fire must not create a second window.
    void keyPressOnTheSplashShowsTheMainWindowOnce() {
        QPointer<frmSplash> splash = new frmSplash;
        splash->show();
        QCOMPARE(splash->lblVersion->text(), QString("Version 2.0.1"));
        QTest::keyClick(splash, Qt::Key_Space);
        MDIMain *main = splash->mainWindow();
        QVERIFY(main);
        QVERIFY(main->isVisible());
        QCOMPARE(main->windowTitle(), QString("Brindlemark"));
        QVERIFY(main->windowState() & Qt::WindowMaximized);
        splash->Timer1_Timer(); // the timer coming late changes nothing
        QCOMPARE(mainWindowCount(), 1);
        // The splash is expected to have scheduled its own deletion. Flushing deferred deletes
        // turns the QPointer null, which is what the last check proves.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(splash.isNull());
    }

    // The wait limit of 4000 ms is twice the 2000 ms interval checked below. The two spies then
    // check that the timer fired once and the window was shown once.
    void splashTimerShowsTheMainWindowAfterTwoSeconds() {
        QPointer<frmSplash> splash = new frmSplash;
        QSignalSpy shown(splash.data(), &frmSplash::mainWindowShown);
        // The order of events: nothing until the two-second timer runs out, then the main
        // window, once.
        QSignalSpy timedOut(&splash->Timer1, &QTimer::timeout);
        splash->show();
        QCOMPARE(splash->Timer1.interval(), 2000);
        QVERIFY(splash->Timer1.isActive());
        QVERIFY(splash->Timer1.isSingleShot());
        // This runs right after show and before the timer can fire, so no main window exists yet.
        QCOMPARE(mainWindowCount(), 0);
        // wait runs an event loop so the single-shot timer can fire. It returns false if 4000 ms
        // pass with no signal.
        QVERIFY(shown.wait(4000));
        QCOMPARE(timedOut.count(), 1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(mainWindowCount(), 1);
    }

    void aboutBox() {
        auto main = loaded();
        QString caption, name, version;
        // The handler is queued after loaded(), so the log-on dialog at start-up finds the queue
        // empty. The next dialog, frmAbout, takes this handler, which reads the fields while the
        // box is open and then accepts it.
        prompt.dialogHandlers.enqueue([&](QDialog &dialog) {
            auto &about = static_cast<frmAbout &>(dialog);
            caption = about.windowTitle();
            name = about.Label1->text();
            version = about.lblVersion->text();
            return int(QDialog::Accepted);
        });
        main->action("mnuHelpAbout")->trigger();
        QCOMPARE(prompt.dialogs, QStringList({"frmLogin", "frmAbout"})); // log-on at start-up
        QCOMPARE(caption, QString("About Brindlemark"));
        QCOMPARE(name, QString("Brindlemark"));
        QCOMPARE(version, QString("Version 2.0.1"));
    }

    // Captions, shortcuts and enabling as the program starts, before any query window opens.
    void menusAndToolbar_data() {
        // Each row gives an action's object name, its text with & before the mnemonic letter, and
        // its shortcut as QKeySequence::toString writes it, which is empty when there is none. The
        // last column says whether the action is enabled.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("new") << "mnuFileNew"
                             << "&New"
                             << "Ctrl+N" << true;
        QTest::newRow("open") << "mnuFileOpen"
                              << "&Open"
                              << "Ctrl+O" << true;
        QTest::newRow("disconnect") << "mnuFileDisconnect"
                                    << "&Disconnect"
                                    << "" << false;
        QTest::newRow("save as") << "mnuFileSaveAs"
                                 << "Save &As..."
                                 << "" << false;
        QTest::newRow("favourites") << "mnuFileAddFav"
                                    << "Add to Favourites..."
                                    << "" << false;
        QTest::newRow("print") << "mnuFilePrint"
                               << "&Print..."
                               << "Ctrl+P" << false;
        QTest::newRow("exit") << "mnuFileExit"
                              << "E&xit"
                              << "" << true;
        QTest::newRow("select all") << "mnuEditDSelectAll"
                                    << "Select &All"
                                    << "Ctrl+A" << false;
        QTest::newRow("clear") << "mnuFileEditClearWin"
                               << "Clear Window"
                               << "Ctrl+F12" << false;
        QTest::newRow("cut") << "mnuEditCut"
                             << "Cu&t"
                             << "" << false;
        QTest::newRow("execute") << "mnuQueryExecute"
                                 << "&Execute"
                                 << "F5" << false;
        QTest::newRow("text") << "mnuQueryRText"
                              << "Results in &Text"
                              << "Ctrl+T" << false;
        QTest::newRow("connect") << "mnuFileConnect"
                                 << "&Connect..."
                                 << "" << true;
        QTest::newRow("options") << "mnuViewOptions"
                                 << "&Options..."
                                 << "" << true;
        QTest::newRow("new window") << "mnuWindowNewWindow"
                                    << "&New Window"
                                    << "" << true;
        QTest::newRow("tile") << "mnuWindowTileVertical"
                              << "Tile &Vertical"
                              << "" << false;
        QTest::newRow("search") << "mnuHelpSearch"
                                << "&Search For Help On..."
                                << "" << true;
        QTest::newRow("about") << "mnuHelpAbout"
                               << "&About..."
                               << "" << true;
        QTest::newRow("popup open") << "mnuPopup1Open"
                                    << "Open"
                                    << "" << true;
        QTest::newRow("popup query") << "mnuPopup2OpenQuery"
                                     << "Open Query"
                                     << "" << true;
    }
    void menusAndToolbar() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, enabled);
        // The window is built without Form_Load, so the state checked is what the constructor
        // sets, and no log-on dialog is involved.
        MDIMain main;
        QAction *action = main.action(name);
        // QVERIFY2 ends the test with the action's name when the lookup gives null, so the lines
        // below never use a null action.
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut().toString(), shortcut);
        QCOMPARE(action->isEnabled(), enabled);
    }

    void toolbarButtons() {
        MDIMain main;
        // keys and tips are parallel lists and must keep the same length and order. For example,
        // index 3, "run", expects the tooltip "Execute Query (F5)".
        const QStringList keys = {"new",  "open",  "save",  "run",  "cut",
                                  "copy", "paste", "clear", "undo", "browser"};
        const QStringList tips = {"New Query",          "Open Query",   "Save Query",
                                  "Execute Query (F5)", "Cut (Ctrl+X)", "Copy (Ctrl+C)",
                                  "Paste (Ctrl+V)",     "Clear Window", "Undo",
                                  "Object Browser"};
        for (int i = 0; i < keys.size(); ++i) {
            QToolButton *button = main.toolButton(keys[i]);
            QVERIFY(button);
            QCOMPARE(button->toolTip(), tips[i]);
            QVERIFY(!button->icon().isNull());
        }
        QCOMPARE(main.toolButton("new")->menu()->actions().value(0)->text(),
                 QString("Blank Query Window"));
        // No query window yet: New is there, Save is not.
        QVERIFY(main.toolButton("new")->isEnabled());
        QVERIFY(!main.toolButton("save")->isEnabled());
    }

    void newQueryWindowsAreNumbered() {
        auto main = loaded();
        // NoToAll is set beforehand so the next checks can show that New_Query resets it to false.
        main->NoToAll = true;
        frmQuery *first = main->New_Query();
        QVERIFY(!main->NoToAll);
        // The expected caption starts with a space.
        QCOMPARE(first->windowTitle(), QString(" Query - Untitled1"));
        QVERIFY(main->subWindowOf(first)->isMaximized());
        QVERIFY(!first->UnSavedChanges());
        main->action("mnuWindowNewWindow")->trigger();
        frmQuery *second = main->activeQuery();
        QVERIFY(second != first);
        QCOMPARE(second->windowTitle(), QString(" Query - Untitled2"));
        QVERIFY(main->subWindowOf(second)->isMaximized()); // as the first one is
        // The numbering does not restart when windows close. After both windows close, the next
        // one is still Untitled3, not Untitled1.
        QCOMPARE(main->QueryCount, 2);
        main->subWindowOf(second)->close();
        main->subWindowOf(first)->close();
        // Flushing deferred deletes lets the closed sub-windows be destroyed before queryWindows
        // is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(main->queryWindows().isEmpty());
        // Clicking the New button itself and triggering the first item of its drop-down menu each
        // open the next numbered window.
        main->toolButton("new")->click();
        QCOMPARE(main->activeQuery()->windowTitle(), QString(" Query - Untitled3"));
        main->toolButton("new")->menu()->actions().value(0)->trigger();
        QCOMPARE(main->activeQuery()->windowTitle(), QString(" Query - Untitled4"));
    }

    // However a query window is opened, it opens visible at a usable size, maximised while the
    // others are, and its editor has the keyboard; after Window > Tile a new one opens at two
    // thirds of the area, not as a bare title bar.
    void newWindowsOpenUsable() {
        auto main = loaded();
        main->show();
        QApplication::setActiveWindow(main.get());
        // The focus checks need a real active window, so the test is skipped rather than failed
        // where none is given.
        if (!QTest::qWaitForWindowActive(main.get()))
            QSKIP("the platform gives no active window");
        // A new file for each opening: an open file is not opened twice.
        int files = 0;
        // files is incremented before use, so the first path is script1.sql. Two ways per pass
        // over two passes write script1 to script4.
        const auto newScript = [&] {
            const QString path = env.file(QString("script%1.sql").arg(++files));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("SELECT 1 FROM dual");
            return path;
        };
        // Each way of opening is paired with a label, which QVERIFY2 prints on failure so the
        // failing way is named. The favourite way emits the favourites tree's openFile signal
        // directly.
        const QList<std::pair<const char *, std::function<void()>>> ways = {
            {"File > New", [&] { main->action("mnuFileNew")->trigger(); }},
            {"File > Open", [&] { main->Open_File(newScript()); }},
            {"a favourite", [&] { emit main->favourites()->openFile(newScript()); }},
        };
        // The first pass runs with windows maximised. The second runs after Tile Horizontal, where
        // the checks expect new windows not to be maximised.
        for (const bool tiled : {false, true}) {
            if (tiled)
                main->action("mnuWindowTileHorizontal")->trigger();
            for (const auto &[way, open] : ways) {
                open();
                frmQuery *query = main->activeQuery();
                QVERIFY2(query, way);
                QMdiSubWindow *sub = main->subWindowOf(query);
                QVERIFY2(sub->isVisible(), way);
                const QSize area = main->mdiArea->viewport()->size();
                if (tiled) {
                    QVERIFY2(!sub->isMaximized(), way);
                    // The bound is two thirds of the viewport, minus one pixel for integer
                    // division. With a 900x600 viewport, width must be at least 599 and height at
                    // least 399.
                    QVERIFY2(sub->width() >= area.width() * 2 / 3 - 1, way);
                    QVERIFY2(sub->height() >= area.height() * 2 / 3 - 1, way);
                } else {
                    QVERIFY2(sub->isMaximized(), way);
                }
                QVERIFY2(query->txtSQL->isVisible(), way);
                // QTRY keeps retrying for a while, since focus may only arrive through events
                // posted after the window opens.
                QTRY_VERIFY2(QApplication::focusWidget() == query->txtSQL, way);
                // Typing into whatever widget holds focus, rather than into txtSQL by name, checks
                // that a user's keys really reach the editor.
                QTest::keyClicks(QApplication::focusWidget(), "x");
                QVERIFY2(query->txtSQL->toPlainText().contains("x"), way); // the key reached it
                // Retiling after each open means the next way also starts from tiled windows, this
                // new one included.
                if (tiled)
                    main->action("mnuWindowTileHorizontal")->trigger();
            }
        }
    }

    // File > Recent Files: the last eight files opened or saved, newest first, kept across
    // runs; choosing one opens it; one that has gone leaves the list, and its open says so.
    void recentFiles() {
        QStringList paths;
        // Ten files are created, two more than the eight the list keeps.
        for (int i = 1; i <= 10; ++i) {
            paths << env.file(QString("recent%1.sql").arg(i));
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("SELECT 1 FROM dual");
        }
        {
            // The inner scope destroys this main window before the second one loads, so the second
            // can only learn the list from what the first kept.
            auto main = loaded();
            for (const QString &path : paths)
                main->Open_File(path);
            // After ten opens the list reads 10, 9, 8, 7, 6, 5, 4, 3, and files 1 and 2 have
            // dropped off. Reopening file 5 moves it to the top: 5, 10, 9, 8, 7, 6, 4, 3.
            main->Open_File(paths[4]); // again: to the top, not twice
        }
        auto main = loaded(); // a new run reads the list
        auto *menu = main->findChild<QMenu *>("mnuFileRecent");
        QVERIFY(menu);
        QCOMPARE(menu->title(), QString("Recent &Files"));
        QStringList texts;
        for (QAction *item : menu->actions())
            texts << item->text();
        QCOMPARE(texts, QStringList({"&1 recent5.sql", "&2 recent10.sql", "&3 recent9.sql",
                                     "&4 recent8.sql", "&5 recent7.sql", "&6 recent6.sql",
                                     "&7 recent4.sql", "&8 recent3.sql"}));
        // The item shows only the file name after its &n mnemonic. The full path, in native
        // separators, is its tooltip; item 1 is recent10.sql.
        QCOMPARE(menu->actions().value(1)->toolTip(), QDir::toNativeSeparators(paths[9]));
        const int before = main->queryWindows().size();
        menu->actions().value(1)->trigger();
        QCOMPARE(main->queryWindows().size(), before + 1);
        QCOMPARE(main->activeQuery()->document().fileName(), paths[9]);
        // Gone: it leaves the list, and opening it is reported.
        QFile::remove(paths[8]);
        prompt.messages.clear();
        main->findChild<QMenu *>("mnuFileRecent")->actions().value(2)->trigger();
        QVERIFY(!main->recentFiles()->files().contains(paths[8]));
        QCOMPARE(prompt.messages.size(), 1);
    }

    void browserPanelAndSplitter() {
        auto main = loaded();
        // Converts the panel width to twips so it can be compared with the twip limits below.
        const auto panelTwips = [&] { return bm::pixelsToTwips(main->picLeft->width()); };
        QVERIFY(main->picLeft->isVisible());
        // At least its 3660 twips, and wide enough to show all the tab captions.
        const int opened = main->picLeft->width();
        QVERIFY(opened >= bm::twipsToPixels(3660));
        main->show();
        QTabBar *tabs = main->tabLeft->tabBar();
        // Tab 3 is the last tab. If its right edge fits inside the bar, no caption is cut off. The
        // message prints both numbers on failure, and the check runs after show so the bar has
        // been laid out.
        QVERIFY2(tabs->tabRect(3).right() <= tabs->width(),
                 qPrintable(QString("%1 > %2").arg(tabs->tabRect(3).right()).arg(tabs->width())));
        QCOMPARE(main->tabLeft->tabText(0), QString("Schema Objects"));
        QCOMPARE(main->tabLeft->tabText(1), QString("Dictionary"));
        QCOMPARE(main->tabLeft->tabText(2), QString("Favorites"));
        QCOMPARE(main->tabLeft->tabText(3), QString("History"));
        QCOMPARE(main->tabLeft->currentIndex(), 0);
        // A move without a press on the bar resizes nothing.
        emit main->picVBar->moved(900);
        QCOMPARE(main->picLeft->width(), opened);
        emit main->picVBar->pressed();
        // A move far to the left is clamped to the minimum of 1935 twips.
        emit main->picVBar->moved(-9000);
        QCOMPARE(main->picLeft->width(), bm::twipsToPixels(1935));
        // The move is measured in twips, as this check compares in twips. From the minimum, 6000
        // more gives at least 7935 twips, with 15 twips of slack for rounding to whole pixels.
        emit main->picVBar->moved(6000);
        QVERIFY(panelTwips() >= 1935 + 6000 - 15);
        emit main->picVBar->released();
        QVERIFY(!main->Dragging);
        // Hiding and showing again resets the width.
        main->toolButton("browser")->click();
        QVERIFY(!main->picLeft->isVisible());
        QVERIFY(!main->picVBar->isVisible());
        main->toolButton("browser")->click();
        QVERIFY(main->picLeft->isVisible());
        QCOMPARE(main->picLeft->width(), opened);
    }

    void resultTicksFollowTheActiveWindow() {
        // Grid is the setting at load, but File is set before New_Query. The File tick then shows
        // that the menu follows the new window, not the setting at load.
        AppOptions.OutputResults = "Grid";
        auto main = loaded();
        AppOptions.OutputResults = "File";
        frmQuery *query = main->New_Query();
        QVERIFY(main->action("mnuQueryRFile")->isChecked());
        // Index 1 is the Text choice, as the checks below show. The handler is called directly
        // after the index is set, and exactly one of the three ticks must then be checked.
        query->cboResults->setCurrentIndex(1);
        query->cboResults_Click();
        QVERIFY(main->action("mnuQueryRText")->isChecked());
        QVERIFY(!main->action("mnuQueryRFile")->isChecked());
        QVERIFY(!main->action("mnuQueryRGrid")->isChecked());
    }

    void helpShowsTheBundledPages() {
        auto main = loaded();
        main->action("mnuHelpContents")->trigger();
        HelpWindow *help = helpWindow();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->browser()->documentTitle(), QString("Brindlemark Help"));
        QVERIFY(help->browser()->toPlainText().contains("Running queries"));
        // cleanup removes only main windows, so the help window is closed here.
        help->close();
    }

    void f1OpensTheHelpAtItsFirstPage() {
        auto main = loaded();
        main->show();
        QApplication::setActiveWindow(main.get());
        if (!QTest::qWaitForWindowActive(main.get()))
            QSKIP("the platform gives no active window");
        // F1 is sent to the main window, which is why the test first needs it active; the help is
        // expected to open on the bundled index page.
        QTest::keyClick(main.get(), Qt::Key_F1);
        HelpWindow *help = helpWindow();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->browser()->source(), QUrl("qrc:/help/index.html"));
        help->close();
    }

    void optionsAndSelectAll() {
        auto main = loaded();
        main->action("mnuViewOptions")->trigger();
        // frmLogin comes from Form_Load; the Options action adds frmOptions after it.
        QCOMPARE(prompt.dialogs, QStringList({"frmLogin", "frmOptions"}));
        frmQuery *query = main->New_Query();
        Build_Connection_String("demo", "scott", "tiger");
        QVERIFY(Open_Connection());
        query->Load_Recordset_Into_Grid(Get_Recordset("SELECT * FROM EMP", 0), query->grdResults);
        Close_Connection();
        main->activateWindow();
        query->grdResults->show();
        query->grdResults->setFocus();
        QApplication::setActiveWindow(main.get());
        // Select All is checked against the grid holding keyboard focus. Where the platform gives
        // no focus, the test is skipped.
        if (QApplication::focusWidget() != query->grdResults)
            QSKIP("the platform gives no keyboard focus");
        main->action("mnuEditDSelectAll")->trigger();
        const auto *selection = query->grdResults->selectionModel();
        QVERIFY(selection->isSelected(query->grdResults->model()->index(0, 1)));
        QVERIFY(selection->isSelected(query->grdResults->model()->index(13, 8)));
        // Cells (0,1) and (13,8) lie far apart in the grid, and 14 rows times 9 columns gives 126
        // selected cells, the whole result.
        QCOMPARE(selection->selectedIndexes().size(), 14 * 9);
    }

    void exitClosesEverything() {
        auto main = loaded();
        main->New_Query();
        Build_Connection_String("demo", "scott", "tiger");
        QVERIFY(Open_Connection());
        // Exit must hide the main window and also close the open connection, leaving cnDatabase
        // empty.
        main->action("mnuFileExit")->trigger();
        QVERIFY(!main->isVisible());
        QVERIFY(!cnDatabase);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
