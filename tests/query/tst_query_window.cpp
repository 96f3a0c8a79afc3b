// The query window's state: tabs and panes, output modes, Reset, options at load, the record
// limit, and the layout of its panels.

#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "common/Twips.h"
#include "editor/SqlEditor.h"
#include "query/PlanTree.h"
#include "query/QueryRunner.h"
#include "query/ResultGrid.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

Q_DECLARE_METATYPE(AppOptionsRecord)

class tst_query_window : public QObject {
    Q_OBJECT
    TestEnvironment env;
    ScriptedPrompt prompt;

private slots:
    // Runs before every test function, so a test that changes the global options, as
    // optionsAppliedAtLoad and activationPutsTheCaretAtTheEnd do, cannot leak into the next one;
    // the values match the "defaults" data row: Grid output, results shown, plan hidden, empty
    // template, no record limit.
    void init() { AppOptions = {"Grid", 1, 0, "", 0, 1}; }

    // Each row gives the options to load and what the new window must then show: output choice
    // text, tab keys in order, the selected tab key and the text of status panel 3.
    void optionsAppliedAtLoad_data() {
        QTest::addColumn<AppOptionsRecord>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("limitPanel");
        QTest::newRow("defaults") << AppOptionsRecord{"Grid", 1, 0, "", 0, 1} << "Grid"
                                  << QStringList{"results", "messages", "statistics"} << "results"
                                  << "No Record Restriction  ";
        // The lowercase output name still picks the combo's own item text, the plan flag adds an
        // "ep" tab after the other three, and a limit of 250 appears in the limit panel.
        QTest::newRow("text, plan, limit")
            << AppOptionsRecord{"comma seperated values(csv)", 1, 1, "SELECT 1", 250, 1}
            << "Comma Seperated Values(CSV)"
            << QStringList{"results", "messages", "statistics", "ep"} << "results"
            << "250 Record Restriction  ";
        // With the results flag at 0 there is no results tab, so the first remaining tab,
        // messages, is the one selected.
        QTest::newRow("no results") << AppOptionsRecord{"File", 0, 0, "", 0, 1} << "File"
                                    << QStringList{"messages", "statistics"} << "messages"
                                    << "No Record Restriction  ";
        // A name the combo does not hold falls back to Grid, while the rest of the options, such
        // as the limit of 5, still apply.
        QTest::newRow("unknown output falls back to grid")
            << AppOptionsRecord{"Spreadsheet", 1, 0, "", 5, 1} << "Grid"
            << QStringList{"results", "messages", "statistics"} << "results"
            << "5 Record Restriction  ";
    }
    void optionsAppliedAtLoad() {
        QFETCH(AppOptionsRecord, options);
        QFETCH(QString, output);
        QFETCH(QStringList, tabs);
        QFETCH(QString, selected);
        QFETCH(QString, limitPanel);
        // Set before the window is built, because the window reads the options while it is being
        // constructed.
        AppOptions = options;
        frmQuery window;
        QCOMPARE(window.cboResults->currentText(), output);
        QCOMPARE(window.tabKeys(), tabs);
        QCOMPARE(window.selectedTabKey(), selected);
        QCOMPARE(window.statusPanel(3)->text(), limitPanel);
        // The template is loaded with a newline after it, and all of it is selected: "SELECT 1"
        // gives 8 characters plus the newline, so 9 selected, and an empty template gives a
        // selection of 1.
        QCOMPARE(window.txtSQL->toPlainText(), options.QueryTemplate + "\n");
        QCOMPARE(window.txtSQL->textCursor().selectedText().size(),
                 options.QueryTemplate.size() + 1);
        // Putting the template into the editor at load does not count as an unsaved change, and a
        // new window has no file name.
        QVERIFY(!window.UnSavedChanges());
        QCOMPARE(window.FileName(), QString());
    }

