// The options file, its reading rules and the options dialog.

#include "ScriptedPrompt.h"
#include "TestEnvironment.h"
#include "settings/AppOptions.h"
#include "settings/CommitMode.h"
#include "settings/NullDisplay.h"
#include "settings/OptionsFile.h"
#include "settings/OracleOptions.h"
#include "settings/ProgramSettings.h"
#include "settings/frmOptions.h"
#include "settings/modFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// Drives the options code through Qt Test: Read_Options and Save_Options against the options file,
// Read_File, Filter_Numeric_Key, and the frmOptions dialog, which loads AppOptions and, on OK,
// stores and saves them. Before each test, init points OptionsFile at a fresh default path inside
// the test environment and resets AppOptions and the recorded prompts. Values kept in the
// program's settings (NULL text, commit mode, Oracle client options) are not reset by init, so the
// tests that change them set them back at the end. The metatype declaration lets AppOptionsRecord
// be used as a data-driven test column.
Q_DECLARE_METATYPE(AppOptionsRecord)

namespace {

// These are distinct values that no reader would produce. They are loaded before a read, so the
// readingRules rows can show which fields the read left alone.
const AppOptionsRecord kEarlier{"File", 7, 7, "earlier", 77, 7};

// A missing or unreadable file gives empty bytes, because readAll on an unopened QFile returns
// nothing. The checks that the file holds no NULL text or library path depend on this.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class tst_options : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // Records each message box as text and icon, and answers file dialogs in order from the
    // fileAnswers queue.
    ScriptedPrompt prompt;

private slots:
    // Runs before every test. Removing the file makes each test a first start, and AppOptions goes
    // back to the record's defaults, which the last test shows to be {"Grid", 1, 0, "", 0, 1}.
    void init() {
        OptionsFile = defaultOptionsFilePath();
        QFile::remove(OptionsFile);
        AppOptions = AppOptionsRecord{};
        prompt.messages.clear();
    }

    // With no file, Read_Options writes the six defaults in a fixed order with CRLF endings, and
    // the empty RecordLimit is loaded as 0.
    void firstStartWritesTheSixDefaults() {
        // Checks that the default path lies under the test environment, so the test writes there.
        QVERIFY(OptionsFile.startsWith(env.path()));
        Read_Options();
        QCOMPARE(fileBytes(OptionsFile),
                 QByteArray("OutputResults|Grid\r\nShowResults|1\r\nShowEP|0\r\nQueryTemplate|\r\n"
                            "RecordLimit|\r\nColourCodeScript|1\r\n"));
        QCOMPARE(AppOptions, (AppOptionsRecord{"Grid", 1, 0, "", 0, 1}));
    }

