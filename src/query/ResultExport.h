#pragma once

// Exporting a result the grid holds to a file in the format its suffix names (see
// ResultWriter.h).

#include "ResultWriter.h"

#include <QString>

class QIODevice;
class QWidget;

// The save dialog's file types, one per format.
QString exportFilter();

// Asks (through the prompt) the table INSERT statements go into; empty when cancelled.
QString askInsertTable(QWidget *parent, const QString &title);

// Writes the recordset's rows (those fetched when called) in a text format; table names the
// INSERTs' table. False when the device refused a write (its error string says why).
bool exportResult(const bm::db::Recordset &rows, ExportFormat format, QIODevice &device,
                  const QString &table = QStringLiteral("TABLE_NAME"));

// Writes the recordset to the file, which takes the new text only when it was written whole.
// Empty when done, else why not.
QString exportResultToFile(const bm::db::Recordset &rows, ExportFormat format,
                           const QString &fileName,
                           const QString &table = QStringLiteral("TABLE_NAME"));