    void controlsAndPanels() {
        frmQuery window;
        QCOMPARE(window.chkShowResults->text(), QString("Show Results"));
        QCOMPARE(window.chkShowPlan->text(), QString("Show Execution Plan"));
        QCOMPARE(window.Label1->text(), QString("Record Limit:"));
        QStringList items;
        for (int i = 0; i < window.cboResults->count(); ++i)
            items << window.cboResults->itemText(i);
        // The item order matters: panesFollowTheOutputChoice uses index 1 for CSV and index 2 for
        // File.
        QCOMPARE(items, QStringList({"Grid", "Comma Seperated Values(CSV)", "File"}));
        // A status panel can be found either by its key or by its index, and both must give the
        // same label.
        QCOMPARE(window.statusPanel("reccount"), window.statusPanel(2));
        QCOMPARE(window.statusPanel(5)->text(), QString("CAPS"));
        QCOMPARE(window.statusPanel(6)->text(), QString("NUM"));
        // Every control a screen reader reaches has a name to announce.
        for (QWidget *widget : window.findChildren<QWidget *>()) {
            // Widgets with no object name, or with a focus policy of Qt::NoFocus (value 0), are
            // skipped, since keyboard focus never reaches them.
            if (widget->objectName().isEmpty() || !widget->focusPolicy())
                continue;
            // A widget with no accessible name may still announce its "text" property, as the
            // check boxes do with their captions.
            const QString announced = widget->accessibleName().isEmpty()
                                          ? widget->property("text").toString()
                                          : widget->accessibleName();
            QVERIFY2(!announced.isEmpty(), qPrintable(widget->objectName()));
        }
        QCOMPARE(window.txtSQL->accessibleName(), QString("SQL editor"));
        QCOMPARE(window.grdResults->accessibleName(), QString("Results grid"));
        QCOMPARE(window.txtMessage->accessibleName(), QString("Messages"));
        QCOMPARE(window.grdEP->accessibleName(), QString("Execution plan"));
    }

    void tabsComeAndGoWithTheirBoxes() {
        frmQuery window;
        // Results starts on, from init, so this click turns it off; the pane shown follows the
        // newly selected tab.
        window.chkShowResults->click(); // off
        QCOMPARE(window.tabKeys(), QStringList({"messages", "statistics"}));
        QCOMPARE(window.selectedTabKey(), QString("messages"));
        QCOMPARE(window.visiblePane(), window.txtMessage);
        window.chkShowResults->click(); // on again: back in first place
        QCOMPARE(window.tabKeys(), QStringList({"results", "messages", "statistics"}));
        QCOMPARE(window.selectedTabKey(), QString("results"));
        // The plan tab goes on the end and takes the selection.
        window.chkShowPlan->click();
        QCOMPARE(window.tabKeys().last(), QString("ep"));
        QCOMPARE(window.selectedTabKey(), QString("ep"));
        // The plan shows as a tree; its lines are a tick away, and back.
        QCOMPARE(window.visiblePane(), window.tvwPlan);
        QVERIFY(window.chkPlanAsText->isVisibleTo(&window));
        window.chkPlanAsText->click();
        QCOMPARE(window.visiblePane(), window.grdEP);
        window.chkPlanAsText->click();
        QCOMPARE(window.visiblePane(), window.tvwPlan);
        // Running the handlers again while checked never duplicates a tab.
        window.chkShowPlan_Click();
        window.chkShowResults_Click();
        QCOMPARE(window.tabKeys(), QStringList({"results", "messages", "statistics", "ep"}));
        // Removing the selected last tab selects the tab that is now last, and its pane, lvwStats,
        // is the one shown.
        window.chkShowPlan->click(); // off: the last tab is selected
        QCOMPARE(window.tabKeys(), QStringList({"results", "messages", "statistics"}));
        QCOMPARE(window.selectedTabKey(), QString("statistics"));
        QCOMPARE(window.visiblePane(), window.lvwStats);
    }

    // An assistive tool toggles a box through its accessible action, not a click: the tab
    // must follow all the same.
    void boxesFollowEveryChangeOfValue() {
        frmQuery window;
        QAccessibleInterface *plan = QAccessible::queryAccessibleInterface(window.chkShowPlan);
        QVERIFY(plan && plan->actionInterface());
        // The toggle action changes the box's value without a mouse click, so the tab follows only
        // if the window reacts to every change of the checked state.
        plan->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(window.chkShowPlan->isChecked());
        QCOMPARE(window.tabKeys().last(), QString("ep"));
        // A programmatic setChecked is another change that comes without a click.
        window.chkShowResults->setChecked(false);
        QCOMPARE(window.tabKeys(), QStringList({"messages", "statistics", "ep"}));
        plan->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(window.tabKeys(), QStringList({"messages", "statistics"}));
    }

