// The main window's commands: one action per command, shared by its menu item and its toolbar
// button, enabled from the state the command needs (a query window, a file name, a connection).

#include "MDIMain.h"
#include "common/Icons.h"
#include "db/modDatabase.h"
#include "query/frmQuery.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace {

// One row of the menu table: caption, object name, shortcut text (empty for none), the state the
// command needs to be enabled, and the member it runs. A null run marks a separator, and the build
// loop tests run rather than the "-" caption.
struct MenuItem {
    const char *caption; // "-" for a separator
    const char *name;
    const char *shortcut;
    MDIMain::Needs needs;
    void (MDIMain::*run)();
};

// One menu-bar entry, with its items in the order they appear.
struct Menu {
    const char *caption;
    const char *name;
    std::vector<MenuItem> items;
};

// The key names the button in toolButtons_ and is what Toolbar_ButtonClick receives. The command
// must name an action that already exists when buildToolbar looks it up, so buildMenus has to run
// first.
struct ToolButton {
    const char *key;
    const char *tip;
    const char *image;
    const char *command; // the menu item whose action the button shares
};

// Buttons appear left to right in this order. "undo" and "browser" name commands that buildMenus
// adds for the toolbar alone, not menu items.
const ToolButton kToolButtons[] = {
    {"new", "New Query", "newquery", "mnuFileNew"},
    {"open", "Open Query", "open", "mnuFileOpen"},
    {"save", "Save Query", "save", "mnuFileSave"},
    {"run", "Execute Query (F5)", "run", "mnuQueryExecute"},
    {"cancel", "Cancel Query", "cancel", "mnuQueryCancel"},
    {"commit", "Commit (F11)", "commit", "mnuQueryCommit"},
    {"rollback", "Rollback (Shift+F11)", "rollback", "mnuQueryRollback"},
    {"cut", "Cut (Ctrl+X)", "cut", "mnuEditCut"},
    {"copy", "Copy (Ctrl+C)", "copy", "mnuEditCopy"},
    {"paste", "Paste (Ctrl+V)", "paste", "mnuEditPaste"},
    {"clear", "Clear Window", "clear", "mnuFileEditClearWin"},
    {"undo", "Undo", "undo", "undo"},
    {"browser", "Object Browser", "browser", "browser"},
};

} // namespace

