#include "ResultExport.h"

#include "DelimitedText.h"

#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <string>

namespace {

// Into the device in large blocks; a refused write is remembered and ends the export.
struct DeviceSink {
    QIODevice &device;
    std::string block;
    bool failed = false;
    void append(std::string_view text) {
        block.append(text);
        if (block.size() >= (1u << 20))
            flush();
    }
    void flush() {
        if (!failed && !block.empty() &&
            device.write(block.data(), static_cast<qint64>(block.size())) !=
                static_cast<qint64>(block.size()))
            failed = true;
        block.clear();
    }
};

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
    static const QRegularExpression number(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+)?$)");
    return number.match(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        .hasMatch();
}

std::string sqlName(const std::string &name) {
    static const QRegularExpression plain("^[A-Z][A-Z0-9_$#]*$");
    if (plain.match(QString::fromStdString(name)).hasMatch())
        return name;
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string sqlValue(std::string_view text, bm::db::FieldType type) {
    if (type == bm::db::FieldType::Numeric && jsonNumber(text))
        return std::string(text);
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    quoted += "'";
    if (type == bm::db::FieldType::Date)
        return "TO_DATE(" + quoted + ", 'YYYY-MM-DD HH24:MI:SS')";
    return quoted;
}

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

} // namespace

ExportFormat exportFormatOf(const QString &fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == "tsv" || suffix == "tab")
        return ExportFormat::Tsv;
    if (suffix == "json")
        return ExportFormat::Json;
    if (suffix == "sql")
        return ExportFormat::Insert;
    if (suffix == "md" || suffix == "markdown")
        return ExportFormat::Markdown;
    return ExportFormat::Csv;
}

QString exportFilter() {
    return "Comma Separated Values (*.csv);;Tab Separated Values (*.tsv);;JSON (*.json);;"
           "SQL INSERT Statements (*.sql);;Markdown Table (*.md)";
}

bool exportResult(const bm::db::Recordset &rows, ExportFormat format, QIODevice &device,
                  const QString &table) {
    DeviceSink sink{device, {}};
    const int fields = rows.fieldCount();
    const std::size_t count = rows.recordCount();
    switch (format) {
    case ExportFormat::Csv:
        writeDelimited(rows, ",", sink);
        break;
    case ExportFormat::Tsv:
        writeDelimited(rows, "\t", sink);
        break;
    case ExportFormat::Json: {
        sink.append("[");
        for (std::size_t row = 0; row < count && !sink.failed; ++row) {
            sink.append(row == 0 ? "\n  {" : ",\n  {");
            for (int field = 0; field < fields; ++field) {
                if (field > 0)
                    sink.append(", ");
                sink.append(jsonString(rows.fieldName(field)));
                sink.append(": ");
                const auto value = rows.cell(row, field);
                if (!value)
                    sink.append("null");
                else if (rows.fieldType(field) == bm::db::FieldType::Numeric && jsonNumber(*value))
                    sink.append(*value);
                else
                    sink.append(jsonString(*value));
            }
            sink.append("}");
        }
        sink.append(count == 0 ? "]\n" : "\n]\n");
        break;
    }
    case ExportFormat::Insert: {
        std::string head = "INSERT INTO " + sqlName(table.toStdString()) + " (";
        for (int field = 0; field < fields; ++field)
            head += (field ? ", " : "") + sqlName(rows.fieldName(field));
        head += ") VALUES (";
        for (std::size_t row = 0; row < count && !sink.failed; ++row) {
            sink.append(head);
            for (int field = 0; field < fields; ++field) {
                if (field > 0)
                    sink.append(", ");
                const auto value = rows.cell(row, field);
                sink.append(value ? sqlValue(*value, rows.fieldType(field)) : "NULL");
            }
            sink.append(");\n");
        }
        break;
    }
    case ExportFormat::Markdown: {
        std::string header = "|", rule = "|";
        for (int field = 0; field < fields; ++field) {
            header += " " + markdownCell(rows.fieldName(field)) + " |";
            rule += rows.fieldType(field) == bm::db::FieldType::Numeric ? " ---: |" : " --- |";
        }
        sink.append(header + "\n" + rule + "\n");
        for (std::size_t row = 0; row < count && !sink.failed; ++row) {
            std::string line = "|";
            for (int field = 0; field < fields; ++field) {
                const auto value = rows.cell(row, field);
                line += " " + (value ? markdownCell(*value) : std::string()) + " |";
            }
            sink.append(line + "\n");
        }
        break;
    }
    }
    sink.flush();
    return !sink.failed;
}
