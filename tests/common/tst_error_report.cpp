/*
 * Checks how an error becomes a report: the exact text built from number, source and description,
 * the mailto link that carries it, the frmError dialog that Report_Error shows, how runReporting
 * labels and routes errors, and the dialog's keys and mail-launch fallback. MailCatcher is
 * registered as the mailto handler, so links the dialog opens are recorded rather than handed to a
 * mail client. ScriptedPrompt answers dialogs through queued handlers and records each dialog and
 * message shown. init resets all of this before every test, and cleanup removes the handler.
 */
#include "ScriptedPrompt.h"
#include "common/BusyCursor.h"
#include "common/ErrorReport.h"
#include "common/frmError.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

// Receives the mail links the error dialog opens.
class MailCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL the handler received, oldest first; init empties it.
    QList<QUrl> links;
public slots:
    // QDesktopServices finds this slot by the name "open" given to setUrlHandler, so renaming it
    // breaks the capture.
    void open(const QUrl &url) { links.append(url); }
};

class tst_error_report : public QObject {
    Q_OBJECT
    ScriptedPrompt prompt;
    MailCatcher mail;

private slots:
    void init() {
        QDesktopServices::setUrlHandler("mailto", &mail, "open");
        mail.links.clear();
        prompt.messages.clear();
        prompt.dialogs.clear();
        prompt.dialogHandlers.clear();
    }
    void cleanup() { QDesktopServices::unsetUrlHandler("mailto"); }

