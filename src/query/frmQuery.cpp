/*
 * The query window: an SQL editor above a tabbed output panel, with the option strip along the top
 * and a status bar at the bottom, all built in code at positions given in twips. Running and
 * cancelling a batch go to a QueryRunner, which is constructed with a reference to the window; the
 * show*, set* and Add_Message methods are the window's side of what the runner reports. Output
 * tabs are found by string keys kept as tab data, and TabStrip1_Click shows the single pane for
 * the selected key. The controls must exist before the runner and Form_Load, and the destructor
 * stops the runner before they go. State shared between methods includes resultSets_ (kept in step
 * with tabResultSets), filterWanted_, applyingFilter_ and dbmsOutputStarted_.
 */
#include "frmQuery.h"

#include "PlanTree.h"
#include "QueryDocument.h"
#include "QueryRunner.h"
#include "RecoveryStore.h"
#include "ResultExport.h"
#include "ResultGrid.h"
#include "common/BusyCursor.h"
#include "common/ErrorReport.h"
#include "common/Icons.h"
#include "common/Prompt.h"
#include "common/Twips.h"
#include "common/frmTrace.h"
#include "editor/FindBar.h"
#include "editor/SqlEditor.h"
#include "editor/SqlHighlighter.h"
#include "settings/AppOptions.h"
#include "settings/modFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Makes an empty child widget with the given object name; its size and position are set later by
// the layout code.
QWidget *panel(QWidget *parent, const char *name) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace

// buildControls runs before the runner is made and before Form_Load, because both use the widgets
// it creates.
frmQuery::frmQuery(QWidget *parent) : QWidget(parent), document_(new QueryDocument(this)) {
    // A named document titles its window with its file.
    connect(document_, &QueryDocument::fileNameChanged, this, [this](const QString &name) {
        // An empty name leaves the old title in place, but the signal is still passed on.
        if (!name.isEmpty())
            setWindowTitle("Query - " + name);
        emit fileNameChanged(name);
    });
    buildControls();
    // The runner takes the window by reference, so it is made only once every control exists.
    runner_ = std::make_unique<QueryRunner>(*this);
    connect(runner_.get(), &QueryRunner::runningChanged, this, &frmQuery::runningChanged);
    Form_Load();
}

frmQuery::~frmQuery() {
    // A running batch ends before the controls it reports to go.
    runner_->stopAndWait();
}