// Builds every menu from one table, then adds the toolbar-only commands, the F1 key and the trees'
// pop-ups. Every command goes through addCommand, so updateCommandStates can later enable each one
// from its Needs.
void MDIMain::buildMenus() {
    using N = Needs;
    // The template every separator copies. Its null run is what the build loop recognises.
    const MenuItem separator{"-", nullptr, "", N::Nothing, nullptr};
    // Gives each separator its own object name, which is set on the separator action the menu
    // creates.
    const auto sep = [&](const char *name) {
        MenuItem item = separator;
        item.name = name;
        return item;
    };
    const std::vector<Menu> menus = {
        {"&File",
         "mnuFile",
         {{"&Connect...", "mnuFileConnect", "", N::NoConnection, &MDIMain::mnuFileConnect_Click},
          {"&Disconnect", "mnuFileDisconnect", "", N::Connection,
           &MDIMain::mnuFileDisconnect_Click},
          sep("mnuFilesep0"),
          {"&New", "mnuFileNew", "Ctrl+N", N::Nothing, &MDIMain::mnuFileNew_Click},
          {"&Open", "mnuFileOpen", "Ctrl+O", N::Nothing, &MDIMain::Show_Open_Dialog},
          {"&Close", "mnuFileClose", "", N::QueryWindow, &MDIMain::mnuFileClose_Click},
          sep("mnuFileBar1"),
          {"&Save", "mnuFileSave", "Ctrl+S", N::QueryWindow, &MDIMain::mnuFileSave_Click},
          {"Save &As...", "mnuFileSaveAs", "", N::QueryWindow, &MDIMain::mnuFileSaveAs_Click},
          {"Save A&ll", "mnuFileSaveAll", "", N::QueryWindow, &MDIMain::Save_All},
          sep("mnuFileSep3"),
          {"Add to Favourites...", "mnuFileAddFav", "", N::FileName, &MDIMain::Add_To_Favourites},
          sep("mnuFileBar2"),
          {"&Print...", "mnuFilePrint", "Ctrl+P", N::QueryWindow, &MDIMain::mnuFilePrint_Click},
          {"Print Pre&view...", "mnuFilePrintPreview", "", N::QueryWindow,
           &MDIMain::mnuFilePrintPreview_Click},
          sep("mnuFileBar5"),
          {"E&xit", "mnuFileExit", "", N::Nothing, &MDIMain::mnuFileExit_Click}}},
        {"&Edit",
         "mnuEdit",
         {{"Cu&t", "mnuEditCut", "", N::QueryWindow, &MDIMain::Cut},
          {"&Copy", "mnuEditCopy", "", N::QueryWindow, &MDIMain::Copy},
          {"&Paste", "mnuEditPaste", "", N::QueryWindow, &MDIMain::Paste},
          sep("mnuEditBar2"),
          {"Select &All", "mnuEditDSelectAll", "Ctrl+A", N::QueryWindow, &MDIMain::SelectAll},
          {"Clear Window", "mnuFileEditClearWin", "Ctrl+F12", N::QueryWindow,
           &MDIMain::Clear_Window},
          sep("mnuEditBar3"),
          {"&Find...", "mnuEditFind", "Ctrl+Shift+F", N::QueryWindow, &MDIMain::Find},
          {"Find &Next", "mnuEditFindNext", "F3", N::QueryWindow, &MDIMain::FindNext},
          {"Find Pre&vious", "mnuEditFindPrevious", "Shift+F3", N::QueryWindow,
           &MDIMain::FindPrevious},
          {"&Replace...", "mnuEditReplace", "Ctrl+H", N::QueryWindow, &MDIMain::Replace},
          {"&Go to Line...", "mnuEditGoToLine", "Ctrl+L", N::QueryWindow, &MDIMain::GoToLine},
          {"Toggle C&omment", "mnuEditToggleComment", "Ctrl+/", N::QueryWindow,
           &MDIMain::ToggleComment}}},
        {"&Query",
         "mnuQuery",
         {{"&Execute", "mnuQueryExecute", "F5", N::IdleQueryWindow,
           &MDIMain::mnuQueryExecute_Click},
          {"&Cancel", "mnuQueryCancel", "", N::RunningQueryWindow, &MDIMain::mnuQueryCancel_Click},
          {"Co&mmit", "mnuQueryCommit", "F11", N::UncommittedChanges,
           &MDIMain::mnuQueryCommit_Click},
          {"&Rollback", "mnuQueryRollback", "Shift+F11", N::UncommittedChanges,
           &MDIMain::mnuQueryRollback_Click},
          {"&Filter Results", "mnuQueryFilter", "Ctrl+Shift+L", N::QueryWindow,
           &MDIMain::FilterResults},
          {"E&xport Results...", "mnuQueryExport", "", N::QueryWindow, &MDIMain::ExportResults},
          sep("mnuQuerySep1"),
          {"Results in &Grid", "mnuQueryRGrid", "Ctrl+G", N::QueryWindow,
           &MDIMain::mnuQueryRGrid_Click},
          {"Results in &Text", "mnuQueryRText", "Ctrl+T", N::QueryWindow,
           &MDIMain::mnuQueryRText_Click},
          {"Results in &File", "mnuQueryRFile", "Ctrl+F", N::QueryWindow,
           &MDIMain::mnuQueryRFile_Click}}},
        {"&View",
         "mnuView",
         {{"&Refresh", "mnuViewRefresh", "", N::Nothing, &MDIMain::mnuViewRefresh_Click},
          {"Show &DBMS Output", "mnuViewDbmsOutput", "", N::QueryWindow, &MDIMain::ShowDbmsOutput},
          {"&Options...", "mnuViewOptions", "", N::Nothing, &MDIMain::mnuViewOptions_Click}}},
        {"&Window",
         "mnuWindow",
         {{"&New Window", "mnuWindowNewWindow", "", N::Nothing, &MDIMain::mnuFileNew_Click},
          {"&Cascade", "mnuWindowCascade", "", N::QueryWindow, &MDIMain::mnuWindowCascade_Click},
          {"Tile &Horizontal", "mnuWindowTileHorizontal", "", N::QueryWindow,
           &MDIMain::mnuWindowTileHorizontal_Click},
          {"Tile &Vertical", "mnuWindowTileVertical", "", N::QueryWindow,
           &MDIMain::mnuWindowTileVertical_Click}}},
        {"&Help",
         "mnuHelp",
         {{"&Contents", "mnuHelpContents", "", N::Nothing, &MDIMain::mnuHelpContents_Click},
          {"&Search For Help On...", "mnuHelpSearch", "", N::Nothing,
           &MDIMain::mnuHelpContents_Click},
          sep("mnuHelpBar1"),
          {"&About...", "mnuHelpAbout", "", N::Nothing, &MDIMain::mnuHelpAbout_Click}}},
    };

    for (const Menu &menu : menus) {
        QMenu *m = menuBar()->addMenu(menu.caption);
        m->setObjectName(menu.name);
        // The Window menu is kept so fillWindowMenu can append the list of open query windows to
        // it each time it opens.
        if (QString(menu.name) == "mnuWindow")
            windowMenu_ = m;
        for (const MenuItem &item : menu.items) {
            // A separator gets no command and no entry in needs_, so updateCommandStates never
            // touches it.
            if (!item.run) {
                m->addSeparator()->setObjectName(item.name);
                continue;
            }
            QAction *entry = addCommand(item.name, item.caption, item.needs, item.run);
            // An empty shortcut string means none. The first character is read, so a shortcut must
            // never be null.
            if (*item.shortcut)
                entry->setShortcut(QKeySequence(item.shortcut));
            m->addAction(entry);
        }
    }
    // These are made checkable after creation. Qt flips the check state before triggered fires, so
    // a handler such as ShowDbmsOutput reads the new state.
    for (const char *name :
         {"mnuQueryRGrid", "mnuQueryRText", "mnuQueryRFile", "mnuViewDbmsOutput"})
        action(name)->setCheckable(true);
    // The list of windows is rebuilt on every opening, so it always matches the windows open at
    // that moment.
    connect(windowMenu_, &QMenu::aboutToShow, this, &MDIMain::fillWindowMenu);

    // Commands of the toolbar alone.
    addCommand("undo", "Undo", N::QueryWindow, &MDIMain::Undo);
    // Has no triggered handler; its toggled signal drives Show_Browser. It is checked before the
    // connect, so building the menus does not call Show_Browser.
    QAction *browser = addCommand("browser", "Object Browser", N::Nothing, nullptr);
    browser->setCheckable(true);
    browser->setChecked(true);
    connect(browser, &QAction::toggled, this, &MDIMain::Show_Browser);

    // F1 anywhere in the program opens the help at its first page, as the Help menu does.
    QAction *helpKey = addCommand("helpKey", "Help", N::Nothing, &MDIMain::mnuHelpContents_Click);
    // The application-wide context makes F1 work from any window of the program. Adding the action
    // to the main window is what makes its shortcut active, since it sits in no menu.
    helpKey->setShortcut(QKeySequence::HelpContents);
    helpKey->setShortcutContext(Qt::ApplicationShortcut);
    addAction(helpKey);

    // The pop-up menus of the trees, never on the menu bar; the trees carry out their Open.
    auto *popup1 = new QMenu(this);
    // Pop-ups are parented to the main window so they live as long as it does. Their Open commands
    // are registered with no run, so triggering them here does nothing.
    popup1->setObjectName("mnuPopup1");
    popup1->addAction(addCommand("mnuPopup1Open", "Open", N::Nothing, nullptr));
    auto *popup2 = new QMenu(this);
    popup2->setObjectName("mnuPopup2");
    popup2->addAction(addCommand("mnuPopup2OpenQuery", "Open Query", N::Nothing, nullptr));
}

