#pragma once

// A query window: the SQL editor, the option strip, the output panes behind a tab strip, and the
// state a run works on. The run logic, the layout and the grid live in classes of their own.

#include "QueryDocument.h"
#include "QueryWindowLayout.h"
#include "db/core/Recordset.h"
#include "settings/OutputChoice.h"

#include <QWidget>
#include <cstdint>
#include <memory>

class FindBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QTabBar;
class QTextEdit;
class SqlEditor;
class QTreeWidget;
class WindowRecovery;
class ResultGrid;
class PlanTree;
class QueryRunner;

class frmQuery : public QWidget {
    Q_OBJECT
public:
    explicit frmQuery(QWidget *parent = nullptr);
    ~frmQuery() override;

    // Public properties.
    QString FileName() const { return document_->fileName(); }
    void setFileName(const QString &name);
    bool UnSavedChanges() const { return document_->unsavedChanges(); }
    void setUnSavedChanges(bool changed) { document_->setUnsavedChanges(changed); }
    // The window's document: its file and its unsaved state.
    QueryDocument &document() const { return *document_; }
    std::int32_t MaxRecords() const { return maxRecords_; }
    void setMaxRecords(std::int32_t value);

    // Runs the selected text, or the whole text, as a batch of statements in the background;
    // nothing happens while the window's batch runs.
    void Run_Queries();
    // Stops the running batch (Esc, the Cancel command).
    void Cancel_Query();
    // A batch of this window is queued or running.
    bool running() const;
    // The window's side of its runs: their figures and state.
    QueryRunner &runner() const { return *runner_; }

    void Add_Message(const QString &text);
    void Reset();
    void TabStrip1_Click();
    void chkShowResults_Click();
    void chkShowPlan_Click();
    void cboResults_Click();
    // Where results go: the output list's choice.
    OutputKind outputChoice() const;
    // Chooses the output as a click on the list does.
    void setOutputChoice(OutputKind choice);
    void Form_Activate();
    // Empties the SQL editor (Ctrl+F12); Undo brings the text back.
    void Clear_Window();
    // Colours keywords in the editor when the option asks for it (ColourCodeScript = 1).
    void applyColourOption();
    // Shows a recordset in a grid (it may still be growing); a null recordset leaves the grid.
    void Load_Recordset_Into_Grid(std::shared_ptr<const bm::db::Recordset> recordset,
                                  ResultGrid *grid);
    void Size_Grid_Columns(ResultGrid *grid);

    // What a run writes to the window, and reads of it: through these, not the controls.
    // The text a run takes: the selection, or the whole text, as the editor has it.
    QString textForRun() const;
    bool showResultsChecked() const;
    bool showPlanChecked() const;
    // The server's output (DBMS_OUTPUT) is read after each statement and shown in a "DBMS
    // Output" tab, which is there while the option is on (off in a new window).
    bool showDbmsOutputChecked() const { return showDbmsOutput_; }
    void setShowDbmsOutput(bool show);
    // Lines of the server's output, after those of the batch so far.
    void appendDbmsOutput(const QStringList &lines);
    // The status bar's first panel, and its record count panel ("N rows").
    void setStatus(const QString &text);
    void setRecordCountStatus(const QString &count);
    // The results grid: a new result (it may still be growing), the rows fetched since, and
    // the columns sized for every row when the fetch has ended. Returns the rows shown.
    // Each result of a batch is kept: with more than one, a row of tabs above the grid ("Result
    // 1", "Result 2", …, the statement's first line as the tip) switches between them; the
    // newest is shown.
    void showRows(std::shared_ptr<const bm::db::Recordset> rows, const QString &statement = {});
    QTabBar *tabResultSets = nullptr;
    // The filter above the grid (Ctrl+Shift+L): the text, the column it looks in, "12 of 14
    // rows". Hidden until asked for; closing it shows every row again.
    void showFilterBar(bool show);
    // Writes the result the grid shows to a file the user names, in the format of its suffix
    // (CSV, TSV, JSON, SQL INSERT statements, Markdown). False when nothing was written.
    bool exportResults();
    QWidget *filterBar = nullptr;
    QLineEdit *txtFilter = nullptr;
    QComboBox *cboFilterColumn = nullptr;
    QLabel *lblFilterCount = nullptr;
    int showFetchedRows(bool fetchEnded);
    // keepEarlier: after the text shown (a further result of the batch), not in its place.
    void showTextResults(const QString &text, bool keepEarlier = false);
    // The plan grid: the plan's rows, or "Not available.".
    // The plan as text lines (the grid) and as the plan table's steps (the tree).
    void showPlan(std::shared_ptr<const bm::db::Recordset> rows,
                  std::shared_ptr<const bm::db::Recordset> steps);
    void showPlanNotAvailable();
    // The statistics list: a label and a value a line.
    void showStatistics(const QList<std::pair<QString, QString>> &items);
    // After a batch with errors: the messages pane in front.
    void showMessages();

