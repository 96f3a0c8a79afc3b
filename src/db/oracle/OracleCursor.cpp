/*
 * The rows of a query, read from the Oracle client in arrays. The constructor reads each column's
 * type and sets up per-row buffers, indicators, LOB locators or statement handles for a batch of
 * rows, then defines them on the statement once. Each fetch asks the client for up to a batch at a
 * time and writes every row's cells into the recordset as text. appendLob reads a CLOB or BLOB
 * cell in chunks, and some types show a fixed placeholder instead. The client keeps the addresses
 * of the defined arrays, so they are sized once in describe and never resized afterwards; the
 * destructor frees the locators and handles describe allocated.
 */
#include "db/oracle/OracleCursor.h"

#include "sql/AppError.h"
#include "sql/HexText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace bm::db {

using namespace oci;

namespace {

// NaN and the infinities get fixed words. Any other value goes through to_chars in fixed form with
// no precision, which gives the shortest digits that read back exactly: 1.5f gives "1.5" and 1e20
// gives "100000000000000000000".
template <typename Real> std::string binaryNumberText(Real value) {
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "Inf";
    // The shortest digits that read back as the same value, without an exponent: the text the
    // embedded engine gives the same number.
    char text[400];
    // 400 characters leave room for the longest fixed text a double has: over 300 digits before
    // the point for the largest values, or after it for the smallest.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

} // namespace

OracleCursor::OracleCursor(std::unique_ptr<Statement> statement, int batchRows)
    : statement_(std::move(statement)) {
    // Without a statement the cursor is finished at once, and fetch returns false on its first
    // call.
    if (!statement_) {
        done_ = true;
        return;
    }
    // At least 1, so that the clamp in describe always gets a lower bound no greater than its
    // upper one.
    describe(std::max(1, batchRows));
}

OracleCursor::~OracleCursor() {
    if (!statement_)
        return;
    const Functions &f = statement_->connection.f;
    // Only locators and statement handles are allocated per row. Each is freed with the same
    // descriptor type it was allocated with: the file type for BFILE, the LOB type otherwise.
    for (Column &c : columns_) {
        for (OCILobLocator *locator : c.locators)
            if (locator)
                f.OCIDescriptorFree(locator, c.kind == Kind::File ? kDtypeFile : kDtypeLob);
        for (OCIStmt *cursor : c.cursors)
            if (cursor)
                f.OCIHandleFree(cursor, kHtypeStmt);
    }
}

void OracleCursor::describe(int batchRows) {
    OracleConnection &c = statement_->connection;
    const Functions &f = c.f;
    ub4 count = 0;
    // columns_ gets its final size here, before any define, so the Column objects and their
    // vectors stay where the client was told they are.
    c.check(f.OCIAttrGet(statement_->handle, kHtypeStmt, &count, nullptr, kAttrParamCount, c.err));
    columns_.resize(count);
    fields_.reserve(count);
    bool hasLong = false;
    for (ub4 i = 0; i < count; ++i) {
        void *param = nullptr;
        c.check(f.OCIParamGet(statement_->handle, kHtypeStmt, c.err, &param, i + 1));
        OraText *name = nullptr;
        ub4 nameLength = 0;
        ub2 type = 0, size = 0, chars = 0;
        ub1 form = kCharsetFormImplicit;
        // Their return codes are not checked: a failed read leaves the value set just above.
        f.OCIAttrGet(param, kDtypeParam, &name, &nameLength, kAttrName, c.err);
        f.OCIAttrGet(param, kDtypeParam, &type, nullptr, kAttrDataType, c.err);
        f.OCIAttrGet(param, kDtypeParam, &size, nullptr, kAttrDataSize, c.err);
        f.OCIAttrGet(param, kDtypeParam, &chars, nullptr, kAttrCharSize, c.err);
        f.OCIAttrGet(param, kDtypeParam, &form, nullptr, kAttrCharsetForm, c.err);
        Field field;
        field.name.assign(reinterpret_cast<const char *>(name), nameLength);

        Column &column = columns_[i];
        column.oracleType = type;
        column.charsetForm = form;
        switch (type) {
        case kTypeNum:
            field.type = FieldType::Numeric;
            column.number = true;
            // NUMBER stays Kind::Text and is defined as a string in the session's numeric format;
            // the number flag lets fetch add the leading zero.
            column.slot = 128; // NUMBER's text never needs more than 64 characters
            break;
        case kTypeBinaryFloat:
        case kTypeFloat:
        case kTypeBinaryDouble:
        case kTypeDouble:
            // Read as the C value and written here: Oracle's own text is "1.5E+000".
            field.type = FieldType::Numeric;
            // Defined later as a binary float or double, so each row's slot holds the C value
            // itself, not text.
            column.kind =
                type == kTypeBinaryFloat || type == kTypeFloat ? Kind::Float : Kind::Double;
            column.slot = column.kind == Kind::Float ? sizeof(float) : sizeof(double);
            break;
        case kTypeDate:
            field.type = FieldType::Date;
            column.slot = 100;
            break;
        case kTypeTimestamp:
        case kTypeTimestampTz:
        case kTypeTimestampLtz: {
            field.type = FieldType::Date;
            column.slot = 100;
            // If the precision cannot be read, 6 is kept, so wholeSeconds stays false.
            ub1 digits = 6;
            f.OCIAttrGet(param, kDtypeParam, &digits, nullptr, kAttrFsPrecision, c.err);
            column.wholeSeconds = digits == 0;
            break;
        }
        case kTypeIntervalYm:
        case kTypeIntervalDs:
            field.type = FieldType::Text;
            column.slot = 64;
            break;
        case kTypeRaw:
            field.type = FieldType::Binary;
            // For RAW(16): 2 × 16 + 1 = 33 bytes, which is 32 hex digits and the terminating NUL.
            column.slot = 2 * std::size_t(size) + 1; // the client writes RAW as hexadecimal
            break;
        case kTypeRowid:
        case kTypeRowidOld:
            field.type = FieldType::Text;
            column.slot = std::max<std::size_t>(size, 18) + 1;
            break;
        case kTypeLong:
        case kTypeLongRaw:
            field.type = type == kTypeLong ? FieldType::Text : FieldType::Binary;
            // At 65535 bytes a row, LONG columns also cut the batch to 16 rows below.
            column.slot = 65535; // the largest value a define reports; longer ones are cut
            hasLong = true;
            break;
        case kTypeClob:
            field.type = FieldType::Text;
            column.kind = Kind::Clob;
            break;
        case kTypeBlob:
            field.type = FieldType::Binary;
            column.kind = Kind::Blob;
            break;
        case kTypeBfile: // a file on the server, not read
            column.kind = Kind::File;
            field.type = FieldType::Text;
            // Unlike Placeholder columns, BFILE and cursor columns are still defined, so their
            // NULL indicators can be read.
            column.placeholder = "(BFILE)";
            break;
        case kTypeCursor: // a CURSOR(…) expression, not opened
            column.kind = Kind::Cursor;
            field.type = FieldType::Text;
            column.placeholder = "(cursor)";
            break;
        case kTypeObject: {
            // Needs the client's object mode to read: named by its type, "(SDO_GEOMETRY)".
            OraText *typeName = nullptr;
            ub4 typeNameLength = 0;
            // A Placeholder column gets no define and no indicators: every row shows its
            // placeholder, even a NULL.
            column.kind = Kind::Placeholder;
            field.type = FieldType::Text;
            if (f.OCIAttrGet(param, kDtypeParam, &typeName, &typeNameLength, kAttrTypeName,
                             c.err) == kSuccess &&
                typeName && typeNameLength > 0)
                column.placeholder =
                    "(" + std::string(reinterpret_cast<const char *>(typeName), typeNameLength) +
                    ")";
            else
                column.placeholder = "(object)";
            break;
        }
        default: // VARCHAR2, CHAR, NVARCHAR2, NCHAR and the rest as text
            field.type = FieldType::Text;
            // Takes the larger of the byte and character sizes, capped at 32767, times 4 bytes a
            // character for UTF-8 text, plus a NUL. For example, size 10 and chars 10 give 41
            // bytes.
            column.slot = std::min<std::size_t>(std::max(size, chars), 32767) * 4 + 1;
            break;
        }
        f.OCIDescriptorFree(param, kDtypeParam);
        fields_.push_back(std::move(field));
    }
    // Fewer rows at a time when values are large, so that one batch stays within 32 MiB.
    std::size_t rowBytes = 0;
    for (const Column &column : columns_)
        rowBytes += column.slot + sizeof(void *);
    // For example, slots of 1601 and 128 on a 64-bit build give 1745 bytes a row and 33554432 /
    // 1745 = 19228 rows, so a request for 1000 stays 1000. The lower bound keeps at least one row
    // even when a row exceeds 32 MiB.
    batchRows_ = std::clamp<std::size_t>(
        (std::size_t(32) << 20) / std::max<std::size_t>(rowBytes, 1), 1, std::size_t(batchRows));
    if (hasLong)
        batchRows_ = std::min<std::size_t>(batchRows_, 16);

    for (ub4 i = 0; i < count; ++i) {
        Column &column = columns_[i];
        if (column.kind == Kind::Placeholder)
            continue;
        // One indicator, length and return code per row of the batch.
        column.indicators.assign(batchRows_, 0);
        column.lengths.assign(batchRows_, 0);
        column.codes.assign(batchRows_, 0);
        OCIDefine *define = nullptr;
        if (column.kind == Kind::Text || column.kind == Kind::Float ||
            column.kind == Kind::Double) {
            column.buffer.assign(batchRows_ * column.slot, 0);
            const ub2 as = column.kind == Kind::Float    ? kTypeBFloat
                           : column.kind == Kind::Double ? kTypeBDouble
                                                         : kTypeStr;
            // Row r's value is written at buffer + r × slot, NUL-terminated for strings. The codes
            // array is where fetch finds 1406 for a cut value.
            c.check(f.OCIDefineByPos(statement_->handle, &define, c.err, i + 1,
                                     column.buffer.data(), static_cast<sb4>(column.slot), as,
                                     column.indicators.data(), column.lengths.data(),
                                     column.codes.data(), kDefault));
        } else if (column.kind == Kind::Cursor) {
            // The client fills a statement handle per row: allocated, never executed here.
            column.cursors.assign(batchRows_, nullptr);
            for (OCIStmt *&cursor : column.cursors) {
                void *handle = nullptr;
                c.check(f.OCIHandleAlloc(c.env, &handle, kHtypeStmt, 0, nullptr));
                cursor = static_cast<OCIStmt *>(handle);
            }
            // Handles are passed with element size 0 and no lengths or codes; only the indicators
            // are read back.
            c.check(f.OCIDefineByPos(statement_->handle, &define, c.err, i + 1,
                                     column.cursors.data(), 0, kTypeCursor,
                                     column.indicators.data(), nullptr, nullptr, kDefault));
        } else {
            const ub4 descriptorType = column.kind == Kind::File ? kDtypeFile : kDtypeLob;
            column.locators.assign(batchRows_, nullptr);
            for (OCILobLocator *&locator : column.locators) {
                void *descriptor = nullptr;
                c.check(f.OCIDescriptorAlloc(c.env, &descriptor, descriptorType, 0, nullptr));
                locator = static_cast<OCILobLocator *>(descriptor);
            }
            const ub2 as = column.kind == Kind::File   ? kTypeBfile
                           : column.kind == Kind::Clob ? kTypeClob
                                                       : kTypeBlob;
            // Each row gets its own locator, which the client fills with a reference to the row's
            // LOB, not its data.
            c.check(f.OCIDefineByPos(statement_->handle, &define, c.err, i + 1,
                                     column.locators.data(), sizeof(OCILobLocator *), as,
                                     column.indicators.data(), nullptr, nullptr, kDefault));
        }
    }
    // A query with no columns at all also satisfies all_of and raises the same error.
    if (std::all_of(columns_.begin(), columns_.end(),
                    [](const Column &column) { return column.kind == Kind::Placeholder; }))
        throw AppError(kErrStatementRejected, kOracleSource,
                       "Every column of this query is of an object type, which the program does "
                       "not read. Select them as text, for example with XMLSERIALIZE or "
                       "SDO_UTIL.TO_WKTGEOMETRY.");
}

void OracleCursor::appendLob(Recordset &into, int field, Column &column, std::size_t row) {
    OracleConnection &c = statement_->connection;
    lobBuffer_.clear();
    // Read to the end in chunks: both amounts 0 with the first piece, then the next pieces
    // while the client says more data follows.
    constexpr std::size_t kChunk = 64 * 1024;
    // The chunk is a 64 KiB array on the stack, one for each call.
    unsigned char chunk[kChunk];
    ub1 piece = kFirstPiece;
    for (;;) {
        // Checked before every piece, so a cancel stops a large LOB between round trips.
        c.checkInterrupted();
        ub8 bytes = 0, chars = 0;
        const sword rc = c.serverCall([&] {
            // Reading starts at offset 1, the first position of a LOB. The column's charset form
            // makes the client read an NCLOB in the national character set.
            return c.f.OCILobRead2(c.svc, c.err, column.locators[row], &bytes, &chars, 1, chunk,
                                   kChunk, piece, nullptr, nullptr, 0, column.charsetForm);
        });
        ++roundTrips_;
        // kNeedData is not an error here: it means more pieces follow.
        if (rc != kSuccess && rc != kNeedData)
            c.check(rc);
        if (column.kind == Kind::Blob)
            sql::appendHex(lobBuffer_, chunk, std::min<std::size_t>(bytes, kChunk));
        else
            lobBuffer_.append(reinterpret_cast<const char *>(chunk),
                              std::min<std::size_t>(bytes, kChunk));
        if (rc != kNeedData)
            break;
        piece = kNextPiece;
    }
    // lobBuffer_ is a member and is cleared at the start of each call, so its capacity is reused
    // from one LOB to the next.
    into.appendCell(field, lobBuffer_);
    // A LOB the statement made (TO_CLOB, an XML result) lives in the server's temporary space
    // until freed; read, it is freed at once.
    boolean temporary = 0;
    if (c.f.OCILobIsTemporary(c.env, c.err, column.locators[row], &temporary) == kSuccess &&
        temporary)
        c.check(c.serverCall(
            [&] { return c.f.OCILobFreeTemporary(c.svc, c.err, column.locators[row]); }));
}

bool OracleCursor::fetch(Recordset &into, std::size_t maxRows) {
    if (done_)
        return false;
    OracleConnection &c = statement_->connection;
    std::size_t fetched = 0;
    while (fetched < maxRows) {
        c.checkInterrupted();
        // Never more than batchRows_, the size of the defined arrays. For example, maxRows 250
        // with a batch of 100 asks for 100, 100 and then 50.
        const ub4 want = static_cast<ub4>(std::min(batchRows_, maxRows - fetched));
        const sword rc = c.serverCall([&] {
            return c.f.OCIStmtFetch2(statement_->handle, c.err, want, kFetchNext, 0, kDefault);
        });
        ++roundTrips_;
        // kNoData is the normal end and still carries a last, partial batch; any other failure is
        // raised by check.
        if (rc != kSuccess && rc != kSuccessWithInfo && rc != kNoData)
            c.check(rc);
        if (rc == kSuccessWithInfo) {
            // A value cut (ORA-24345) shows in its cell; anything else the server said is kept
            // to be shown with the statement's other warnings.
            if (auto [code, text] = c.errorText(c.err, kHtypeError); code != 24345 && code != 0)
                c.warnings.push_back(std::move(text));
        }
        ub4 got = 0;
        // The rows this call placed in the arrays, also after kNoData.
        c.f.OCIAttrGet(statement_->handle, kHtypeStmt, &got, nullptr, kAttrRowsFetched, c.err);
        for (std::size_t r = 0; r < got; ++r) {
            for (std::size_t i = 0; i < columns_.size(); ++i) {
                Column &column = columns_[i];
                const int field = static_cast<int>(i);
                // Tested first because a Placeholder column's indicators vector was never filled,
                // so indicators[r] would be out of range.
                if (column.kind == Kind::Placeholder) {
                    into.appendCell(field, column.placeholder);
                } else if (column.indicators[r] == kIndicatorNull) {
                    into.appendNull(field);
                } else if (column.kind == Kind::File || column.kind == Kind::Cursor) {
                    into.appendCell(field, column.placeholder);
                } else if (column.kind == Kind::Float || column.kind == Kind::Double) {
                    const char *slot = column.buffer.data() + r * column.slot;
                    if (column.kind == Kind::Float) {
                        float single = 0;
                        // memcpy reads the value out of the char buffer whatever the slot's
                        // alignment.
                        std::memcpy(&single, slot, sizeof single);
                        into.appendCell(field, binaryNumberText(single));
                    } else {
                        double value = 0;
                        std::memcpy(&value, slot, sizeof value);
                        into.appendCell(field, binaryNumberText(value));
                    }
                } else if (column.kind != Kind::Text) {
                    // Only Clob and Blob are left at this point.
                    appendLob(into, field, column, r);
                } else {
                    const char *text = column.buffer.data() + r * column.slot;
                    // strnlen stops at the slot's end even if a value filled the slot without a
                    // NUL.
                    std::string_view value(text, strnlen(text, column.slot));
                    // The cell is cut if the indicator is positive (the value's full length), if
                    // it is -2 (too long to report) or if the row's code is 1406; the cut text
                    // gets "…".
                    if (column.indicators[r] > 0 || column.indicators[r] == -2 ||
                        column.codes[r] == 1406) {
                        std::string cut(value); // longer than the program reads of a LONG
                        cut += "…";
                        into.appendCell(field, cut);
                    } else if (column.number &&
                               (value.starts_with('.') || value.starts_with("-."))) {
                        // The same text as the embedded engine and the grid's users expect.
                        number_.assign(value.starts_with('-') ? "-0" : "0");
                        // For example, ".5" becomes "0.5" and "-.25" becomes "-0.25".
                        number_.append(value.substr(value.starts_with('-') ? 1 : 0));
                        into.appendCell(field, number_);
                    } else if (column.wholeSeconds && value.size() > 19 && value[19] == '.' &&
                               (value.size() == 20 || value[20] == ' ')) {
                        // "SS.FF" leaves a point without digits after a TIMESTAMP(0)'s seconds.
                        number_.assign(value.substr(0, 19));
                        // Position 19 is the character right after the seconds in the 19-character
                        // "YYYY-MM-DD HH24:MI:SS". The point there is dropped and anything after
                        // it, such as " TZR", is kept.
                        number_.append(value.substr(20));
                        into.appendCell(field, number_);
                    } else {
                        into.appendCell(field, value);
                    }
                }
            }
            into.endRow();
        }
        fetched += got;
        // A batch shorter than asked means the rows ran out, so no further call is made; done_
        // makes every later fetch return false at once.
        if (rc == kNoData || got < want) {
            done_ = true;
            return false;
        }
    }
    // Exactly maxRows rows were appended, and more may remain.
    return true;
}

} // namespace bm::db
