/*
 * Implements the test prompt: each override first records what it was asked in one of the public
 * lists, then takes its answer from the front of the matching queue, with a default when that
 * queue is empty. With nothing queued, a message gets the lowest-valued button it offers, a file
 * dialog an empty name, and a print, preview or program dialog is cancelled or rejected. Print and
 * preview take their answers from the one printAnswers queue, so a test queues them in the order
 * the dialogs come.
 */
#include "ScriptedPrompt.h"

#include <QFileInfo>
#include <QPrinter>

QMessageBox::StandardButton ScriptedPrompt::message(QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons,
                                                    const QString &title, const QString &text) {
    // Recorded before answering, so a test sees every message even when a queued answer decides
    // it.
    messages.append({icon, buttons, title, text});
    // A queued button is returned as it stands, even if it is not among the buttons offered.
    if (!buttonAnswers.isEmpty())
        return buttonAnswers.dequeue();
    // Bits are tried from the lowest, so the answer is the offered button with the smallest flag
    // value: for Ok|Cancel that is Ok, whose bit is lower.
    for (int bit = 0; bit < 32; ++bit) {
        const auto button = static_cast<QMessageBox::StandardButton>(1u << bit);
        if (buttons.testFlag(button))
            return button;
    }
    // Reached only when buttons holds none of the 32 bits.
    return QMessageBox::NoButton;
}

// The starting directory is ignored; an empty name tells the caller the dialog was cancelled.
QString ScriptedPrompt::openFileName(const QString &title, const QString &filter, const QString &) {
    fileDialogs.append("open: " + title + " | " + filter);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

// The suggested path is ignored and only recorded answers decide the name.
QString ScriptedPrompt::saveFileName(const QString &title, const QString &filter, const QString &,
                                     const QString &defaultSuffix) {
    fileDialogs.append("save: " + title + " | " + filter + " | " + defaultSuffix);
    if (fileAnswers.isEmpty())
        return {};
    // As the dialog does: a name typed without a suffix gets the default one.
    QString answer = fileAnswers.dequeue();
    // For example, the answer "report" with default suffix "csv" becomes "report.csv", while
    // "report.txt" is left as it is.
    if (!defaultSuffix.isEmpty() && QFileInfo(answer).suffix().isEmpty())
        answer += "." + defaultSuffix;
    return answer;
}

namespace {

// Takes the next print answer: a PDF file to print to, or a cancel.
bool answerPrint(QQueue<QString> &answers, QPrinter &printer) {
    // An empty queue and a queued empty string both cancel.
    const QString path = answers.isEmpty() ? QString() : answers.dequeue();
    if (path.isEmpty())
        return false;
    // The printer is sent to a PDF file, so a test can check what was printed without a real
    // printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
}

// Any range other than Selection is reported as "all".
QString printRangeText(const QPrinter &printer) {
    return printer.printRange() == QPrinter::Selection ? "selection" : "all";
}

} // namespace

bool ScriptedPrompt::print(QPrinter &printer) {
    printDialogs.append("print: " + printRangeText(printer));
    // Recorded before answerPrint sets the output file, so it shows the name the caller proposed,
    // not the one the answer chose.
    printProposals.append(printer.docName() + " | " + printer.outputFileName());
    return answerPrint(printAnswers, printer);
}

// Preview records no proposal; paint runs only when the answer did not cancel, drawing the pages
// into the PDF file.
bool ScriptedPrompt::printPreview(QPrinter &printer, const std::function<void(QPrinter *)> &paint) {
    printDialogs.append("preview: " + printRangeText(printer));
    if (!answerPrint(printAnswers, printer))
        return false;
    paint(&printer);
    return true;
}

int ScriptedPrompt::showDialog(QDialog &dialog) {
    // Dialogs are told apart only by objectName, so one left unnamed is recorded as an empty
    // entry.
    dialogs.append(dialog.objectName());
    if (dialogHandlers.isEmpty())
        return QDialog::Rejected;
    // The handler's return value becomes the dialog's result, for example QDialog::Accepted.
    return dialogHandlers.dequeue()(dialog);
}
