#include "ResultExport.h"

#include "DelimitedText.h"
#include "DeviceSink.h"
#include "common/Prompt.h"
#include "sql/SqlTokenizer.h"

#include <QFileInfo>
#include <QIODevice>
#include <QInputDialog>
#include <string>

namespace {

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
    if (whole == 0 || (whole > 1 && text[i - whole] == '0'))
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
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
        std::string head = "INSERT INTO " + bm::sql::sqlName(table.toStdString()) + " (";
        for (int field = 0; field < fields; ++field)
            head += (field ? ", " : "") + bm::sql::sqlName(rows.fieldName(field));
        head += ") VALUES (";
        for (std::size_t row = 0; row < count && !sink.failed; ++row) {
            sink.append(head);
            for (int field = 0; field < fields; ++field) {
                if (field > 0)
                    sink.append(", ");
                sink.append(insertValue(rows.cell(row, field), rows.fieldType(field)));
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
