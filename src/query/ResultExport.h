#pragma once

// Exporting a result the grid holds to a file: comma-separated (as Results in File writes),
// tab-separated, JSON (an array of objects; numbers as JSON numbers, NULL as null), SQL INSERT
// statements, or a Markdown table. The format follows the file's suffix. Rows are written as
// they are read from the recordset, so a result of any size costs its file, not a copy.

#include "db/core/Recordset.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QIODevice;
class QWidget;

enum class ExportFormat { Csv, Tsv, Json, Insert, Markdown };

// The format of a file name by its suffix (.csv, .tsv, .json, .sql, .md); CSV otherwise.
ExportFormat exportFormatOf(const QString &fileName);
// The save dialog's file types, one per format.
QString exportFilter();

// A value as it stands in an INSERT statement: a plain number as it is, a date through
// TO_DATE, NULL, anything else as a quoted literal.
std::string insertValue(std::optional<std::string_view> value, bm::db::FieldType type);
// Asks (through the prompt) the table INSERT statements go into; empty when cancelled.
QString askInsertTable(QWidget *parent, const QString &title);

// Writes the recordset's rows (those fetched when called); table names the INSERTs' table.
// False when the device refused a write (its error string says why).
bool exportResult(const bm::db::Recordset &rows, ExportFormat format, QIODevice &device,
                  const QString &table = QStringLiteral("TABLE_NAME"));
