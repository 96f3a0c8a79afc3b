/*
 * Turns fetched results into CSV, TSV, JSON, SQL INSERT statements or a Markdown table, and maps
 * file suffixes and run names to those formats. One writer class serves every text format: at each
 * step it switches on the format and appends to a DeviceSink over the caller's device. Calls go
 * beginResult once per result, then writeRows for each fetched part, then endResult, and finish
 * flushes what is still held. State set in beginResult (the quoted JSON names, the INSERT prefix,
 * the row count) carries across the parts of one result. A failure recorded in the sink stops the
 * row loops.
 */
#include "ResultWriter.h"

#include "DelimitedText.h"
#include "DeviceSink.h"
#include "sql/SqlTokenizer.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// Escapes the quote, the backslash and the control characters so the text is a valid JSON string;
// bytes from 0x80 up pass through, so UTF-8 text stays as it is.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// A number JSON can carry as it is: optional minus, digits, an optional fraction.
bool jsonNumber(std::string_view text) {
    // Accepts only JSON number syntax without an exponent: "-12.50" and "0.5" pass, but "007",
    // "1.", ".5", "+1" and "2E3" do not.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    const std::size_t whole = digits();
    // text[i - whole] is the first digit of the whole part, so a whole part longer than one digit
    // may not start with 0: for "-012", whole is 3 and text[1] is '0'.
    if (whole == 0 || (whole > 1 && text[i - whole] == '0'))
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

// A pipe would end the cell and a line break would end the table row, so the pipe is escaped and
// the break becomes an HTML break.
std::string markdownCell(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n' || c == '\r')
            out += "<br>";
        else
            out += c;
    }
    return out;
}

class TextWriter final : public ResultWriter {
public:
    TextWriter(ExportFormat format, QIODevice &device, TextWriterOptions options)
        : format_(format), device_(device), sink_{device, {}}, options_(std::move(options)) {}

    // Reset here because JSON's comma placement depends on whether any row of this result came
    // before.
    void beginResult(const bm::db::Recordset &fields) override {
        rowsWritten_ = 0;
        const int count = fields.fieldCount();
        switch (format_) {
        case ExportFormat::Csv:
            writeDelimitedHeader(fields, ",", sink_);
            break;
        case ExportFormat::Tsv:
            writeDelimitedHeader(fields, "\t", sink_);
            break;
        case ExportFormat::Json:
            // Each name is quoted once per result, with its colon, instead of again for every row.
            names_.clear();
            for (int field = 0; field < count; ++field)
                names_.push_back(jsonString(fields.fieldName(field)) + ": ");
            sink_.append("[");
            break;
        case ExportFormat::Insert:
            // The prefix, with the table and column names passed through sqlName, is built once
            // and repeated ahead of each row's values.
            insertHead_ = "INSERT INTO " + bm::sql::sqlName(options_.table.toStdString()) + " (";
            for (int field = 0; field < count; ++field)
                insertHead_ += (field ? ", " : "") + bm::sql::sqlName(fields.fieldName(field));
            insertHead_ += ") VALUES (";
            break;
        case ExportFormat::Markdown: {
            std::string header = "|", rule = "|";
            for (int field = 0; field < count; ++field) {
                header += " " + markdownCell(fields.fieldName(field)) + " |";
                // Numeric columns get a right-aligned rule ("---:").
                rule +=
                    fields.fieldType(field) == bm::db::FieldType::Numeric ? " ---: |" : " --- |";
            }
            sink_.append(header + "\n" + rule + "\n");
            break;
        }
        case ExportFormat::Xlsx:
            break;
        }
    }

    void writeRows(const bm::db::Recordset &rows) override {
        const int fields = rows.fieldCount();
        const std::size_t count = rows.recordCount();
        switch (format_) {
        case ExportFormat::Csv:
            writeDelimited(rows, ",", sink_, false);
            break;
        case ExportFormat::Tsv:
            writeDelimited(rows, "\t", sink_, false);
            break;
        case ExportFormat::Json:
            for (std::size_t row = 0; row < count && !sink_.failed; ++row) {
                // Adding the rows of earlier parts means only the first row of the whole result
                // goes without a leading comma, even when that row arrives in a later part.
                sink_.append(rowsWritten_ + row == 0 ? "\n  {" : ",\n  {");
                for (int field = 0; field < fields; ++field) {
                    if (field > 0)
                        sink_.append(", ");
                    sink_.append(names_[static_cast<std::size_t>(field)]);
                    const auto value = rows.cell(row, field);
                    // A NULL becomes null. A Numeric value is written bare only when jsonNumber
                    // accepts it, so "2E3" or "007" goes out as a string.
                    if (!value)
                        sink_.append("null");
                    else if (rows.fieldType(field) == bm::db::FieldType::Numeric &&
                             jsonNumber(*value))
                        sink_.append(*value);
                    else
                        sink_.append(jsonString(*value));
                }
                sink_.append("}");
            }
            break;
        case ExportFormat::Insert:
            for (std::size_t row = 0; row < count && !sink_.failed; ++row) {
                sink_.append(insertHead_);
                for (int field = 0; field < fields; ++field) {
                    if (field > 0)
                        sink_.append(", ");
                    sink_.append(insertValue(rows.cell(row, field), rows.fieldType(field)));
                }
                sink_.append(");\n");
            }
            break;
        case ExportFormat::Markdown:
            for (std::size_t row = 0; row < count && !sink_.failed; ++row) {
                std::string line = "|";
                for (int field = 0; field < fields; ++field) {
                    const auto value = rows.cell(row, field);
                    line += " " + (value ? markdownCell(*value) : std::string()) + " |";
                }
                sink_.append(line + "\n");
            }
            break;
        case ExportFormat::Xlsx:
            break;
        }
        // Carries the count over to the next part of the same result.
        rowsWritten_ += count;
    }