    // Each row holds raw file bytes and the record expected after reading over kEarlier. A line's
    // value is everything after its first bar, or the whole line when it has none. Reading stops
    // at the end of the file or at the first bad value, keeping what it read before that. In
    // "check value out of range stops", OutputResults and ShowResults are taken and ShowEP 40000
    // is rejected, so ShowEP, QueryTemplate, RecordLimit and ColourCodeScript keep 7, "earlier",
    // 77 and 7.
    void readingRules_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<AppOptionsRecord>("expected");
        QTest::newRow("all six") << QByteArray("OutputResults|File\r\nShowResults|0\r\nShowEP|1\r\n"
                                               "QueryTemplate|SELECT a, b FROM t\r\n"
                                               "RecordLimit|250\r\nColourCodeScript|0\r\n")
                                 << AppOptionsRecord{"File", 0, 1, "SELECT a, b FROM t", 250, 0};
        QTest::newRow("LF only, no final break")
            << QByteArray("OutputResults|Grid\nShowResults|1\nShowEP|0\nQueryTemplate|x\n"
                          "RecordLimit|5\nColourCodeScript|1")
            << AppOptionsRecord{"Grid", 1, 0, "x", 5, 1};
        QTest::newRow("no bar: whole line")
            << QByteArray("Grid\r\n") << AppOptionsRecord{"Grid", 7, 7, "earlier", 77, 7};
        QTest::newRow("value after the first bar")
            << QByteArray("OutputResults|a|b\r\nShowResults|1\r\nShowEP|0\r\nQueryTemplate|x|y\r\n")
            << AppOptionsRecord{"a|b", 1, 0, "x|y", 77, 7};
        QTest::newRow("empty check value stops")
            << QByteArray("OutputResults|Grid\r\nShowResults|\r\nShowEP|1\r\n")
            << AppOptionsRecord{"Grid", 7, 7, "earlier", 77, 7};
        QTest::newRow("check value out of range stops")
            << QByteArray(
                   "OutputResults|Grid\r\nShowResults|1\r\nShowEP|40000\r\nQueryTemplate|q\r\n")
            << AppOptionsRecord{"Grid", 1, 7, "earlier", 77, 7};
        // A non-numeric RecordLimit is not an error: it reads as 0 and reading goes on to
        // ColourCodeScript.
        QTest::newRow("record limit text gives 0")
            << QByteArray("OutputResults|Grid\r\nShowResults|1\r\nShowEP|0\r\nQueryTemplate|\r\n"
                          "RecordLimit|abc\r\nColourCodeScript|0\r\n")
            << AppOptionsRecord{"Grid", 1, 0, "", 0, 0};
        // Leading numbers are taken and rounded with halves going to the even neighbour: " 1 "
        // gives 1, 0.4 gives 0, 12.5xyz gives 12 and 2.5 gives 2.
        QTest::newRow("leading numbers rounded")
            << QByteArray(
                   "OutputResults|Grid\r\nShowResults| 1 \r\nShowEP|0.4\r\nQueryTemplate|\r\n"
                   "RecordLimit|12.5xyz\r\nColourCodeScript|2.5\r\n")
            << AppOptionsRecord{"Grid", 1, 0, "", 12, 2};
        // A RecordLimit too large to store counts as a bad value, so RecordLimit and
        // ColourCodeScript keep 77 and 7.
        QTest::newRow("record limit overflow stops")
            << QByteArray("OutputResults|Grid\r\nShowResults|1\r\nShowEP|0\r\nQueryTemplate|\r\n"
                          "RecordLimit|99999999999\r\nColourCodeScript|0\r\n")
            << AppOptionsRecord{"Grid", 1, 0, "", 77, 7};
        QTest::newRow("spaces and commas kept")
            << QByteArray("OutputResults| Grid \r\nShowResults|1\r\nShowEP|0\r\n"
                          "QueryTemplate| a, \"b\" \r\n")
            << AppOptionsRecord{" Grid ", 1, 0, " a, \"b\" ", 77, 7};
        QTest::newRow("lines after the sixth ignored")
            << QByteArray("OutputResults|Grid\r\nShowResults|1\r\nShowEP|0\r\nQueryTemplate|\r\n"
                          "RecordLimit|\r\nColourCodeScript|1\r\nExtra|zz\r\nMore\r\n")
            << AppOptionsRecord{"Grid", 1, 0, "", 0, 1};
        // An existing empty file ends reading at once. Unlike a missing file, it is not replaced
        // by defaults, so all of kEarlier stays.
        QTest::newRow("empty file is not missing") << QByteArray() << kEarlier;
        // The bytes are decoded as Windows-1252, not as UTF-8.
        QTest::newRow("Windows-1252 bytes")
            << QByteArray("OutputResults|Grid\r\nShowResults|1\r\nShowEP|0\r\n"
                          "QueryTemplate|SELECT '\x80 caf\xe9' FROM DUAL\r\n")
            << AppOptionsRecord{"Grid", 1, 0, QString::fromUtf8("SELECT '€ café' FROM DUAL"),
                                77,     7};
    }
    // AppOptions is set to kEarlier after the file is written, so any field the read skips shows a
    // kEarlier value. The byte comparison proves that reading leaves the file as it was.
    void readingRules() {
        QFETCH(QByteArray, content);
        QFETCH(AppOptionsRecord, expected);
        writeBytes(OptionsFile, content);
        AppOptions = kEarlier;
        Read_Options();
        QCOMPARE(AppOptions, expected);
        QCOMPARE(fileBytes(OptionsFile), content); // never rewritten by reading
    }

    // Rows marked false hold text that cannot be written as typed on one line: line breaks,
    // backslashes, or a leading "{escaped}" marker. Such text is stored in another form, and
    // reading must still restore it exactly.
    void templatesSurviveAWriteAndRead_data() {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<bool>("writtenAsTyped");
        QTest::newRow("plain") << "SELECT a, b FROM t -- c:\\temp | x" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("line breaks") << "SELECT *\nFROM emp\r\nWHERE 1 = 1\n" << false;
        QTest::newRow("backslashes and breaks") << "a\\nb\\\\\nc\\r|d" << false;
        QTest::newRow("looks escaped") << "{escaped}a\\nb" << false;
    }
    void templatesSurviveAWriteAndRead() {
        QFETCH(QString, templateText);
        QFETCH(bool, writtenAsTyped);
        const AppOptionsRecord options{"Grid", 1, 0, templateText, 250, 1};
        QVERIFY(Save_Options(options));
        const QByteArray bytes = fileBytes(OptionsFile);
        // Six CRLFs mean the template's own breaks add no lines, so the file keeps one option per
        // line.
        QCOMPARE(bytes.count("\r\n"), 6);
        QCOMPARE(bytes.contains("QueryTemplate|" + templateText.toUtf8() + "\r\n"), writtenAsTyped);
        QVERIFY(bytes.contains("RecordLimit|250\r\n"));
        AppOptions = AppOptionsRecord{};
        Read_Options();
        QCOMPARE(AppOptions, options);
    }

    // On failure Read_File gives a false value and, when asked, fills why with a reason. A folder
    // fails too, while an empty file succeeds with an empty string. Line endings come back
    // unchanged.
    void readFile() {
        QString why;
        QVERIFY(!Read_File(env.file("missing.txt"), &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(!Read_File(env.path())); // a folder
        writeBytes(env.file("empty.txt"), "");
        QCOMPARE(Read_File(env.file("empty.txt")), QString(""));
        writeBytes(env.file("text.txt"), "a\r\nb");
        QCOMPARE(Read_File(env.file("text.txt")), QString("a\r\nb"));
        // A file whose text happens to be -1 is read like any other.
        writeBytes(env.file("minus.txt"), "-1");
        QCOMPARE(Read_File(env.file("minus.txt")), QString("-1"));
    }

    // Only backspace (8) and the digit codes 48 to 57 pass unchanged. Every other code tested,
    // including sign, point and letters, becomes 0.
    void numericKeyFilter() {
        QCOMPARE(Filter_Numeric_Key(8), 8);
        for (int code = 48; code <= 57; ++code)
            QCOMPARE(Filter_Numeric_Key(code), code);
        for (int code : {0, 13, 32, 43, 45, 46, 47, 58, 65, 97, 255})
            QCOMPARE(Filter_Numeric_Key(code), 0);
    }

    // The results box matches the stored name regardless of case, so "comma seperated values(csv)"
    // selects "Comma Seperated Values(CSV)". The 0 and 1 flags map to unchecked and checked, and
    // the record limit box allows five characters.
    void dialogLoadsTheOptions() {
        AppOptions = {"comma seperated values(csv)", 0, 1, "SELECT 1", 250, 0};
        frmOptions dialog;
        QCOMPARE(dialog.windowTitle(), QString("Options"));
        QCOMPARE(dialog.SSTab1->tabText(0), QString("General"));
        QCOMPARE(dialog.SSTab1->tabText(1), QString("Query"));
        QCOMPARE(dialog.cboResults->currentText(), QString("Comma Seperated Values(CSV)"));
        QVERIFY(!dialog.chkShowResults->isChecked());
        QVERIFY(dialog.chkShowPlan->isChecked());
        QCOMPARE(dialog.txtDefaultText->toPlainText(), QString("SELECT 1"));
        QCOMPARE(dialog.txtMaxRecords->text(), QString("250"));
        QVERIFY(!dialog.chkColourCode->isChecked());
        QCOMPARE(dialog.txtMaxRecords->maxLength(), 5);
    }

    // An unknown output name, or a flag outside 0 and 1, makes the dialog show every field's
    // default instead of the stored record. That means Grid, results checked, plan unchecked, an
    // empty record limit for 0, colour coding on and an empty template.
    void dialogFallsBackToGrid() {
        AppOptions = {"Spreadsheet", 0, 1, "SELECT 1", 250, 0};
        frmOptions unknownOutput;
        QCOMPARE(unknownOutput.cboResults->currentText(), QString("Grid"));
        QVERIFY(unknownOutput.chkShowResults->isChecked());
        QVERIFY(!unknownOutput.chkShowPlan->isChecked());
        QVERIFY(unknownOutput.txtMaxRecords->text().isEmpty());
        QVERIFY(unknownOutput.chkColourCode->isChecked());
        AppOptions = {"File", 1, 5, "SELECT 1", 250, 0};
        frmOptions badState;
        QCOMPARE(badState.cboResults->currentText(), QString("Grid"));
        QVERIFY(badState.txtDefaultText->toPlainText().isEmpty());
    }

    // The NULL text: "(null)" at first; OK keeps what was typed (empty too) in the program's
    // settings, not in the six-option file; Cancel keeps the old one.
    void nullTextOption() {
        // The NULL text lives in the program's settings, which init does not reset. The final
        // setNullDisplayText call restores the starting value for later tests.
        QCOMPARE(nullDisplayText(), QString("(null)"));
        {
            frmOptions dialog;
            QCOMPARE(dialog.txtNullText->text(), QString("(null)"));
            dialog.txtNullText->setText("<NULL>");
            dialog.cmdCancel->click();
        }
        QCOMPARE(nullDisplayText(), QString("(null)"));
        {
            frmOptions dialog;
            dialog.txtNullText->clear();
            dialog.cmdOK->click();
        }
        QCOMPARE(nullDisplayText(), QString());
        // The empty text is stored as an empty value rather than removed, so the "missing"
        // fallback is not returned.
        QCOMPARE(programSettings()->value("Results/NullText", "missing").toString(), QString());
        QVERIFY(!fileBytes(OptionsFile).contains("NULL"));
        setNullDisplayText("(null)");
    }

    // The commit mode and the Oracle client's settings: kept in the program's settings on
    // OK, not in the options file; Cancel keeps them; the library can be chosen in a dialog.
    void sessionAndOracleOptions() {
        // Automatic commit and 1000 rows per fetch are the starting values.
        QVERIFY(!manualCommit());
        QCOMPARE(rowsPerFetchOption(), 1000);
        {
            frmOptions dialog;
            QCOMPARE(dialog.cboCommit->currentText(), QString("Automatic"));
            dialog.cboCommit->setCurrentIndex(1);
            dialog.spnRowsPerFetch->setValue(50);
            dialog.cmdCancel->click();
        }
        QVERIFY(!manualCommit());
        QCOMPARE(rowsPerFetchOption(), 1000);
        {
            frmOptions dialog;
            dialog.cboCommit->setCurrentText("Manual");
            dialog.spnRowsPerFetch->setValue(250);
            // The queued answer is what the library browse dialog returns, and the button copies
            // it into txtClientLibrary.
            prompt.fileAnswers.enqueue("/opt/oracle/instantclient_19_19/libclntsh.so.19.1");
            dialog.cmdBrowseLibrary->click();
            QCOMPARE(dialog.txtClientLibrary->text(),
                     QString("/opt/oracle/instantclient_19_19/libclntsh.so.19.1"));
            dialog.cmdOK->click();
        }
        QVERIFY(manualCommit());
        QCOMPARE(rowsPerFetchOption(), 250);
        QCOMPARE(oracleClientLibraryOption(),
                 QString("/opt/oracle/instantclient_19_19/libclntsh.so.19.1"));
        // A new dialog loads the saved commit mode and fetch size back from the program's
        // settings.
        frmOptions dialog;
        QCOMPARE(dialog.cboCommit->currentText(), QString("Manual"));
        QCOMPARE(dialog.spnRowsPerFetch->value(), 250);
        QVERIFY(!fileBytes(OptionsFile).contains("libclntsh"));
        // Restores the starting settings, since they outlive this test.
        setManualCommit(false);
        setRowsPerFetchOption(kDefaultRowsPerFetch);
        setOracleClientLibraryOption({});
    }

    // Cancel must leave both AppOptions and the file's bytes as they were. OK must store the
    // dialog's values in AppOptions and save them, so that a fresh read returns the same record.
    void okStoresAndSavesCancelDiscards() {
        AppOptions = {"Grid", 1, 0, "", 0, 1};
        QVERIFY(Save_Options(AppOptions));
        const QByteArray before = fileBytes(OptionsFile);
        {
            frmOptions dialog;
            dialog.cboResults->setCurrentText("File");
            dialog.chkShowPlan->setChecked(true);
            dialog.txtMaxRecords->setText("12");
            dialog.txtDefaultText->setPlainText("SELECT *\nFROM dual");
            dialog.cmdCancel->click();
            QVERIFY(dialog.Cancelled());
        }
        QCOMPARE(AppOptions, (AppOptionsRecord{"Grid", 1, 0, "", 0, 1}));
        QCOMPARE(fileBytes(OptionsFile), before);
        frmOptions dialog;
        dialog.cboResults->setCurrentText("File");
        dialog.chkShowPlan->setChecked(true);
        dialog.txtMaxRecords->setFocus();
        // Typed keys go through the numeric filter, so only 1, 2, 3, 4, 5 and 6 reach the box. The
        // five-character limit then drops the 6, giving 12345. The backspace that follows also
        // passes the filter and leaves 1234.
        QTest::keyClicks(dialog.txtMaxRecords, "1a-2.x3456");
        QCOMPARE(dialog.txtMaxRecords->text(), QString("12345"));
        QTest::keyClick(dialog.txtMaxRecords, Qt::Key_Backspace);
        dialog.txtDefaultText->setPlainText("SELECT *\nFROM dual");
        dialog.cmdOK->click();
        QVERIFY(!dialog.Cancelled());
        // ShowResults stays 1 from the loaded record, and the multi-line template survives a save
        // and a read.
        const AppOptionsRecord expected{"File", 1, 1, "SELECT *\nFROM dual", 1234, 1};
        QCOMPARE(AppOptions, expected);
        AppOptions = AppOptionsRecord{};
        Read_Options();
        QCOMPARE(AppOptions, expected);
    }

    void defaultTextIsLimited() {
        frmOptions dialog;
        // The template box cuts the text to 2000 characters, here from 2500.
        dialog.txtDefaultText->setPlainText(QString(2500, 'x'));
        QCOMPARE(dialog.txtDefaultText->toPlainText().size(), 2000);
    }

    // Pointing OptionsFile inside a regular file makes its folder impossible to create.
    void unwritableFolderIsReportedAndChangesNothing() {
        writeBytes(env.file("plain.txt"), "not a folder");
        OptionsFile = env.file("plain.txt") + "/Options.DAT";
        const QStringList before =
            QDir(env.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        AppOptions = {"File", 1, 1, "kept", 5, 1};
        // A failed save returns false and shows one warning starting with the stated text. It
        // changes neither AppOptions, the blocking file nor the folder's entries.
        QVERIFY(!Save_Options(AppOptions));
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.messages[0].icon, QMessageBox::Warning);
        QVERIFY(prompt.messages[0].text.startsWith("The options could not be saved to "));
        QCOMPARE(AppOptions, (AppOptionsRecord{"File", 1, 1, "kept", 5, 1}));
        QCOMPARE(fileBytes(env.file("plain.txt")), QByteArray("not a folder"));
        QCOMPARE(QDir(env.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // With no way to read or create the file the defaults are used, and the user is told
        // once.
        Read_Options();
        // The read adds only the one message about the options file. AppOptions becomes the
        // default record, which the following line spells out in full.
        QCOMPARE(prompt.messages.size(), 2);
        QVERIFY2(prompt.messages[1].text.startsWith("The options file "),
                 qPrintable(prompt.messages[1].text));
        QCOMPARE(AppOptions, AppOptionsRecord{});
        QCOMPARE(AppOptions, (AppOptionsRecord{"Grid", 1, 0, "", 0, 1}));
    }
};

QTEST_MAIN(tst_options)
#include "tst_options.moc"