    // A window made small and then given its real size (maximised in the main window) gets the
    // editor height of a new window, not the one the small size forced.
    void newWindowTakesItsSplitterOnceSized() {
        frmQuery window;
        window.show();
        // At 1800 twips high the splitter is held at its floor of 1000.
        window.resize(bm::twipsToPixels(8460), bm::twipsToPixels(1800));
        QCOMPARE(window.layout().splitterStrip.top(), 1000);
        // Once the window gets a usable height, the splitter returns to the default of 2000; the
        // editor height is 2000 - 370 = 1630.
        window.resize(bm::twipsToPixels(12000), bm::twipsToPixels(9000));
        QCOMPARE(window.layout().splitterStrip.top(), 2000);
        QCOMPARE(window.layout().editorPanel.height(), 1630);
        // Once the user has placed the splitter, it stays where they put it.
        window.layout().splitterDown();
        // splitterMove takes an offset from where the drag began, so the strip ends at 2000 + 1500
        // = 3500.
        window.layout().splitterMove(1500);
        window.layout().splitterUp();
        // Even at this smaller height there is still room for 3500, so the user's placement is
        // kept.
        window.resize(bm::twipsToPixels(12000), bm::twipsToPixels(8000));
        QCOMPARE(window.layout().splitterStrip.top(), 3500);
    }

    void panesFollowTheOutputChoice() {
        frmQuery window;
        // Records each outputChoiceShown emission, whose first argument is the OutputKind that was
        // shown.
        QSignalSpy shown(&window, &frmQuery::outputChoiceShown);
        QCOMPARE(window.visiblePane(), window.grdResults);
        window.Add_Message("something");
        window.cboResults->setCurrentIndex(1);
        // Setting the index alone is not relied on; the click handler is called explicitly after
        // each change of index.
        window.cboResults_Click();
        QCOMPARE(window.visiblePane(), window.txtResults);
        QVERIFY(window.txtMessage->toPlainText().isEmpty()); // the change resets the output
        QCOMPARE(shown.last().at(0).value<OutputKind>(), OutputKind::Text);
        QCOMPARE(window.cboResults->currentText(), QString("Comma Seperated Values(CSV)"));
        // File leaves the visible pane as it is; the next click on Results shows the text.
        window.cboResults->setCurrentIndex(0);
        window.cboResults_Click();
        window.cboResults->setCurrentIndex(2);
        window.cboResults_Click();
        QCOMPARE(window.visiblePane(), window.grdResults);
        window.selectTab("messages");
        window.selectTab("results");
        QCOMPARE(window.visiblePane(), window.txtResults);
        // Only one pane is ever visible.
        int visible = 0;
        // isHidden checks each widget's own hidden flag, which works even though this window is
        // never shown and isVisible would be false for every pane.
        for (QWidget *pane :
             {static_cast<QWidget *>(window.txtResults), static_cast<QWidget *>(window.grdResults),
              static_cast<QWidget *>(window.grdEP), static_cast<QWidget *>(window.lvwStats),
              static_cast<QWidget *>(window.txtMessage)})
            visible += pane->isHidden() ? 0 : 1;
        QCOMPARE(visible, 1);
    }