    void endResult() override {
        // With no rows the array closes on the same line, giving "[]"; otherwise the bracket goes
        // on a line of its own.
        if (format_ == ExportFormat::Json)
            sink_.append(rowsWritten_ == 0 ? "]\n" : "\n]\n");
        // The empty line ends with CR LF for CSV and TSV, and with LF for the other formats.
        if (options_.lineAfterResult)
            sink_.append(format_ == ExportFormat::Csv || format_ == ExportFormat::Tsv ? "\r\n"
                                                                                      : "\n");
        sink_.flush();
        // A file takes the result now, so that a result counts as written only once it is.
        if (auto *file = qobject_cast<QFileDevice *>(&device_); file && !sink_.failed)
            sink_.failed = !file->flush();
    }

    bool finish() override {
        sink_.flush();
        return !sink_.failed;
    }
    // Drops only what the sink still holds in its block; anything already handed to the device is
    // left for the device's owner to cancel.
    void discard() override { sink_.block.clear(); }
    bool failed() const override { return sink_.failed; }
    QString error() const override { return device_.errorString(); }

private:
    ExportFormat format_;
    QIODevice &device_;
    DeviceSink sink_;
    TextWriterOptions options_;
    std::size_t rowsWritten_ = 0;
    std::vector<std::string> names_; // JSON: each field's name, quoted, with its colon
    std::string insertHead_;
};

} // namespace

// NULL stays NULL whatever the type. A Numeric value is left bare only in the form jsonNumber
// accepts; any other value, such as "2E3", goes through quoteString. A Date is also wrapped in
// TO_DATE with a 24-hour mask.
std::string insertValue(std::optional<std::string_view> value, bm::db::FieldType type) {
    if (!value)
        return "NULL";
    if (type == bm::db::FieldType::Numeric && jsonNumber(*value))
        return std::string(*value);
    const std::string quoted = bm::sql::quoteString(*value);
    if (type == bm::db::FieldType::Date)
        return "TO_DATE(" + quoted + ", 'YYYY-MM-DD HH24:MI:SS')";
    return quoted;
}

namespace {

// Each format: the name a run asks for it by, and the file suffixes that mean it.
struct FormatName {
    ExportFormat format;
    const char *name;
    std::initializer_list<const char *> suffixes;
};
// One table serves both lookups. Insert is asked for by the name "insert" but is recognised by the
// suffix "sql".
const FormatName kFormats[] = {
    {ExportFormat::Csv, "csv", {"csv"}},
    {ExportFormat::Tsv, "tsv", {"tsv", "tab"}},
    {ExportFormat::Json, "json", {"json"}},
    {ExportFormat::Insert, "insert", {"sql"}},
    {ExportFormat::Markdown, "markdown", {"md", "markdown"}},
    {ExportFormat::Xlsx, "xlsx", {"xlsx"}},
};

} // namespace

ExportFormat exportFormatOf(const QString &fileName) {
    // The suffix is lowered so that "DATA.CSV" matches; a missing or unknown suffix falls back to
    // Csv.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const FormatName &format : kFormats)
        for (const char *known : format.suffixes)
            if (suffix == QLatin1String(known))
                return format.format;
    return ExportFormat::Csv;
}

std::optional<ExportFormat> exportFormatNamed(const QString &name) {
    // Names match without regard to case; an unknown name gives nullopt rather than a default.
    for (const FormatName &format : kFormats)
        if (name.compare(QLatin1String(format.name), Qt::CaseInsensitive) == 0)
            return format.format;
    return std::nullopt;
}

std::unique_ptr<ResultWriter> makeTextWriter(ExportFormat format, QIODevice &device,
                                             TextWriterOptions options) {
    return std::make_unique<TextWriter>(format, device, std::move(options));
}
