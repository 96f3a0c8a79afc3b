#include "PrintCommands.h"

#include "common/Prompt.h"
#include "query/QueryDocument.h"
#include "query/QueryPrintJob.h"
#include "query/frmQuery.h"
#include "sql/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

void PrintCommands::proposeDocument(QPrinter &printer, const QString &fileName,
                                    const QString &caption) {
    // The job is named after the query file (or the untitled window's name); a PDF goes beside
    // the query file, or to the documents folder when there is none.
    const QFileInfo file(fileName);
    const QString name =
        fileName.isEmpty() ? caption.section(" - ", -1).trimmed() : file.fileName();
    printer.setDocName(name);
    const QString folder = fileName.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : file.absolutePath();
    const QString base = fileName.isEmpty() ? name : file.completeBaseName();
    // With printers to choose from, the dialog keeps the usual printer and proposes the PDF's
    // name from the job's; with none, printing is to a PDF file and its path is proposed whole.
    if (QPrinterInfo::availablePrinters().isEmpty())
        printer.setOutputFileName(QDir(folder).filePath(base + ".pdf"));
}

void PrintCommands::printFocusedPane(frmQuery *query, bool preview, bm::Prompt &prompt) {
    if (!query)
        return;
    const std::optional<QueryPrintJob> job = QueryPrintJob::forFocusedPane(*query);
    if (!job) {
        prompt.message(QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
                       "Please change output to CSV to print results.");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    proposeDocument(printer, query->document().fileName(), query->windowTitle());
    if (job->hasSelection())
        printer.setPrintRange(QPrinter::Selection);

    // A cancelled dialog ends the command without a word; a printer that fails is reported, so
    // that nobody waits for pages that never come.
    QString failure;
    const auto paint = [&](QPrinter *target) {
        try {
            job->print(*target);
        } catch (const bm::AppError &error) {
            failure = QString::fromStdString(error.description());
        }
    };
    if (preview)
        prompt.printPreview(printer, paint);
    else if (prompt.print(printer))
        paint(&printer);
    if (!failure.isEmpty())
        prompt.message(QMessageBox::Warning, QMessageBox::Ok, QCoreApplication::applicationName(),
                       "The document could not be printed.\n\n" + failure);
}