    void messagesAndReset() {
        frmQuery window;
        window.Add_Message("first");
        window.Add_Message("second");
        window.Add_Message("");
        window.Add_Message("third");
        // The empty message empties the box, and "third" is then added after a line break, giving
        // "\nthird" rather than all four messages.
        QCOMPARE(window.txtMessage->toPlainText(), QString("\nthird"));
        QCOMPARE(window.visiblePane(), window.grdResults); // a message does not switch panes
        // Fills every part that Reset is meant to clear: results text, status panels 1 and 2, and
        // a statistics row.
        window.txtResults->setPlainText("a,b");
        window.statusPanel(1)->setText("Running");
        window.statusPanel(2)->setText("5 rows");
        // The item is owned by lvwStats, its parent, so it is deleted when the tree is cleared.
        new QTreeWidgetItem(window.lvwStats, {"Total Records", "5"});
        window.runner().figures.RecordCount = "5";
        window.Reset();
        QVERIFY(window.txtResults->toPlainText().isEmpty());
        QVERIFY(window.txtMessage->toPlainText().isEmpty());
        QVERIFY(window.statusPanel(1)->text().isEmpty());
        QVERIFY(window.statusPanel(2)->text().isEmpty());
        QCOMPARE(window.lvwStats->topLevelItemCount(), 0);
        QCOMPARE(window.runner().figures.RecordCount, QString("5")); // counts outlive Reset
        // Reset must finish without raising any message box or dialog through the scripted prompt.
        QVERIFY(prompt.messages.isEmpty() && prompt.dialogs.isEmpty());
    }

    void recordLimitBox() {
        frmQuery window;
        window.txtMaxRecords->clear();
        window.txtMaxRecords->setFocus();
        // Only digits get into the box, so "2a-5.0" leaves "250"; the limit and status panel 3
        // follow the text.
        QTest::keyClicks(window.txtMaxRecords, "2a-5.0");
        QCOMPARE(window.txtMaxRecords->text(), QString("250"));
        QCOMPARE(window.MaxRecords(), 250);
        QCOMPARE(window.statusPanel(3)->text(), QString("250 Record Restriction  "));
        window.txtMaxRecords->setText("2147483647");
        QTest::keyClick(window.txtMaxRecords, Qt::Key_End);
        // Appending a 0 to 2147483647, the largest int, would overflow, so the key is refused and
        // the text stays as it was.
        QTest::keyClick(window.txtMaxRecords, Qt::Key_0); // would exceed the limit: refused
        QCOMPARE(window.txtMaxRecords->text(), QString("2147483647"));
        QCOMPARE(window.MaxRecords(), 2147483647);
        window.txtMaxRecords->selectAll();
        // Deleting all the text means 0, which the panel shows as no restriction.
        QTest::keyClick(window.txtMaxRecords, Qt::Key_Backspace);
        QCOMPARE(window.MaxRecords(), 0);
        QCOMPARE(window.statusPanel(3)->text(), QString("No Record Restriction  "));
    }

    void activationPutsTheCaretAtTheEnd() {
        // An empty template leaves only the newline in the editor.
        AppOptions.QueryTemplate = "";
        frmQuery window;
        QCOMPARE(window.txtSQL->toPlainText(), QString("\n"));
        // Activation moves the caret to position 1, after that newline, and drops the selection
        // made at load.
        window.Form_Activate();
        QCOMPARE(window.txtSQL->textCursor().position(), 1);
        QVERIFY(!window.txtSQL->textCursor().hasSelection());
    }

    void fileNameTitlesTheWindow() {
        frmQuery window;
        window.setWindowTitle(" Query - Untitled1");
        QSignalSpy changed(&window, &frmQuery::fileNameChanged);
        window.setFileName("/tmp/q.sql");
        QCOMPARE(window.windowTitle(), QString("Query - /tmp/q.sql"));
        // An empty name leaves the title as it was, yet fileNameChanged is still emitted, so the
        // spy counts two emissions.
        window.setFileName("");
        QCOMPARE(window.windowTitle(), QString("Query - /tmp/q.sql"));
        QCOMPARE(changed.size(), 2);
    }