// Creates a command owned by the main window and wires triggered to run when one is given. It
// records the command by name in actions_, for lookup by the toolbar and by other code, and by
// pointer in needs_, for updateCommandStates. It returns the action so the caller can add a
// shortcut, a check state or a menu.
QAction *MDIMain::addCommand(const QString &name, const QString &caption, Needs needs,
                             void (MDIMain::*run)()) {
    auto *command = new QAction(caption, this);
    command->setObjectName(name);
    if (run)
        connect(command, &QAction::triggered, this, run);
    actions_.insert(name, command);
    needs_.insert(command, needs);
    return command;
}

// Recomputes the enabled state of every registered command from the active query window and the
// connection, then refreshes the transaction display. Actions shared with toolbar buttons update
// both at once.
void MDIMain::updateCommandStates() {
    frmQuery *query = activeQuery();
    const bool connected = Connected();
    // A connection the database dropped (the session closed itself) shows as disconnected; the
    // next Connect logs on afresh.
    if (!connected && !statusPanel(2)->text().isEmpty() &&
        statusPanel(2)->text() != "DISCONNECTED") {
        statusPanel(2)->setText("DISCONNECTED");
        statusPanel(3)->clear();
    }
    for (auto it = needs_.cbegin(); it != needs_.cend(); ++it) {
        bool enabled = true;
        // For example, with a query window that is running, Execute (IdleQueryWindow) is disabled
        // and Cancel (RunningQueryWindow) is enabled. With no window, every command except
        // Nothing, Connection and NoConnection ones is disabled.
        switch (it.value()) {
        case Needs::Nothing:
            break;
        case Needs::QueryWindow:
            enabled = query != nullptr;
            break;
        case Needs::IdleQueryWindow:
            enabled = query && !query->running();
            break;
        case Needs::RunningQueryWindow:
            enabled = query && query->running();
            break;
        case Needs::FileName:
            // Add to Favourites needs a window saved under a file name, not just an open window.
            enabled = query && !query->FileName().isEmpty();
            break;
        case Needs::Connection:
            enabled = connected;
            break;
        case Needs::NoConnection:
            enabled = !connected;
            break;
        case Needs::UncommittedChanges:
            enabled = transactionIdle();
            break;
        }
        it.key()->setEnabled(enabled);
    }
    showTransactionState();
}

