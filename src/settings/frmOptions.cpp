/*
 * Builds the options dialog in three tabs and moves values between its controls and the settings.
 * The General and Query tabs mirror AppOptions and are filled by loadOptions. The NULL text,
 * commit mode, client library and fetch size are read from their own settings as their controls
 * are made. Nothing is stored until OK; Cancel and Esc both end in cmdCancel_Click.
 */
#include "frmOptions.h"
#include "CommitMode.h"
#include "NullDisplay.h"
#include "OracleOptions.h"
#include "common/Prompt.h"

#include "AppOptions.h"
#include "OptionsFile.h"
#include "common/CentreForm.h"
#include "common/DialogButtons.h"
#include "modFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A check-box state as the program stores it: 0 unchecked, 1 checked, 2 greyed.
bool setState(QCheckBox *box, int value) {
    // A value outside 0 to 2 is refused without touching the box, so the caller learns that the
    // stored state is unknown.
    if (value < 0 || value > 2)
        return false;
    // The box cycles through three states only when it was loaded greyed; otherwise a click
    // toggles between checked and unchecked.
    box->setTristate(value == 2);
    box->setCheckState(value == 2   ? Qt::PartiallyChecked
                       : value == 1 ? Qt::Checked
                                    : Qt::Unchecked);
    return true;
}

std::int16_t stateOf(const QCheckBox *box) {
    return box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
}

} // namespace

frmOptions::frmOptions(QWidget *parent) : QDialog(parent) {
    setObjectName("frmOptions");
    setWindowTitle("Options");
    // Left through OK or Cancel only: no close, minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    auto *general = new QWidget;
    cboResults = new QComboBox(general);
    cboResults->setObjectName("cboResults");
    // These are the same captions, in the same order, as kOutputChoices; loadOptions finds the
    // stored one by its text.
    cboResults->addItems({kOutputGrid, kOutputCsv, kOutputFile});
    chkShowResults = new QCheckBox("Show results", general);
    chkShowResults->setObjectName("chkShowResults");
    chkShowPlan = new QCheckBox("Show execution plan", general);
    chkShowPlan->setObjectName("chkShowPlan");
    txtMaxRecords = new QLineEdit(general);
    txtMaxRecords->setObjectName("txtMaxRecords");
    txtMaxRecords->setMaxLength(kMaxRecordsLength);
    NumericKeyFilter::install(txtMaxRecords);
    chkColourCode = new QCheckBox("Colour code script keywords", general);
    chkColourCode->setObjectName("chkColourCode");
    auto *generalLayout = new QFormLayout(general);
    generalLayout->addRow("Default Output:", cboResults);
    generalLayout->addRow(chkShowResults);
    generalLayout->addRow(chkShowPlan);
    generalLayout->addRow("Record Limit:", txtMaxRecords);
    generalLayout->addRow(chkColourCode);
    txtNullText = new QLineEdit(general);
    txtNullText->setObjectName("txtNullText");
    txtNullText->setAccessibleName("Show NULL as");
    // Filled here from its own setting, not in loadOptions, so a failed load leaves it as stored.
    txtNullText->setText(nullDisplayText());
    generalLayout->addRow("Show &NULL as:", txtNullText);
    cboCommit = new QComboBox(general);
    cboCommit->setObjectName("cboCommit");
    cboCommit->setAccessibleName("Commit");
    cboCommit->addItems({"Automatic", "Manual"});
    // Item 1 is Manual, and cmdOK_Click tests the same index, so the items must stay in this
    // order.
    cboCommit->setCurrentIndex(manualCommit() ? 1 : 0);
    cboCommit->setToolTip("Automatic commits each statement that succeeds; Manual keeps the "
                          "changes until Commit or Rollback");
    generalLayout->addRow("Co&mmit:", cboCommit);
    SSTab1->addTab(general, "General");

    auto *query = new QWidget;
    txtDefaultText = new QPlainTextEdit(query);
    txtDefaultText->setObjectName("txtDefaultText");
    txtDefaultText->setTabChangesFocus(true);
    auto *queryLabel = new QLabel("Default script for new queries:", query);
    queryLabel->setBuddy(txtDefaultText);
    auto *queryLayout = new QVBoxLayout(query);
    queryLayout->addWidget(queryLabel);
    queryLayout->addWidget(txtDefaultText);
    SSTab1->addTab(query, "Query");
    connect(txtDefaultText, &QPlainTextEdit::textChanged, this, &frmOptions::limitDefaultText);

    auto *oracle = new QWidget;
    txtClientLibrary = new QLineEdit(oracle);
    txtClientLibrary->setObjectName("txtClientLibrary");
    txtClientLibrary->setAccessibleName("Oracle client library");
    txtClientLibrary->setPlaceholderText("found automatically");
    txtClientLibrary->setToolTip("Empty: the library is found through LD_LIBRARY_PATH, ldconfig "
                                 "or ORACLE_HOME");
    txtClientLibrary->setMinimumWidth(260);
    // Read from its own setting, as the NULL text and the commit mode are; the note below tells
    // the user it applies from the next log-on.
    txtClientLibrary->setText(oracleClientLibraryOption());
    cmdBrowseLibrary = new QPushButton("&Browse...", oracle);
    cmdBrowseLibrary->setObjectName("cmdBrowseLibrary");
    cmdBrowseLibrary->setAccessibleName("Browse for the Oracle client library");
    connect(cmdBrowseLibrary, &QPushButton::clicked, this, [this] {
        const QString chosen = bm::Prompt::current().openFileName(
            "Oracle Client Library", "Oracle client library (libclntsh.so*);;All Files (*)",
            txtClientLibrary->text());
        // An empty answer leaves the field's text as it was.
        if (!chosen.isEmpty())
            txtClientLibrary->setText(chosen);
    });
    spnRowsPerFetch = new QSpinBox(oracle);
    spnRowsPerFetch->setObjectName("spnRowsPerFetch");
    spnRowsPerFetch->setAccessibleName("Rows per fetch");
    // This is the same range that rowsPerFetchOption clamps to, so the stored value always fits
    // the box.
    spnRowsPerFetch->setRange(1, kMostRowsPerFetch);
    spnRowsPerFetch->setValue(rowsPerFetchOption());
    auto *libraryRow = new QHBoxLayout;
    libraryRow->addWidget(txtClientLibrary, 1);
    libraryRow->addWidget(cmdBrowseLibrary);
    auto *libraryLabel = new QLabel("Client &library:", oracle);
    libraryLabel->setBuddy(txtClientLibrary);
    auto *oracleLayout = new QFormLayout(oracle);
    oracleLayout->addRow(libraryLabel, libraryRow);
    oracleLayout->addRow("&Rows per fetch:", spnRowsPerFetch);
    auto *oracleNote = new QLabel("Both apply from the next log-on.", oracle);
    oracleNote->setWordWrap(true);
    oracleLayout->addRow(oracleNote);
    SSTab1->addTab(oracle, "Oracle");

    const DialogButtons buttons = makeDialogButtons(this, "OK", "Cancel");
    cmdOK = buttons.ok;
    cmdCancel = buttons.cancel;
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addLayout(buttons.row);

    // The controls' state before the options fill them: the defaults.
    const AppOptionsRecord defaults;
    // These are set before loadOptions: when loading stops at a bad stored value, the boxes it has
    // not reached keep these defaults.
    chkShowResults->setChecked(defaults.ShowResults != 0);
    chkShowPlan->setChecked(defaults.ShowEP != 0);
    chkColourCode->setChecked(defaults.ColourCodeScript != 0);
    loadOptions();
}