    void layoutInTwips() {
        frmQuery window;
        window.show();
        // Every layout value below is in twips; pixels appear only when a widget's geometry is
        // checked.
        window.resize(bm::twipsToPixels(8460), bm::twipsToPixels(6000));
        QueryWindowLayout &layout = window.layout();
        QCOMPARE(layout.splitterStrip.top(), 2000);
        // The editor runs from 370 down to the splitter: 2000 - 370 = 1630.
        QCOMPARE(layout.editorPanel.top(), 370);
        QCOMPARE(layout.editorPanel.height(), 1630);
        // The output panel starts 100 below the splitter strip and leaves 690 at the bottom of the
        // window.
        QCOMPARE(layout.outputPanel.top(), 2100);
        QCOMPARE(layout.outputPanel.height(), layout.windowHeight() - 2100 - 690);
        QCOMPARE(layout.leftPanel.width(), 0);
        QCOMPARE(layout.editorPanel.left(), 40);
        // The editor is inset 40 from the left and is 200 narrower than the window, with no left
        // panel taking space.
        QCOMPARE(layout.editorPanel.width(), layout.windowWidth() - 200);
        QCOMPARE(window.picPanelTopRight->geometry().top(), bm::twipsToPixels(370));

        // Dragging: the bar stops 1000 from the top and 1500 from the bottom.
        layout.splitterDown();
        // While the drag is in progress the moving bar is a separate widget, picSplitterVertical,
        // and it is visible.
        QVERIFY(layout.SplitterMoving());
        QVERIFY(window.picSplitterVertical->isVisible());
        // The bar is clamped: 2000 - 5000 would be above the floor, so it stops at 1000; a huge
        // offset stops it 1500 above the window's bottom.
        layout.splitterMove(-5000);
        QCOMPARE(layout.splitterBar.top(), 1000);
        layout.splitterMove(100000);
        QCOMPARE(layout.splitterBar.top(), layout.windowHeight() - 1500);
        QCOMPARE(layout.splitterStrip.top(), 2000); // panels wait for the release
        // Offset 1000 from the starting 2000: on release the strip is at 3000, output at 3100 and
        // the editor 3000 - 370 = 2630 high.
        layout.splitterMove(1000);
        layout.splitterUp();
        QVERIFY(!layout.SplitterMoving());
        QCOMPARE(layout.splitterStrip.top(), 3000);
        QCOMPARE(layout.outputPanel.top(), 3100);
        QCOMPARE(layout.editorPanel.height(), 2630);

        // A shorter window pulls the splitter up, but never above 1000.
        window.resize(bm::twipsToPixels(8460), bm::twipsToPixels(3500));
        QCOMPARE(layout.splitterStrip.top(), layout.windowHeight() - 1000);
        window.resize(bm::twipsToPixels(8460), bm::twipsToPixels(1500));
        QCOMPARE(layout.splitterStrip.top(), 1000);
        // Never narrower than 3000 twips.
        window.resize(bm::twipsToPixels(1000), bm::twipsToPixels(6000));
        QCOMPARE(window.width(), bm::twipsToPixels(3000));
    }

    void gridFollowsThePanel() {
        frmQuery window;
        window.show();
        window.resize(bm::twipsToPixels(8460), bm::twipsToPixels(6000));
        // The panel's rect is in its own coordinates, the same ones the panes inside it use.
        const QRect panel = window.picPanelBottomRight->rect();
        const QRect pane = window.grdResults->geometry();
        QCOMPARE(pane.left(), bm::twipsToPixels(45));
        QCOMPARE(pane.top(), 0);
        // The expected height goes through the same pixel to twips to pixel round trip the layout
        // uses, so rounding agrees.
        QCOMPARE(pane.height(), bm::twipsToPixels(bm::pixelsToTwips(panel.height()) - 500));
        // Every output pane shares the grid's rectangle, so switching panes never moves the
        // content.
        for (QWidget *other :
             {static_cast<QWidget *>(window.txtResults), static_cast<QWidget *>(window.txtMessage),
              static_cast<QWidget *>(window.lvwStats),
              static_cast<QWidget *>(window.txtDbmsOutput)})
            QCOMPARE(other->geometry(), pane);
        // The plan's two views fill the pane under the choice between them.
        const QRect choice = window.chkPlanAsText->geometry();
        // Both plan views start below the plan-as-text box, so they are shorter than the pane by
        // the box's height.
        for (QWidget *plan :
             {static_cast<QWidget *>(window.grdEP), static_cast<QWidget *>(window.tvwPlan)})
            QCOMPARE(plan->geometry(), pane.adjusted(0, choice.height(), 0, 0));
        QCOMPARE(choice.top(), pane.top());
        QVERIFY(window.TabStrip1->geometry().top() >= pane.bottom());
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(tst_query_window)
#include "tst_query_window.moc"
