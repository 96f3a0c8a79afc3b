/*
 * Writes results into an Excel workbook through libxlsxwriter. The workbook is built in a
 * temporary file beside the target, and that file is renamed over the target only when finish
 * succeeds. Each beginResult adds a worksheet with the field names in bold on row 0. A result that
 * fills a worksheet continues on a further one, with the header repeated. Values become numbers or
 * dates only when exactNumber or worksheetDate accept them, otherwise text, and a NULL leaves its
 * cell empty. The first failure is kept, and later steps do nothing once failed_ is set.
 */
#include "WorkbookWriter.h"

#include "sql/DateText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Row indexes run from 0 to one below this limit, so row_ reaching it means the worksheet is full.
constexpr lxw_row_t kSheetRows = LXW_ROW_MAX;
constexpr int kSheetColumns = LXW_COL_MAX;
constexpr std::size_t kCellCharacters = 32767; // the most text a cell holds
constexpr int kExactDigits = 15;               // a worksheet number's exact decimal digits

// A plain decimal ("-12.5") with at most 15 significant digits: a worksheet number shows it
// exactly. Longer numbers stay text, so no digit is lost.
std::optional<double> exactNumber(std::string_view text) {
    // Counts every digit, and separately the significant ones from the first non-zero digit on:
    // "-0012.50" has 6 digits and 4 significant, "0.000123" has 3 significant. A second point, an
    // exponent or a plus sign rejects the text.
    std::size_t i = text.starts_with('-') ? 1 : 0;
    int significant = 0, digits = 0;
    bool point = false, leading = true;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (c != '0' || !leading) {
                leading = false;
                ++significant;
            }
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || significant > kExactDigits)
        return std::nullopt;
    double value = 0;
    // from_chars must consume the whole text, minus sign included.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or with a fraction of a second, as the engines write
// dates; a worksheet's dates start in 1900. Anything else (a time zone, BC) stays text.
std::optional<lxw_datetime> worksheetDate(std::string_view text) {
    const auto date = bm::sql::readDateText(text, true);
    // A year before 1900 cannot be a worksheet date, so such a value is written as text.
    if (!date || date->year < 1900)
        return std::nullopt;
    lxw_datetime cell{};
    cell.year = date->year;
    cell.month = date->month;
    cell.day = date->day;
    cell.hour = date->hour;
    cell.min = date->minute;
    cell.sec = date->second;
    return cell;
}