// Creates every control with a parent, so Qt owns and deletes them with the window; geometry comes
// from the strip lambda, the layout object and the layOut* methods.
void frmQuery::buildControls() {
    setObjectName("frmQuery");
    setAttribute(Qt::WA_DeleteOnClose);

    chkShowResults = new QCheckBox("Show Results", this);
    chkShowResults->setObjectName("chkShowResults");
    chkShowPlan = new QCheckBox("Show Execution Plan", this);
    chkShowPlan->setObjectName("chkShowPlan");
    cboResults = new QComboBox(this);
    cboResults->setObjectName("cboResults");
    cboResults->setAccessibleName("Output");
    // Each item carries its OutputKind as data, which outputChoice reads back; the first entry of
    // kOutputChoices is the one Form_Load falls back to.
    for (const OutputKind kind : kOutputChoices)
        cboResults->addItem(outputText(kind), QVariant::fromValue(kind));
    Label1 = new QLabel("Record Limit:", this);
    Label1->setObjectName("Label1");
    txtMaxRecords = new QLineEdit(this);
    txtMaxRecords->setObjectName("txtMaxRecords");
    txtMaxRecords->setAccessibleName("Record Limit:");
    NumericKeyFilter::install(txtMaxRecords);
    Label1->setBuddy(txtMaxRecords);

    // The option strip along the top, left to right; each control at least as wide as its
    // text needs, so that no caption or choice is cut.
    int x = bm::twipsToPixels(60);
    // Places one control and moves x past it plus a 60-twip gap. For example, with 15 twips to a
    // pixel, x starts at 4; a check box whose hint is 90 px gets 100 px (1500 twips), and the next
    // control starts at 108.
    const auto strip = [&](QWidget *widget, int widthTwips) {
        const int width = std::max(bm::twipsToPixels(widthTwips), widget->sizeHint().width());
        widget->setGeometry(x, bm::twipsToPixels(40), width, bm::twipsToPixels(300));
        x += width + bm::twipsToPixels(60);
    };
    strip(chkShowResults, 1500);
    strip(chkShowPlan, 2200);
    strip(cboResults, 2900);
    strip(Label1, 1300);
    strip(txtMaxRecords, 1000);

    picPanelLeft = panel(this, "picPanelLeft");
    imgSplitter = panel(this, "imgSplitter");
    picSplitter = panel(this, "picSplitter");
    picPanelTopRight = panel(this, "picPanelTopRight");
    // The editor lives inside the top-right panel, so layOutEditorPanel sizes it whenever that
    // panel is resized.
    txtSQL = new SqlEditor(picPanelTopRight);
    txtSQL->setObjectName("txtSQL");
    txtSQL->setAccessibleName("SQL editor");
    applyColourOption();
    // Every change of the text marks the window as changed, clearing it included.
    connect(txtSQL, &QPlainTextEdit::textChanged, this, [this] { setUnSavedChanges(true); });
    // Unsaved text survives a crash: it is kept on disk until saved or let go.
    recovery_ = new WindowRecovery(txtSQL, document_, this);
    findBar_ = new FindBar(txtSQL, picPanelTopRight);
    // Showing or hiding the find bar changes how much of the panel the editor gets.
    connect(findBar_, &FindBar::visibilityChanged, this, [this] { layOutEditorPanel(); });
    // Its resize events reach eventFilter, which lays the editor out again.
    picPanelTopRight->installEventFilter(this);

    imgSplitterVertical = panel(this, "imgSplitterVertical");
    imgSplitterVertical->setCursor(Qt::SizeVerCursor);
    // Mouse press, move and release on this handle are taken in eventFilter and passed to layout_
    // as a splitter drag.
    imgSplitterVertical->installEventFilter(this);
    picSplitterVertical = panel(this, "picSplitterVertical");
    picSplitterVertical->setAutoFillBackground(true);
    picSplitterVertical->setStyleSheet("background: grey;");
    picSplitterVertical->hide();

    picPanelBottomRight = panel(this, "picPanelBottomRight");
    // Resizing the output panel lays out its tabs and panes again in eventFilter.
    picPanelBottomRight->installEventFilter(this);
    TabStrip1 = new QTabBar(picPanelBottomRight);
    TabStrip1->setObjectName("TabStrip1");
    TabStrip1->setAccessibleName("Output tabs");
    // Tabs drawn along the bottom, matching layOutOutputPanel, which puts the strip in the panel's
    // lowest 500 twips.
    TabStrip1->setShape(QTabBar::RoundedSouth);
    TabStrip1->setExpanding(false);
    grdResults = new ResultGrid(picPanelBottomRight);
    grdResults->setObjectName("grdResults");
    // Kept hidden until a batch gives more than one result; showResultTabs decides its visibility.
    tabResultSets = new QTabBar(picPanelBottomRight);
    tabResultSets->setObjectName("tabResultSets");
    tabResultSets->setAccessibleName("Results of the batch");
    tabResultSets->setDrawBase(false);
    tabResultSets->setExpanding(false);
    tabResultSets->hide();
    filterBar = new QWidget(picPanelBottomRight);
    filterBar->setObjectName("FilterBar");
    filterBar->setAccessibleName("Filter the rows");
    txtFilter = new QLineEdit(filterBar);
    txtFilter->setObjectName("txtFilter");
    txtFilter->setAccessibleName("Filter text");
    txtFilter->setPlaceholderText("Filter rows");
    txtFilter->setClearButtonEnabled(true);
    cboFilterColumn = new QComboBox(filterBar);
    cboFilterColumn->setObjectName("cboFilterColumn");
    cboFilterColumn->setAccessibleName("Filter column");
    lblFilterCount = new QLabel(filterBar);
    lblFilterCount->setObjectName("lblFilterCount");
    auto *closeFilter = new QPushButton("Close", filterBar);
    closeFilter->setObjectName("cmdCloseFilter");
    closeFilter->setAutoDefault(false);
    auto *filterRow = new QHBoxLayout(filterBar);
    filterRow->setContentsMargins(0, 2, 0, 2);
    filterRow->addWidget(txtFilter, 2);
    filterRow->addWidget(cboFilterColumn, 1);
    filterRow->addWidget(lblFilterCount, 1);
    filterRow->addWidget(closeFilter);
    filterBar->hide();
    // Each keystroke filters again.
    connect(txtFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(cboFilterColumn, qOverload<int>(&QComboBox::activated), this,
            [this] { applyFilter(); });
    connect(closeFilter, &QPushButton::clicked, this, [this] { showFilterBar(false); });
    txtFilter->installEventFilter(this); // Escape closes the filter, not the query
    connect(grdResults, &ResultGrid::filterRequested, this, [this] { showFilterBar(true); });
    connect(grdResults, &ResultGrid::exportRequested, this, [this] { exportResults(); });
    // A new result: its columns in the list, and the count for it.
    connect(grdResults->grid(), &QAbstractItemModel::modelReset, this, [this] {
        // A reset caused by setFilter inside applyFilter is not a new result; returning here keeps
        // the column list and keeps applyFilter from running again from within itself.
        if (applyingFilter_)
            return;
        fillFilterColumns();
        applyFilter();
    });
    // Rows fetched after the filter was set are filtered as they arrive, but only while the filter
    // bar is wanted.
    connect(grdResults->grid(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (filterWanted_)
            applyFilter();
    });
    connect(tabResultSets, &QTabBar::currentChanged, this, [this](int index) {
        // The tab index doubles as the index into resultSets_, since showRows appends to both
        // together; the bounds check covers -1 when no tab is left.
        if (index >= 0 && index < resultSets_.size())
            Load_Recordset_Into_Grid(resultSets_[index].first, grdResults);
    });
    grdResults->setAccessibleName("Results grid");
    txtResults = new QPlainTextEdit(picPanelBottomRight);
    txtResults->setObjectName("txtResults");
    txtResults->setAccessibleName("Results text");
    txtResults->setReadOnly(true);
    txtResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtMessage = new QPlainTextEdit(picPanelBottomRight);
    txtMessage->setObjectName("txtMessage");
    txtMessage->setAccessibleName("Messages");
    txtMessage->setReadOnly(true);
    txtDbmsOutput = new QPlainTextEdit(picPanelBottomRight);
    txtDbmsOutput->setObjectName("txtDbmsOutput");
    txtDbmsOutput->setAccessibleName("DBMS Output");
    txtDbmsOutput->setReadOnly(true);
    txtDbmsOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    lvwStats = new QTreeWidget(picPanelBottomRight);
    lvwStats->setObjectName("lvwStats");
    lvwStats->setAccessibleName("Statistics");
    lvwStats->setColumnCount(2);
    lvwStats->setHeaderLabels({"Item", "Value"});
    lvwStats->setRootIsDecorated(false);
    lvwStats->header()->resizeSection(0, bm::twipsToPixels(2500));
    grdEP = new ResultGrid(picPanelBottomRight);
    grdEP->setObjectName("grdEP");
    grdEP->setAccessibleName("Execution plan");
    tvwPlan = new PlanTree(picPanelBottomRight);
    // Checked shows the plan as the grdEP grid and unchecked shows the tvwPlan tree; each toggle
    // runs TabStrip1_Click to swap them.
    chkPlanAsText = new QCheckBox("Plan as &Text", picPanelBottomRight);
    chkPlanAsText->setObjectName("chkPlanAsText");
    chkPlanAsText->setAccessibleName("Plan as Text");
    chkPlanAsText->setToolTip("Show the plan as indented lines instead of a tree");
    connect(chkPlanAsText, &QCheckBox::toggled, this, [this] { TabStrip1_Click(); });
    tvwPlan->hide();
    chkPlanAsText->hide();

    // The tabs as designed; the results and plan tabs come and go with their check boxes.
    addTab(1, "results", "Results", "results");
    addTab(2, "messages", "Messages", "");
    addTab(3, "statistics", "Statistics", "stats");
    addTab(4, "ep", "Execution Plan", "ep");
    connect(TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Six panels: the first stretches and the others keep at least 900 twips. panels_ is 0-based,
    // while statusPanel(int) counts from 1.
    for (int i = 1; i <= 6; ++i) {
        auto *label = new QLabel(StatusBar1);
        label->setObjectName(QString("StatusBar1Panel%1").arg(i));
        if (i == 1) {
            // The progress text takes the room left; in a narrow window it is cut short rather
            // than drawn over the panels beside it.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            label->setMinimumWidth(bm::twipsToPixels(900));
        }
        static const char *const roles[] = {"Progress", "Rows",      "Record limit",
                                            "Unused",   "Caps Lock", "Num Lock"};
        label->setAccessibleDescription(roles[i - 1]);
        StatusBar1->addWidget(label, i == 1 ? 1 : 0);
        panels_.append(label);
    }
    // Keyed so that setRecordCountStatus can find the row count panel by name.
    panels_[1]->setProperty("key", "reccount");
    // Replaced by setMaxRecords as soon as Form_Load sets the limit.
    panels_[2]->setText("All Rows");
    // The lock state cannot be read on every platform: the indicators are shown dimmed.
    panels_[4]->setText("CAPS");
    panels_[5]->setText("NUM");
    panels_[4]->setEnabled(false);
    panels_[5]->setEnabled(false);

    // On every change of the value, however it is changed: a click, Space, or an assistive
    // tool's toggle action.
    connect(chkShowResults, &QCheckBox::stateChanged, this, [this] { chkShowResults_Click(); });
    connect(chkShowPlan, &QCheckBox::stateChanged, this, [this] { chkShowPlan_Click(); });
    connect(cboResults, qOverload<int>(&QComboBox::activated), this,
            [this] { cboResults_Click(); });
    // textChanged also fires on setText, so Form_Load's setText updates maxRecords_ through this
    // connection.
    connect(txtMaxRecords, &QLineEdit::textChanged, this, [this] { txtMaxRecords_Change(); });

    // Built last, from the panels made above; Form_Load and the event handlers use it, so it must
    // exist before either runs.
    layout_ = std::make_unique<QueryWindowLayout>(QueryWindowParts{
        this, picPanelLeft, imgSplitter, picSplitter, picPanelTopRight, imgSplitterVertical,
        picSplitterVertical, picPanelBottomRight, StatusBar1});
}

// Sets the window's starting size and layout, then applies the user's options. Order matters:
// Reset and the tab setup come before the options are applied, and the template text before the
// unsaved flag is cleared.
void frmQuery::Form_Load() {
    resize(bm::twipsToPixels(8460), bm::twipsToPixels(6000));
    setMinimumWidth(bm::twipsToPixels(QueryWindowLayout::kMinimumWidth));
    bm::BusyCursor busy;
    // Layout: the editor below the option strip, the splitter at 2000.
    layout_->editorPanel.moveTop(QueryWindowLayout::kEditorTop);
    int left = 0, splitter = QueryWindowLayout::kInitialSplitter;
    layout_->Size_Panels_Horizontally(left);
    layout_->Size_Panels_Vertically(splitter);
    // Shows "No Record Restriction" until the option's value arrives through txtMaxRecords further
    // down.
    setMaxRecords(0);
    Reset();
    cboResults->setCurrentIndex(0);
    busy.done();

    // The user's options; a step that fails falls back to the grid and goes on.
    const auto fallBack = [this] { cboResults->setCurrentIndex(0); };
    const int item =
        cboResults->findData(QVariant::fromValue(outputKindOf(AppOptions.OutputResults)));
    // setCurrentIndex does not emit activated, so cboResults_Click is not run here and the results
    // are not reset again.
    if (item >= 0)
        cboResults->setCurrentIndex(item);
    else
        fallBack();
    // 0 clears the box and 1 or 2 ticks it; any other value leaves the box as constructed
    // (unticked).
    if (AppOptions.ShowResults >= 0 && AppOptions.ShowResults <= 2)
        chkShowResults->setCheckState(AppOptions.ShowResults == 0 ? Qt::Unchecked : Qt::Checked);
    else
        fallBack();
    // Called directly because stateChanged fires only on a real change: ShowResults = 0 on a box
    // that is already unticked emits nothing, yet the results tab must still be removed.
    chkShowResults_Click();
    if (AppOptions.ShowEP >= 0 && AppOptions.ShowEP <= 2)
        chkShowPlan->setCheckState(AppOptions.ShowEP == 0 ? Qt::Unchecked : Qt::Checked);
    else
        fallBack();
    chkShowPlan_Click();
    // The text goes through txtMaxRecords_Change to set the limit. A negative limit is still
    // shown, and it also triggers the fallback.
    txtMaxRecords->setText(QString::number(AppOptions.RecordLimit));
    if (AppOptions.RecordLimit < 0)
        fallBack();
    // setCurrentIndex(0) emits nothing when index 0 is already current, hence the explicit click
    // after it.
    TabStrip1->setCurrentIndex(0);
    TabStrip1_Click();
    txtSQL->setPlainText(AppOptions.QueryTemplate + "\r\n");
    setUnSavedChanges(false); // the window's own starting text is no change of the user's
    txtSQL->setFocus();
    // The template is selected, so the first keystroke replaces it.
    txtSQL->selectAll();
}

void frmQuery::Run_Queries() {
    // All batch work is handled by runner_; these three methods only forward to it.
    runner_->Run_Queries();
}

void frmQuery::Cancel_Query() {
    runner_->Cancel_Query();
}

bool frmQuery::running() const {
    return runner_->running();
}

void frmQuery::setFileName(const QString &name) {
    // The title changes through the document's fileNameChanged signal, connected in the
    // constructor.
    document_->setFileName(name);
}

void frmQuery::setMaxRecords(std::int32_t value) {
    maxRecords_ = value;
    // 0 means no limit: for example 500 gives "500 Record Restriction  " and 0 gives "No Record
    // Restriction  ", both with trailing spaces.
    panels_[2]->setText(value != 0 ? QString::number(value) + " Record Restriction  "
                                   : QString("No Record Restriction  "));
}

void frmQuery::txtMaxRecords_Change() {
    // When roundToInt32 gives no value, the limit falls back to 0, which is shown as no
    // restriction.
    setMaxRecords(roundToInt32(leadingNumber(txtMaxRecords->text())).value_or(0));
}

// Empty text clears the pane. Any other text is preceded by a line break, the first message
// included.
void frmQuery::Add_Message(const QString &text) {
    if (text.isEmpty()) {
        txtMessage->clear();
    } else {
        // A line break, then the message, added at the end without rewriting the pane.
        QTextCursor end(txtMessage->document());
        end.movePosition(QTextCursor::End);
        end.insertText("\n" + text);
    }
    // raise only changes the stacking order among the output panes; a hidden pane stays hidden.
    txtMessage->raise();
}

// Clears every output, result set and status text ahead of a new batch or a change of output kind.
void frmQuery::Reset() {
    runReporting("..frmQuery.Reset", [&] {
        grdResults->grid()->resetToOneCell();
        // resultSets_ is emptied before layOutOutputPanel, so the grid gets back the room the
        // result tabs took.
        resultSets_.clear();
        {
            // Signals are blocked so that removing tabs does not trigger loading a result set that
            // is already gone.
            const QSignalBlocker quiet(tabResultSets);
            while (tabResultSets->count() > 0)
                tabResultSets->removeTab(0);
        }
        layOutOutputPanel();
        showResultTabs();
        grdEP->grid()->resetToOneCell();
        tvwPlan->clear();
        txtResults->clear();
        txtMessage->clear();
        txtDbmsOutput->clear();
        // The next DBMS output then starts without a leading line break.
        dbmsOutputStarted_ = false;
        panels_[0]->clear();
        panels_[1]->clear();
        lvwStats->clear();
    });
}

QString frmQuery::selectedTabKey() const {
    const int index = TabStrip1->currentIndex();
    // An empty key when no tab is selected; TabStrip1_Click then hides every pane.
    return index < 0 ? QString() : TabStrip1->tabData(index).toString();
}

QStringList frmQuery::tabKeys() const {
    QStringList keys;
    for (int i = 0; i < TabStrip1->count(); ++i)
        keys << TabStrip1->tabData(i).toString();
    return keys;
}

bool frmQuery::selectTab(const QString &key) {
    // The key must match exactly, case included; an unknown key returns false and leaves the
    // selection as it is.
    const int index = tabKeys().indexOf(key, 0);
    if (index < 0)
        return false;
    selectTabIndex(index);
    return true;
}

void frmQuery::selectTabIndex(int index) {
    // Selecting a tab shows its pane, also when it was already the selected one.
    if (TabStrip1->currentIndex() == index)
        TabStrip1_Click();
    else
        TabStrip1->setCurrentIndex(index);
}

// Adds a tab unless its key already exists. Position 1 inserts at the front and count+1 at the
// end, since the value is clamped: position 0 or less also goes to the front.
bool frmQuery::addTab(int position, const QString &key, const QString &caption,
                      const QString &image) {
    if (tabKeys().contains(key))
        return false; // a key that already exists: the tab is never duplicated
    // Signals are blocked, so inserting never changes the shown pane; callers select a tab
    // afterwards.
    const QSignalBlocker block(TabStrip1);
    const int index = TabStrip1->insertTab(std::clamp(position - 1, 0, TabStrip1->count()),
                                           image.isEmpty() ? QIcon() : iconFor(image), caption);
    TabStrip1->setTabData(index, key);
    return true;
}

bool frmQuery::removeTab(const QString &key) {
    const int index = tabKeys().indexOf(key);
    if (index < 0)
        return false;
    // With signals blocked, QTabBar can move the current index without a click when the current
    // tab is removed, so each caller then selects a tab itself.
    const QSignalBlocker block(TabStrip1);
    TabStrip1->removeTab(index);
    return true;
}

// The first pane, in outputPanes order, that has not been hidden explicitly; isHidden does not
// depend on whether the window itself is on screen.
QWidget *frmQuery::visiblePane() const {
    for (QWidget *pane : outputPanes())
        if (!pane->isHidden())
            return pane;
    return nullptr;
}

// Hides every pane and shows only the one for the selected key (compared in lower case). For
// example, "results" shows grdResults for the Grid choice and txtResults for any other; an unknown
// key or no tab leaves all panes hidden.
void frmQuery::TabStrip1_Click() {
    runReporting("..frmQuery.TabStrip1_Click", [&] {
        for (QWidget *pane : outputPanes())
            pane->hide();
        chkPlanAsText->hide();
        const QString key = selectedTabKey().toLower();
        QWidget *shown = nullptr;
        if (key == "results")
            shown = outputChoice() == OutputKind::Grid ? static_cast<QWidget *>(grdResults)
                                                       : static_cast<QWidget *>(txtResults);
        else if (key == "messages")
            shown = txtMessage;
        else if (key == "statistics")
            shown = lvwStats;
        else if (key == "dbmsoutput")
            shown = txtDbmsOutput;
        else if (key == "ep") {
            chkPlanAsText->show();
            shown = chkPlanAsText->isChecked() ? static_cast<QWidget *>(grdEP)
                                               : static_cast<QWidget *>(tvwPlan);
        }
        if (shown) {
            shown->show();
            shown->raise();
        }
        // Called after the swap, because the result tabs and filter bar follow whether the grid is
        // visible.
        showResultTabs();
    });
}

void frmQuery::chkShowResults_Click() {
    if (chkShowResults->checkState() == Qt::Checked) {
        // addTab does nothing when the tab is already there, but the tab is still selected.
        addTab(1, "results", "Results", "results");
        selectTab("results");
    } else {
        removeTab("results");
        selectTab("messages");
    }
}

void frmQuery::chkShowPlan_Click() {
    if (chkShowPlan->checkState() == Qt::Checked) {
        // The plan tab always goes at the end.
        addTab(TabStrip1->count() + 1, "ep", "Execution Plan", "ep");
        selectTab("ep");
    } else {
        removeTab("ep");
        // Selects the last tab left; for example, results, messages and statistics leave index 2,
        // statistics. With no tabs, index -1 equals the current index, so TabStrip1_Click hides
        // every pane.
        selectTabIndex(TabStrip1->count() - 1);
    }
}

void frmQuery::setShowDbmsOutput(bool show) {
    // Repeated calls with the same value do nothing, so the tab is added once.
    if (show == showDbmsOutput_)
        return;
    showDbmsOutput_ = show;
    if (show) {
        addTab(TabStrip1->count() + 1, "dbmsoutput", "DBMS Output", "");
        selectTab("dbmsoutput");
    } else {
        // The selection moves to messages only when the DBMS tab was the one being shown.
        const bool wasShown = selectedTabKey() == "dbmsoutput";
        removeTab("dbmsoutput");
        if (wasShown)
            selectTab("messages");
    }
}

// Joins lines with line breaks and puts a break only between calls: {"a","b"} then {"c"} gives
// "a\nb\nc". An empty list adds nothing and does not mark the pane as started.
void frmQuery::appendDbmsOutput(const QStringList &lines) {
    QTextCursor end(txtDbmsOutput->document());
    end.movePosition(QTextCursor::End);
    end.insertText((dbmsOutputStarted_ ? QString("\n") : QString()) + lines.join('\n'));
    dbmsOutputStarted_ = dbmsOutputStarted_ || !lines.isEmpty();
}

void frmQuery::cboResults_Click() {
    runReporting("..frmQuery.cboResults_Click", [&] {
        // Panes are swapped only when the first tab is selected; a kind that is neither Grid nor
        // Text leaves them as they are.
        if (TabStrip1->currentIndex() == 0) {
            if (outputChoice() == OutputKind::Grid) {
                txtResults->hide();
                grdResults->show();
                grdResults->raise();
            } else if (outputChoice() == OutputKind::Text) {
                grdResults->hide();
                txtResults->show();
                txtResults->raise();
            }
        }
        showResultTabs();
        emit outputChoiceShown(outputChoice());
        // Changing the output kind discards every result already shown.
        Reset();
    });
}

OutputKind frmQuery::outputChoice() const {
    // With no item selected, currentData is invalid and value gives a default-constructed
    // OutputKind.
    return cboResults->currentData().value<OutputKind>();
}

void frmQuery::setOutputChoice(OutputKind choice) {
    const int item = cboResults->findData(QVariant::fromValue(choice));
    // A kind not in the list is ignored.
    if (item < 0)
        return;
    cboResults->setCurrentIndex(item);
    // Called directly because setCurrentIndex does not emit activated; this also resets the
    // results.
    cboResults_Click();
}

void frmQuery::Clear_Window() {
    txtSQL->clearText();
}

void frmQuery::applyColourOption() {
    // Only the value 1 turns colouring on; any other value turns it off.
    txtSQL->highlighter()->setColouring(AppOptions.ColourCodeScript == 1);
}

namespace {

// The window's own keys, with exactly these modifiers: Ctrl+F12 empties the editor, Ctrl+Shift+F8
// shows the trace window.
enum class WindowKey { None, ClearEditor, ShowTrace, Cancel };

// Esc stops the window's running batch; otherwise it is left to the control.
WindowKey windowKey(const QKeyEvent *key, bool running) {
    // The keypad flag is dropped, so keys such as Esc or F8 still match when reported with it.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Esc is claimed only while a batch runs; otherwise it is left to the controls and shortcuts.
    if (running && key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return WindowKey::Cancel;
    if (key->key() == Qt::Key_F12 && modifiers == Qt::ControlModifier)
        return WindowKey::ClearEditor;
    if (key->key() == Qt::Key_F8 && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return WindowKey::ShowTrace;
    return WindowKey::None;
}

} // namespace

// windowKey is asked with the current running state, so the override is accepted only for a key
// this window would act on.
bool frmQuery::event(QEvent *event) {
    // The window takes its keys before any shortcut of the main window, whichever of its
    // controls has the focus.
    if (event->type() == QEvent::ShortcutOverride &&
        windowKey(static_cast<QKeyEvent *>(event), running()) != WindowKey::None) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void frmQuery::keyPressEvent(QKeyEvent *event) {
    // Any key windowKey does not claim goes to the base class and is not accepted here.
    switch (windowKey(event, running())) {
    case WindowKey::Cancel:
        Cancel_Query();
        break;
    case WindowKey::ClearEditor:
        Clear_Window();
        break;
    case WindowKey::ShowTrace:
        Show_Trace();
        break;
    case WindowKey::None:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void frmQuery::Form_Activate() {
    emit outputChoiceShown(outputChoice());
    txtSQL->setFocus();
    // The cursor is moved to the end of the text without a selection, unlike Form_Load, which
    // selects everything.
    QTextCursor cursor = txtSQL->textCursor();
    cursor.movePosition(QTextCursor::End);
    txtSQL->setTextCursor(cursor);
}

QString frmQuery::textForRun() const {
    const QTextCursor cursor = txtSQL->textCursor();
    // QTextCursor::selectedText separates lines with U+2029 rather than "\n", so a selection and
    // the whole text do not carry the same line break characters.
    return cursor.hasSelection() ? cursor.selectedText() : txtSQL->toPlainText();
}

bool frmQuery::showResultsChecked() const {
    return chkShowResults->checkState() == Qt::Checked;
}

bool frmQuery::showPlanChecked() const {
    return chkShowPlan->checkState() == Qt::Checked;
}

void frmQuery::setStatus(const QString &text) {
    // Panel 1 is panels_[0], the stretching progress text.
    statusPanel(1)->setText(text);
}

void frmQuery::setRecordCountStatus(const QString &count) {
    // For example "42" is shown as "42 rows".
    statusPanel("reccount")->setText(count + " rows");
}

// Each result set gets its own tab, and the tab index matches its place in resultSets_. The tab's
// tooltip is the first line of the trimmed statement: "\n SELECT 1\nFROM t" gives "SELECT 1".
void frmQuery::showRows(std::shared_ptr<const bm::db::Recordset> rows, const QString &statement) {
    resultSets_.append({rows, statement});
    const int number = static_cast<int>(resultSets_.size());
    {
        // With signals blocked, selecting the new tab does not load the set here; it is loaded
        // once at the end.
        const QSignalBlocker quiet(tabResultSets);
        const int tab = tabResultSets->addTab(QString("Result %1").arg(number));
        tabResultSets->setTabToolTip(tab, statement.trimmed().section('\n', 0, 0));
        tabResultSets->setCurrentIndex(tab);
    }
    // The result tabs first appear with the second set, so only then does the grid need to shrink;
    // later sets reuse that room.
    if (number == 2)
        layOutOutputPanel(); // the grid makes room for the tabs
    showResultTabs();
    Load_Recordset_Into_Grid(std::move(rows), grdResults);
}

// Returns the data rows, excluding the header row: Rows() = 101 gives 100. Columns are sized only
// once the fetch has ended.
int frmQuery::showFetchedRows(bool fetchEnded) {
    grdResults->grid()->showFetchedRows();
    if (fetchEnded)
        Size_Grid_Columns(grdResults);
    return grdResults->Rows() - 1;
}

void frmQuery::showTextResults(const QString &text, bool keepEarlier) {
    if (keepEarlier)
        txtResults->appendPlainText(text);
    else
        txtResults->setPlainText(text);
}

// A null rows pointer is skipped by Load_Recordset_Into_Grid, so grdEP keeps its earlier content;
// a null steps pointer makes the tree show that no plan is available.
void frmQuery::showPlan(std::shared_ptr<const bm::db::Recordset> rows,
                        std::shared_ptr<const bm::db::Recordset> steps) {
    Load_Recordset_Into_Grid(std::move(rows), grdEP);
    if (steps)
        tvwPlan->showPlan(*steps);
    else
        tvwPlan->showNotAvailable();
}

void frmQuery::showPlanNotAvailable() {
    grdEP->grid()->setTextMatrix(0, 0, "Not available.");
    // Column 0 is widened here, which Size_Grid_Columns otherwise sets to zero width.
    grdEP->setColWidth(0, bm::twipsToPixels(2000));
    tvwPlan->showNotAvailable();
}

QList<QWidget *> frmQuery::outputPanes() const {
    // The order matters to visiblePane, which returns the first pane not hidden.
    return {txtResults, grdResults, grdEP, tvwPlan, lvwStats, txtMessage, txtDbmsOutput};
}

// Replaces the list with one row per pair; each item is owned by lvwStats through its constructor.
void frmQuery::showStatistics(const QList<std::pair<QString, QString>> &items) {
    lvwStats->clear();
    for (const auto &[label, value] : items)
        new QTreeWidgetItem(lvwStats, {label, value});
}

void frmQuery::showMessages() {
    // TabStrip1_Click runs again even after selectTab, so the pane is shown even when "messages"
    // does not exist and selectTab returns false.
    selectTab("messages");
    TabStrip1_Click();
}

QLabel *frmQuery::statusPanel(int index) const {
    // Counts from 1; an index out of range gives nullptr.
    return index >= 1 && index <= panels_.size() ? panels_[index - 1] : nullptr;
}

QLabel *frmQuery::statusPanel(const QString &key) const {
    // The key compares without case, so "RecCount" also finds the "reccount" panel.
    for (QLabel *label : panels_)
        if (label->property("key").toString().compare(key, Qt::CaseInsensitive) == 0)
            return label;
    return nullptr;
}

void frmQuery::Load_Recordset_Into_Grid(std::shared_ptr<const bm::db::Recordset> recordset,
                                        ResultGrid *grid) {
    // With no recordset or no grid, nothing changes.
    if (!recordset || !grid)
        return;
    // Painting is off during loading and sizing, and the viewport is repainted once at the end.
    grid->setUpdatesEnabled(false);
    grid->grid()->loadRecordset(std::move(recordset));
    Size_Grid_Columns(grid);
    grid->setUpdatesEnabled(true);
    grid->viewport()->update();
}

// Widths come from the window's font, not the grid's.
void frmQuery::Size_Grid_Columns(ResultGrid *grid) {
    const QFontMetrics metrics(font());
    const int extra = bm::twipsToPixels(400);
    // A column grows to its longest text up to about 60 characters; a longer value is cut
    // short with "…" and shown whole in its tooltip, or when the user widens the column.
    const int widest = metrics.horizontalAdvance(QString(60, QChar('n')));
    for (int col = 0; col < grid->Cols(); ++col)
        grid->setColWidth(
            col,
            std::min(metrics.horizontalAdvance(grid->grid()->longestText(col)), widest) + extra);
    // Column 0 is not a data column (the filter's column list also starts at 1) and is given no
    // width.
    grid->setColWidth(0, 0);
}

void frmQuery::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layout_->windowResized();
}

// Works in twips from the panel's size. For example, 9000 × 4000 twips puts the tabs at y = 3500
// with width 8870, and the panes at x = 45 with 8820 × 3500; a panel under 500 twips high gives
// the panes zero height.
void frmQuery::layOutOutputPanel() {
    const int w = bm::pixelsToTwips(picPanelBottomRight->width());
    const int h = bm::pixelsToTwips(picPanelBottomRight->height());
    const auto px = [](int twips) { return bm::twipsToPixels(twips); };
    // The tabs sit in the panel's lowest 500 twips, which the panes leave uncovered.
    TabStrip1->setGeometry(px(30), px(std::max(0, h - 500)), px(std::max(0, w - 130)),
                           std::min(px(480), TabStrip1->sizeHint().height()));
    const QRect pane(px(45), 0, px(std::max(0, w - 180)), px(std::max(0, h - 500)));
    // The results' own tabs, when the batch gave several, take the grid's top.
    QRect grid = pane;
    if (resultSets_.size() > 1) {
        const int bar = std::min(tabResultSets->sizeHint().height(), pane.height());
        tabResultSets->setGeometry(pane.left(), pane.top(), pane.width(), bar);
        grid.setTop(pane.top() + bar);
    }
    // The filter bar's room is taken from the grid's rectangle only; the other panes keep the full
    // area.
    if (filterWanted_) {
        const int bar = std::min(filterBar->sizeHint().height(), grid.height());
        filterBar->setGeometry(grid.left(), grid.top(), grid.width(), bar);
        grid.setTop(grid.top() + bar);
    }
    grdResults->setGeometry(grid);
    for (QWidget *widget :
         {static_cast<QWidget *>(txtResults), static_cast<QWidget *>(txtMessage),
          static_cast<QWidget *>(lvwStats), static_cast<QWidget *>(txtDbmsOutput)})
        widget->setGeometry(pane);
    // The plan's choice of view sits over the plan.
    QRect plan = pane;
    // The "Plan as Text" box takes the top strip, and both plan views start below it.
    const int strip = std::min(chkPlanAsText->sizeHint().height(), pane.height());
    chkPlanAsText->setGeometry(pane.left(), pane.top(),
                               std::min(chkPlanAsText->sizeHint().width(), pane.width()), strip);
    plan.setTop(pane.top() + strip);
    grdEP->setGeometry(plan);
    tvwPlan->setGeometry(plan);
}

// Returns true only once the file is written. It returns false when there is no result, the dialog
// is cancelled, no table name is given for an INSERT export, or writing fails.
bool frmQuery::exportResults() {
    bm::Prompt &prompt = bm::Prompt::current();
    const bm::db::Recordset *rows = grdResults->grid()->recordset();
    if (!rows) {
        prompt.message(QMessageBox::Information, QMessageBox::Ok,
                       QCoreApplication::applicationName(), "There is no result to export.");
        return false;
    }
    const QString name = prompt.saveFileName("Export Results", exportFilter(), {}, "csv");
    if (name.isEmpty())
        return false;
    // The format is chosen from the name the user gave.
    const ExportFormat format = exportFormatOf(name);
    // Used as the table name for every format except INSERT, which asks for one.
    QString table = QStringLiteral("TABLE_NAME");
    if (format == ExportFormat::Insert) {
        table = askInsertTable(this, "Export Results");
        if (table.isEmpty())
            return false;
    }
    // Written beside the target and put in its place only when whole.
    const QString reason = exportResultToFile(*rows, format, name, table);
    // An empty reason means the export succeeded.
    if (!reason.isEmpty()) {
        prompt.message(QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
                       "The results could not be exported to " + QDir::toNativeSeparators(name) +
                           ":\n" + reason);
        return false;
    }
    setStatus(QString("%1 rows exported to %2")
                  .arg(rows->recordCount())
                  .arg(QDir::toNativeSeparators(name)));
    return true;
}

void frmQuery::showFilterBar(bool show) {
    // Clearing the text fires textChanged, so applyFilter restores every row before the flag is
    // turned off.
    if (!show)
        txtFilter->clear(); // every row again
    filterWanted_ = show;
    // Visibility is set before the layout, so both follow the new flag.
    showResultTabs();
    layOutOutputPanel();
    if (show) {
        fillFilterColumns();
        txtFilter->setFocus();
        txtFilter->selectAll();
    } else {
        grdResults->setFocus();
    }
}

// Lists the grid's column headers after "All columns" (data 0), each with its grid column as data.
// The previous choice is kept by its text: with NAME chosen, a new result with NAME and AGE keeps
// NAME; otherwise the choice goes back to all columns.
void frmQuery::fillFilterColumns() {
    const QString chosen = cboFilterColumn->currentText();
    const QSignalBlocker quiet(cboFilterColumn);
    cboFilterColumn->clear();
    cboFilterColumn->addItem("All columns", 0);
    for (int col = 1; col < grdResults->Cols(); ++col)
        cboFilterColumn->addItem(grdResults->TextMatrix(0, col), col);
    const int again = cboFilterColumn->findText(chosen);
    cboFilterColumn->setCurrentIndex(again >= 0 ? again : 0);
}

void frmQuery::applyFilter() {
    ResultGridModel *model = grdResults->grid();
    const QString text = txtFilter->text();
    const int col = cboFilterColumn->currentData().toInt();
    // An empty filter on an unfiltered model skips setFilter; an empty filter on a filtered model
    // clears it.
    if (model->filtering() || !text.isEmpty()) {
        applyingFilter_ = true; // not a new result: the column list stays
        model->setFilter(text, col);
        applyingFilter_ = false;
    }
    // For example, "12 of 340 rows": the visible data rows against the rows fetched so far. With
    // no filter text, the label is empty.
    const QString count =
        text.isEmpty()
            ? QString()
            : QString("%1 of %2 rows").arg(grdResults->Rows() - 1).arg(model->fetchedRows());
    lblFilterCount->setText(count);
    lblFilterCount->setAccessibleDescription(count);
}

void frmQuery::showResultTabs() {
    // With the grid, when the batch gave more than one result.
    tabResultSets->setVisible(resultSets_.size() > 1 && !grdResults->isHidden());
    filterBar->setVisible(filterWanted_ && !grdResults->isHidden());
}

void frmQuery::layOutEditorPanel() {
    // The editor leaves 70 twips free at the right; the find bar, when shown, takes the bottom of
    // the panel.
    const int width = std::max(0, picPanelTopRight->width() - bm::twipsToPixels(70));
    const int height = picPanelTopRight->height();
    const int bar = !findBar_->isHidden() ? std::min(findBar_->sizeHint().height(), height) : 0;
    txtSQL->setGeometry(0, 0, width, height - bar);
    if (bar > 0)
        findBar_->setGeometry(0, height - bar, width, bar);
}

bool frmQuery::eventFilter(QObject *watched, QEvent *event) {
    // Escape in the filter box closes the filter and is consumed, so it does not reach the
    // window's own Esc handling.
    if (watched == txtFilter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        showFilterBar(false);
        return true;
    }
    if (watched == picPanelTopRight && event->type() == QEvent::Resize) {
        layOutEditorPanel();
    } else if (watched == picPanelBottomRight && event->type() == QEvent::Resize) {
        layOutOutputPanel();
    } else if (watched == imgSplitterVertical) {
        if (event->type() == QEvent::MouseButtonPress) {
            layout_->splitterDown();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const auto *mouse =
                static_cast<QMouseEvent *>(event); // a mouse event: its type says so
            // The y position is relative to the handle widget and goes to layout_ in twips.
            layout_->splitterMove(bm::pixelsToTwips(qRound(mouse->position().y())));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            layout_->splitterUp();
            return true;
        }
    }
    // Every other event goes on unchanged.
    return QWidget::eventFilter(watched, event);
}

// Writes the recovery copy at once.
void frmQuery::keepUnsavedTextNow() {
    recovery_->save();
}