    // The rows cover zero and negative numbers, an empty description, mixed CRLF and LF breaks,
    // characters that are special in a mail query, and non-ASCII text.
    void reportTextAndLinkCarryTheFieldsExactly_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("description");
        QTest::newRow("zero") << "0"
                              << "src"
                              << "desc";
        QTest::newRow("negative") << "-2147217900"
                                  << "Provider..modDatabase.Get_Recordset"
                                  << "ORA-00942: table or view does not exist";
        QTest::newRow("empty description") << "5"
                                           << "s"
                                           << "";
        QTest::newRow("line breaks") << "1"
                                     << "s"
                                     << "first line\r\nsecond line\nthird";
        QTest::newRow("mail specials") << "1"
                                       << "a&b=c"
                                       << "50% done? #1 & more+less;/,";
        QTest::newRow("non-ASCII") << "1"
                                   << "Ünïcode"
                                   << "€ – naïve 日本";
    }
    void reportTextAndLinkCarryTheFieldsExactly() {
        QFETCH(QString, number);
        QFETCH(QString, source);
        QFETCH(QString, description);
        const QString report = errorReportText(number, source, description);
        // Each field ends in CRLF, and "DESCRIPTION:" has no space before the text, unlike the
        // other labels.
        QCOMPARE(report, "-----Error Report for Product:Brindlemark 2.0.1\r\n----- ***** NO: " +
                             number + "\r\n ***** SOURCE: " + source +
                             "\r\n ***** DESCRIPTION:" + description + "\r\n ***** ");
        const QUrl link = errorReportLink(report);
        QVERIFY(link.isValid());
        QCOMPARE(link.scheme(), QString("mailto"));
        QCOMPARE(link.path(), supportMailAddress());
        // Decoding must give the report back unchanged; exactly two query items shows that "&" and
        // "=" in a field did not split off extra items.
        const QUrlQuery query(link);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), QString("Bug Report"));
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), report);
        QCOMPARE(query.queryItems().size(), 2);
        // Always true here, since the report's own header contains CRLF.
        QVERIFY(link.toEncoded().contains("%0D%0A"));
    }

    void reportShowsTheDialogWithTheFields() {
        bm::setHourglass();
        bool hourglassWhileShown = true;
        // Runs while the dialog is modal; returning Rejected means no mail is sent.
        prompt.dialogHandlers.enqueue([&](QDialog &dialog) {
            hourglassWhileShown = bm::isHourglass();
            auto &error = static_cast<frmError &>(dialog);
            // A failing QCOMPARE does a plain return, which cannot compile inside a handler
            // returning int; the void inner lambda absorbs it.
            [&] {
                QCOMPARE(error.windowTitle(), QString("Error Report"));
                QCOMPARE(error.txtNo->text(), QString("-5"));
                QCOMPARE(error.txtSource->toPlainText(), QString("S..X.Y"));
                QCOMPARE(error.txtDescription->toPlainText(), QString("line 1\nline 2"));
                QCOMPARE(error.cmdOK->text(), QString("Send Report"));
                QCOMPARE(error.cmdCancel->text(), QString("Don't Send"));
            }();
            return int(QDialog::Rejected);
        });
        Report_Error("-5", "S..X.Y", "line 1\nline 2");
        QCOMPARE(prompt.dialogs, QStringList{"frmError"});
        // The hourglass set before Report_Error must be cleared while the dialog is shown.
        QVERIFY(!hourglassWhileShown);
    }

    void errorTailLabelsTheChain() {
        QString shownSource, shownNumber;
        prompt.dialogHandlers.enqueue([&](QDialog &dialog) {
            auto &error = static_cast<frmError &>(dialog);
            shownSource = error.txtSource->toPlainText();
            shownNumber = error.txtNo->text();
            return int(QDialog::Rejected);
        });
        // Labels are appended innermost first: "Provider", then "..modDatabase.Get_Recordset",
        // then "..MDIMain.Load_Tables". kErrStatementRejected shows as -2147217900, and
        // runReporting returns false once it has reported.
        const bool ok = runReporting("..MDIMain.Load_Tables", [] {
            bm::reraiseLabelled("..modDatabase.Get_Recordset", [] {
                throw bm::AppError(bm::kErrStatementRejected, "Provider", "bad");
            });
        });
        QVERIFY(!ok);
        QCOMPARE(shownNumber, QString("-2147217900"));
        QCOMPARE(shownSource, QString("Provider..modDatabase.Get_Recordset..MDIMain.Load_Tables"));
        // A body that throws nothing gives true and shows no dialog, so the count stays at one.
        QVERIFY(runReporting("..X.Y", [] {}));
        QCOMPARE(prompt.dialogs.size(), 1);
    }

    // Busy, cancelled and closed are ordinary states: an ordinary warning with the reason,
    // never the error report.
    void ordinaryStatesAreNotReported() {
        prompt.dialogs.clear();
        prompt.messages.clear();
        // Each error carries a reason (closed, Busy, Cancelled), so each becomes one warning
        // message and none becomes a dialog.
        for (const bm::AppError &error :
             {bm::AppError::closed("Connection"),
              bm::AppError(bm::kErrGeneral, "Connection", "busy", bm::ErrorReason::Busy),
              bm::AppError(bm::kErrGeneral, "Engine", "cancelled", bm::ErrorReason::Cancelled)})
            QVERIFY(!runReporting("..X.Y", [&] { throw error; }));
        QVERIFY(prompt.dialogs.isEmpty());
        QCOMPARE(prompt.messages.size(), 3);
        QCOMPARE(prompt.messages[0].text, QString(bm::kClosedMessage));
        QCOMPARE(prompt.messages[1].text, QString("busy"));
        QCOMPARE(prompt.messages[2].icon, QMessageBox::Warning);
        // The same text without the reason is a fault, and is reported.
        QVERIFY(!runReporting("..X.Y", [] {
            throw bm::AppError(bm::kErrGeneral, "Connection", bm::kClosedMessage);
        }));
        QCOMPARE(prompt.dialogs, QStringList{"frmError"});
    }

    void enterSendsAndTheDialogStaysEscapeCloses() {
        frmError dialog;
        dialog.setDetails("7", "src", "a & b");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Return and the button click each send a report, so two links arrive and the dialog stays
        // open.
        QTest::keyClick(&dialog, Qt::Key_Return);
        dialog.cmdOK->click();
        QCOMPARE(mail.links.size(), 2);
        QVERIFY(dialog.isVisible());
        QCOMPARE(QUrlQuery(mail.links[0]).queryItemValue("body", QUrl::FullyDecoded),
                 errorReportText("7", "src", "a & b"));
        // Escape rejects without sending again, so the link count stays at two.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(mail.links.size(), 2);
        QVERIFY(prompt.messages.isEmpty());
    }

    void failedLaunchShowsTheFallback() {
        // A handler without the named slot makes the launch fail.
        QDesktopServices::setUrlHandler("mailto", &mail, "noSuchSlot");
        frmError dialog;
        dialog.setDetails("1", "s", "d");
        // Qt warns when the handler slot cannot be invoked; the pattern matches any warning so the
        // test does not fail on it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
        // Called directly, without showing the dialog, so only the fallback warning is observed.
        dialog.sendReport();
        QCOMPARE(prompt.messages.size(), 1);
        QCOMPARE(prompt.messages[0].icon, QMessageBox::Warning);
        QCOMPARE(prompt.messages[0].text,
                 "There were problems encountered whilst launching your Internet mail client.\r"
                 "Please take a screen sample by pressing 'ALT + PrtSc' and email to " +
                     supportMailAddress());
    }
};

QTEST_MAIN(tst_error_report)
#include "tst_error_report.moc"