    // The tab strip by key: the key of the selected tab, selecting by key.
    QString selectedTabKey() const;
    bool selectTab(const QString &key);
    QStringList tabKeys() const;
    // Status panels 1 to 6, or by key ("reccount").
    QLabel *statusPanel(int index) const;
    QLabel *statusPanel(const QString &key) const;
    // The pane currently shown below the tab strip, or nullptr.
    QWidget *visiblePane() const;
    QueryWindowLayout &layout() { return *layout_; }

    // Controls, named as the program names them.
    QCheckBox *chkShowResults;
    QCheckBox *chkShowPlan;
    QComboBox *cboResults;
    QLabel *Label1;
    QLineEdit *txtMaxRecords;
    QWidget *picPanelLeft;
    QWidget *imgSplitter;
    QWidget *picSplitter;
    QWidget *picPanelTopRight;
    SqlEditor *txtSQL;
    // The find bar under the editor, hidden until Find or Replace.
    FindBar *findBar() const { return findBar_; }
    QWidget *imgSplitterVertical;
    QWidget *picSplitterVertical;
    QWidget *picPanelBottomRight;
    QTabBar *TabStrip1;
    ResultGrid *grdResults;
    QPlainTextEdit *txtResults;
    QPlainTextEdit *txtMessage;
    QTreeWidget *lvwStats;
    QPlainTextEdit *txtDbmsOutput;
    ResultGrid *grdEP;
    // The plan as a tree, shown in the plan pane unless the text lines are asked for.
    PlanTree *tvwPlan;
    QCheckBox *chkPlanAsText;
    QStatusBar *StatusBar1;

    // Writes the unsaved text to its recovery file now (a window just restored), not after
    // the quiet moment.
    void keepUnsavedTextNow();

signals:
    // The output choice the window shows, for the main window's result-mode ticks.
    void outputChoiceShown(OutputKind choice);
    // A batch started or ended.
    void runningChanged(bool running);
    void fileNameChanged(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void buildControls();
    bool addTab(int position, const QString &key, const QString &caption, const QString &image);
    bool removeTab(const QString &key);
    void selectTabIndex(int index);
    void layOutOutputPanel();
    // The panes the tab strip switches between.
    QList<QWidget *> outputPanes() const;
    void txtMaxRecords_Change();

    QueryDocument *document_;
    std::unique_ptr<QueryRunner> runner_;
    std::int32_t maxRecords_ = 0;
    std::unique_ptr<QueryWindowLayout> layout_;
    QList<QLabel *> panels_;
    WindowRecovery *recovery_ = nullptr;
    FindBar *findBar_ = nullptr;
    bool showDbmsOutput_ = false;
    bool dbmsOutputStarted_ = false; // a line is in the pane (an empty one, maybe)
    bool filterWanted_ = false;      // the user opened the filter bar
    bool applyingFilter_ = false;    // the grid's reset is the filter's, not a new result
    // The grid results of the last batch, in order, with their statements.
    QList<std::pair<std::shared_ptr<const bm::db::Recordset>, QString>> resultSets_;
    void showResultTabs();
    void applyFilter();
    void fillFilterColumns();
    // Places the editor and, when it shows, the find bar under it in their panel.
    void layOutEditorPanel();
};