void frmOptions::loadOptions() {
    // MatchFixedString compares without regard to case, so a caption stored in another case still
    // matches.
    const int item = cboResults->findText(AppOptions.OutputResults, Qt::MatchFixedString);
    // The steps run in order and stop at the first failure, which is an unknown caption or a state
    // outside 0 to 2. For example, ShowEP = 3 leaves chkShowPlan, the template, the limit and the
    // colour box at what they held before, and the list goes back to its first item.
    const bool filled = [&] {
        if (item < 0)
            return false;
        cboResults->setCurrentIndex(item);
        if (!setState(chkShowResults, AppOptions.ShowResults) ||
            !setState(chkShowPlan, AppOptions.ShowEP))
            return false;
        txtDefaultText->setPlainText(AppOptions.QueryTemplate);
        txtMaxRecords->setText(
            AppOptions.RecordLimit == 0 ? QString() : QString::number(AppOptions.RecordLimit));
        return setState(chkColourCode, AppOptions.ColourCodeScript);
    }();
    // Any failed step puts the output list back to its first item, even when its caption was
    // found.
    if (!filled)
        cboResults->setCurrentIndex(0);
}

void frmOptions::limitDefaultText() {
    const QString text = txtDefaultText->toPlainText();
    // For example, a paste that makes the text 2,300 characters long keeps the first 2,000.
    if (text.size() > kDefaultTextLength) {
        // setPlainText would fire textChanged and call back into this method; the blocker stops
        // that within this scope.
        QSignalBlocker block(txtDefaultText);
        txtDefaultText->setPlainText(text.left(kDefaultTextLength));
        // setPlainText leaves the cursor at the start, so moving it to the end lets typing carry
        // on where the text was cut.
        txtDefaultText->moveCursor(QTextCursor::End);
    }
}

void frmOptions::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    Centre_Form(this);
}

void frmOptions::cmdOK_Click() {
    AppOptions.OutputResults = cboResults->currentText();
    AppOptions.ShowResults = stateOf(chkShowResults);
    AppOptions.ShowEP = stateOf(chkShowPlan);
    AppOptions.QueryTemplate = txtDefaultText->toPlainText();
    AppOptions.RecordLimit = roundToInt32(leadingNumber(txtMaxRecords->text())).value_or(0);
    AppOptions.ColourCodeScript = stateOf(chkColourCode);
    Save_Options(AppOptions);
    // These four settings live outside AppOptions; each is stored through its own setter on every
    // OK, whether or not it changed.
    setNullDisplayText(txtNullText->text());
    setManualCommit(cboCommit->currentIndex() == 1);
    setOracleClientLibraryOption(txtClientLibrary->text());
    setRowsPerFetchOption(spnRowsPerFetch->value());
    // Cleared so that a dialog shown again after a Cancel reports OK correctly.
    cancelled_ = false;
    accept();
}

void frmOptions::cmdCancel_Click() {
    // Calls QDialog::reject rather than reject(), because this class overrides reject() to come
    // back here, and the call would recurse without end.
    cancelled_ = true;
    QDialog::reject();
}

// Esc and every other reject path in QDialog go through cmdCancel_Click, so Cancelled() is true
// after each of them.
void frmOptions::reject() {
    cmdCancel_Click();
}