// Must run after buildMenus. Each button takes its action from there, so the tip and icon set here
// also show on the menu item, and enabled state follows updateCommandStates.
void MDIMain::buildToolbar() {
    Toolbar = addToolBar("Toolbar");
    Toolbar->setObjectName("Toolbar");
    Toolbar->setMovable(false);
    for (const ToolButton &button : kToolButtons) {
        QAction *command = action(button.command);
        command->setToolTip(button.tip);
        command->setIcon(iconFor(button.image));
        auto *tool = new QToolButton(Toolbar);
        tool->setObjectName(button.key);
        tool->setDefaultAction(command);
        tool->setAccessibleName(button.tip);
        Toolbar->addWidget(tool);
        toolButtons_.insert(button.key, tool);
    }
    // "new" drops down a menu with the one item "Blank Query Window".
    QToolButton *newButton = toolButtons_.value("new");
    auto *newMenu = new QMenu(newButton);
    QAction *blank = newMenu->addAction("Blank Query Window");
    blank->setObjectName("bqw");
    connect(blank, &QAction::triggered, this, &MDIMain::mnuFileNew_Click);
    newButton->setMenu(newMenu);
    // A click on the button's body triggers its default action, File > New. Only the arrow opens
    // the menu.
    newButton->setPopupMode(QToolButton::MenuButtonPopup);
}

void MDIMain::Toolbar_ButtonClick(const QString &key) {
    // A key the toolbar does not have does nothing.
    if (QToolButton *button = toolButtons_.value(key))
        button->defaultAction()->trigger();
}

void MDIMain::mnuFileNew_Click() {
    New_Query();
}

void MDIMain::mnuFileSave_Click() {
    Save_File(activeQuery(), false);
}

void MDIMain::mnuFileSaveAs_Click() {
    Save_File(activeQuery(), true);
}

// With no active window the check mark still changes, but no window receives it.
void MDIMain::ShowDbmsOutput() {
    if (frmQuery *query = activeQuery())
        query->setShowDbmsOutput(action("mnuViewDbmsOutput")->isChecked());
}

void MDIMain::mnuQueryRGrid_Click() {
    setOutputChoice(OutputKind::Grid);
}

void MDIMain::mnuQueryRText_Click() {
    setOutputChoice(OutputKind::Text);
}

void MDIMain::mnuQueryRFile_Click() {
    setOutputChoice(OutputKind::File);
}

void MDIMain::mnuWindowCascade_Click() {
    arrange(0);
}

void MDIMain::mnuWindowTileHorizontal_Click() {
    arrange(1);
}

void MDIMain::mnuWindowTileVertical_Click() {
    arrange(2);
}

// Removes the entries added on the previous opening, found by their windowListEntry property, then
// appends a separator and one numbered, checkable entry per query window, with the active one
// checked.
void MDIMain::fillWindowMenu() {
    // The items, then the open query windows; choosing one activates it.
    for (QAction *old : windowMenu_->actions())
        if (old->property("windowListEntry").toBool())
            windowMenu_->removeAction(old), old->deleteLater();
    const QList<frmQuery *> windows = queryWindows();
    // With no windows, the stale entries are gone and not even the separator is added.
    if (windows.isEmpty())
        return;
    QAction *separator = windowMenu_->addSeparator();
    separator->setProperty("windowListEntry", true);
    // Entries are numbered from 1, with & making the number the access key, e.g. "&1 Query -
    // Untitled1".
    int number = 0;
    for (frmQuery *query : windows) {
        QAction *entry =
            windowMenu_->addAction(QString("&%1 %2").arg(++number).arg(query->windowTitle()));
        entry->setProperty("windowListEntry", true);
        entry->setCheckable(true);
        entry->setChecked(query == activeQuery());
        // A QPointer turns null if the sub-window is destroyed after the menu was filled, so the
        // entry never holds a dangling window.
        const QPointer<QMdiSubWindow> sub = subWindowOf(query);
        connect(entry, &QAction::triggered, this, [this, sub] { activateSubWindow(sub); });
    }
}