std::size_t characters(std::string_view utf8) {
    std::size_t count = 0;
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é", which is two bytes,
    // counts as one.
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

class WorkbookWriter final : public ResultWriter {
public:
    // The temporary file only reserves a unique name in the target's directory, so the final
    // rename stays within that directory. Auto-removal is off so the file outlives part, and it is
    // closed before libxlsxwriter writes to that path. If it cannot be made, workbook_ stays null
    // and finish returns false.
    explicit WorkbookWriter(const QString &fileName) : target_(fileName) {
        // The workbook is made under a name of its own beside the target.
        QTemporaryFile part(QFileInfo(fileName).absoluteFilePath() + ".XXXXXX");
        part.setAutoRemove(false);
        if (!part.open()) {
            fail(part.errorString());
            return;
        }
        partName_ = part.fileName();
        part.close();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to the file as written
        options.use_zip64 = LXW_TRUE;       // a workbook may pass 4 GB
        const QByteArray path = QFile::encodeName(partName_);
        workbook_ = workbook_new_opt(path.constData(), &options);
        if (!workbook_) {
            fail("The workbook could not be made.");
            return;
        }
        // The formats are made once per workbook: bold for headers, a date-only format and a
        // date-and-time format.
        bold_ = workbook_add_format(workbook_);
        format_set_bold(bold_);
        day_ = workbook_add_format(workbook_);
        format_set_num_format(day_, "yyyy-mm-dd");
        moment_ = workbook_add_format(workbook_);
        format_set_num_format(moment_, "yyyy-mm-dd hh:mm:ss");
    }

    // Removes the temporary file of a writer that was never finished; after a successful finish,
    // workbook_ and partName_ are both clear and nothing happens.
    ~WorkbookWriter() override {
        if (workbook_ || !partName_.isEmpty())
            discard();
    }

    void beginResult(const bm::db::Recordset &fields) override {
        ++results_;
        sheetPart_ = 0;
        fields_.clear();
        // The fields are copied because later parts arrive in other recordsets; writeRows reads as
        // many fields from each part as were given here.
        for (int field = 0; field < fields.fieldCount(); ++field)
            fields_.push_back({fields.fieldName(field), fields.fieldType(field)});
        if (fields_.size() > static_cast<std::size_t>(kSheetColumns))
            fail(QString("The result has %1 columns; a worksheet holds %2.")
                     .arg(fields_.size())
                     .arg(kSheetColumns));
        newSheet();
    }

    void writeRows(const bm::db::Recordset &part) override {
        const std::size_t count = part.recordCount();
        for (std::size_t row = 0; row < count && !failed_; ++row) {
            // Checked before each row, so a full worksheet gets its successor only when another
            // row actually comes.
            if (row_ == kSheetRows)
                newSheet();
            // An absent value (NULL) is skipped, which leaves the cell blank.
            for (int field = 0; field < static_cast<int>(fields_.size()) && !failed_; ++field)
                if (const auto value = part.cell(row, field))
                    writeCell(field, *value);
            ++row_;
            ++rowsOfResult_;
        }
    }

    // There is nothing to hand over here: the worksheets stay in the workbook until finish closes
    // it.
    void endResult() override {}

    bool finish() override {
        if (failed_ || !workbook_)
            return false;
        // Closing writes out and releases the workbook, so workbook_ is cleared whatever the
        // result, and discard will not close it again.
        const lxw_error closed = workbook_close(workbook_);
        workbook_ = nullptr;
        if (closed != LXW_NO_ERROR) {
            fail(QString::fromUtf8(lxw_strerror(closed)));
            return false;
        }
        // POSIX rename replaces the old file in one step.
        if (std::rename(QFile::encodeName(partName_).constData(),
                        QFile::encodeName(target_).constData()) != 0) {
            fail(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Cleared after the rename so that neither discard nor the destructor removes a file that
        // is now the target.
        partName_.clear();
        return true;
    }

    void discard() override {
        if (workbook_) {
            // Closing is the library's only way to free a workbook; what it writes is removed.
            workbook_close(workbook_);
            workbook_ = nullptr;
        }
        if (!partName_.isEmpty())
            QFile::remove(partName_);
        partName_.clear();
    }

    bool failed() const override { return failed_; }
    QString error() const override { return error_; }

private:
    // Keeps only the first reason, so error() reports the cause rather than a later consequence.
    void fail(const QString &reason) {
        if (!failed_)
            error_ = reason;
        failed_ = true;
    }

    void check(lxw_error result) {
        if (result != LXW_NO_ERROR)
            fail(QString::fromUtf8(lxw_strerror(result)));
    }

    void newSheet() {
        if (failed_)
            return;
        ++sheetPart_;
        // Result 2's first worksheet is "Result 2" and its second is "Result 2 (2)".
        QString name = QString("Result %1").arg(results_);
        if (sheetPart_ > 1)
            name += QString(" (%1)").arg(sheetPart_);
        sheet_ = workbook_add_worksheet(workbook_, name.toUtf8().constData());
        if (!sheet_) {
            fail("The worksheet " + name + " could not be added.");
            return;
        }
        for (std::size_t field = 0; field < fields_.size() && !failed_; ++field) {
            const auto column = static_cast<lxw_col_t>(field);
            // Date columns get width 19, the length of "yyyy-mm-dd hh:mm:ss", and others get 12. A
            // column is widened to the name's byte length plus 2 when that is more.
            const double width = fields_[field].type == bm::db::FieldType::Date ? 19 : 12;
            check(worksheet_set_column(sheet_, column, column,
                                       std::max<double>(width, fields_[field].name.size() + 2),
                                       nullptr));
            check(worksheet_write_string(sheet_, 0, column, fields_[field].name.c_str(), bold_));
        }
        row_ = 1;
    }

    void writeCell(int field, std::string_view value) {
        const auto column = static_cast<lxw_col_t>(field);
        const bm::db::FieldType type = fields_[static_cast<std::size_t>(field)].type;
        // A Numeric value that exactNumber refuses, or a Date value that worksheetDate refuses,
        // falls through and is written as text.
        if (type == bm::db::FieldType::Numeric) {
            if (const auto number = exactNumber(value)) {
                check(worksheet_write_number(sheet_, row_, column, *number, nullptr));
                return;
            }
        } else if (type == bm::db::FieldType::Date) {
            if (auto date = worksheetDate(value)) {
                // Only a bare date, or one ending exactly in " 00:00:00", gets the date-only
                // format; a value with a fraction of a second keeps the date-and-time format.
                const bool midnight = value.size() == 10 || value.substr(10) == " 00:00:00";
                check(worksheet_write_datetime(sheet_, row_, column, &*date,
                                               midnight ? day_ : moment_));
                return;
            }
        }
        // Bytes are tested first because text never has more characters than bytes, so characters
        // are counted only for long values. A value too long for a cell fails the whole workbook
        // rather than being cut.
        if (value.size() > kCellCharacters && characters(value) > kCellCharacters) {
            fail(QString("The value in row %1, column %2 of result %3 has more than %4 "
                         "characters, the most a worksheet cell holds.")
                     .arg(rowsOfResult_ + 1)
                     .arg(QString::fromStdString(fields_[static_cast<std::size_t>(field)].name))
                     .arg(results_)
                     .arg(kCellCharacters));
            return;
        }
        // Copied into text_ because the view need not end in a NUL, and the library takes a C
        // string.
        text_.assign(value);
        check(worksheet_write_string(sheet_, row_, column, text_.c_str(), nullptr));
    }

    QString target_, partName_, error_;
    bool failed_ = false;
    lxw_workbook *workbook_ = nullptr;
    lxw_worksheet *sheet_ = nullptr;
    lxw_format *bold_ = nullptr, *day_ = nullptr, *moment_ = nullptr;
    std::vector<bm::db::Field> fields_;
    int results_ = 0, sheetPart_ = 0;
    lxw_row_t row_ = 0;
    std::size_t rowsOfResult_ = 0;
    std::string text_; // a value made a C string
};

} // namespace

std::unique_ptr<ResultWriter> makeWorkbookWriter(const QString &fileName) {
    return std::make_unique<WorkbookWriter>(fileName);
}
