#pragma once

// Writing results in the formats a user can take them away in: comma-separated (as Results in
// File writes), tab-separated, JSON (an array of objects; numbers as JSON numbers when exact,
// NULL as null), SQL INSERT statements, a Markdown table, or an Excel workbook. A writer takes a
// result in parts as they are fetched, and any number of results one after another, so a result
// of any size costs its file, not a copy.

#include "db/core/Recordset.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QIODevice;

enum class ExportFormat { Csv, Tsv, Json, Insert, Markdown, Xlsx };

// The format of a file name by its suffix (.csv, .tsv, .json, .sql, .md, .xlsx); CSV otherwise.
ExportFormat exportFormatOf(const QString &fileName);
// The format a run is asked for by name (csv, tsv, json, insert, markdown, xlsx).
std::optional<ExportFormat> exportFormatNamed(const QString &name);

// A value as it stands in an INSERT statement: a plain number as it is, a date through
// TO_DATE, NULL, anything else as a quoted literal.
std::string insertValue(std::optional<std::string_view> value, bm::db::FieldType type);

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    // A result begins: its fields are those of the recordset given (its rows are not written).
    virtual void beginResult(const bm::db::Recordset &fields) = 0;
    // Every row of the part, after those written before.
    virtual void writeRows(const bm::db::Recordset &part) = 0;
    // The result is whole: what is held is handed to the file.
    virtual void endResult() = 0;
    // Everything written is in its file; false when something was refused (error() says why).
    virtual bool finish() = 0;
    // Nothing of what was written is kept (the file left as it was before, where it can be).
    virtual void discard() = 0;
    virtual bool failed() const = 0;
    virtual QString error() const = 0;
};

struct TextWriterOptions {
    QString table = QStringLiteral("TABLE_NAME"); // the INSERT statements' table
    // An empty line after each result, as the results written to a file end.
    bool lineAfterResult = false;
};

// A writer of one of the text formats into the device; the device's owner opens, commits or
// cancels it. Not for Xlsx.
std::unique_ptr<ResultWriter> makeTextWriter(ExportFormat format, QIODevice &device,
                                             TextWriterOptions options = {});
