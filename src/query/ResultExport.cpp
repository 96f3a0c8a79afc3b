/*
 * Turns a fetched recordset into an export file or stream. Text formats go through a text writer
 * over any device. Excel goes through a workbook writer that owns its file. Both are driven by the
 * same begin, rows, end and finish sequence. For text files a QSaveFile stands between writer and
 * disk, so the target changes only after the whole text was written and committed.
 */
#include "ResultExport.h"

#include "WorkbookWriter.h"
#include "common/Prompt.h"

#include <QInputDialog>
#include <QSaveFile>

QString askInsertTable(QWidget *parent, const QString &title) {
    QInputDialog dialog(parent);
    dialog.setObjectName("dlgInsertTable");
    dialog.setWindowTitle(title);
    dialog.setLabelText("Insert into table:");
    dialog.setTextValue("TABLE_NAME");
    if (bm::Prompt::current().showDialog(dialog) != QDialog::Accepted)
        return {};
    return dialog.textValue().trimmed();
}

QString exportFilter() {
    return "Comma Separated Values (*.csv);;Tab Separated Values (*.tsv);;JSON (*.json);;"
           "SQL INSERT Statements (*.sql);;Markdown Table (*.md);;Excel Workbook (*.xlsx)";
}

namespace {

// Keeps the one order both export paths use: beginResult before the rows, endResult after them,
// and finish only once this has returned.
void writeWhole(const bm::db::Recordset &rows, ResultWriter &writer) {
    writer.beginResult(rows);
    writer.writeRows(rows);
    writer.endResult();
}

} // namespace

bool exportResult(const bm::db::Recordset &rows, ExportFormat format, QIODevice &device,
                  const QString &table) {
    const auto writer = makeTextWriter(format, device, {table, false});
    writeWhole(rows, *writer);
    return writer->finish();
}

QString exportResultToFile(const bm::db::Recordset &rows, ExportFormat format,
                           const QString &fileName, const QString &table) {
    // The workbook writer opens the file itself, so no QSaveFile is involved and its own error
    // text is returned.
    if (format == ExportFormat::Xlsx) {
        const auto writer = makeWorkbookWriter(fileName);
        writeWhole(rows, *writer);
        return writer->finish() ? QString() : writer->error();
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A failed write skips commit, and an uncommitted QSaveFile is discarded when it goes out of
    // scope, leaving any existing file as it was.
    if (!exportResult(rows, format, file, table) || !file.commit())
        return file.errorString();
    return {};
}
