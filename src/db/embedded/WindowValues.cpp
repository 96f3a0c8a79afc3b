// The analytic functions that pick one row's value, where Oracle's forms go past SQLite's:
// FIRST_VALUE, LAST_VALUE and NTH_VALUE with IGNORE NULLS or FROM LAST, and LAG and LEAD with
// IGNORE NULLS. Each keeps the rows of its window frame as SQLite steps them in and out.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"

#include <deque>
#include <string>

namespace bm::db {

namespace {

// One row of the frame: its value, and for LAG and LEAD its offset and default.
struct FrameRow {
    sqlite3_value *value = nullptr;
    long long offset = 1;
    sqlite3_value *fallback = nullptr;
};

struct Frame {
    std::deque<FrameRow> rows;
    std::deque<long long> nonNull; // numbers of the rows whose value is not null
    long long first = 0;           // number of rows.front()
    bool fromLast = false, ignoreNulls = false;

    ~Frame() {
        for (FrameRow &row : rows)
            release(row);
    }
    static void release(FrameRow &row) {
        sqlite3_value_free(row.value);
        sqlite3_value_free(row.fallback);
    }
    long long next() const { return first + static_cast<long long>(rows.size()); }
    void add(FrameRow row) {
        if (sqlite3_value_type(row.value) != SQLITE_NULL)
            nonNull.push_back(next());
        rows.push_back(row);
    }
    void removeFirst() {
        if (rows.empty())
            return;
        if (!nonNull.empty() && nonNull.front() == first)
            nonNull.pop_front();
        release(rows.front());
        rows.pop_front();
        ++first;
    }
    sqlite3_value *row(long long number) const {
        return rows[static_cast<std::size_t>(number - first)].value;
    }
};

Frame *frameOf(sqlite3_context *ctx, bool make) {
    auto **slot = static_cast<Frame **>(sqlite3_aggregate_context(ctx, make ? sizeof(Frame *) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && make)
        *slot = new Frame;
    return *slot;
}

sqlite3_value *copyOf(sqlite3_value *v) {
    sqlite3_value *copy = sqlite3_value_dup(v);
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

// A count argument (NTH_VALUE's n, LAG's offset): whole, and at least `least`.
long long countArgument(sqlite3_value *v, long long least) {
    const auto number = numberArgument(v);
    if (!number)
        return least;
    const long long n = number->wholePart(1LL << 40);
    if (n < least)
        throw NumberError("ORA-01428: argument '" + number->oracleText() + "' is out of range");
    return n;
}

// BM_FRAME_VALUE(x, n, from last, ignore nulls): the nth value of the frame from its first
// row (or its last), counting only values that are not null when asked.
void frameValueStep(sqlite3_context *ctx, int, sqlite3_value **argv) {
    Frame *frame = frameOf(ctx, true);
    if (!frame) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    frame->fromLast = sqlite3_value_int(argv[2]) != 0;
    frame->ignoreNulls = sqlite3_value_int(argv[3]) != 0;
    frame->add({copyOf(argv[0]), countArgument(argv[1], 1), nullptr});
}

void frameValueInverse(sqlite3_context *ctx, int, sqlite3_value **) {
    if (Frame *frame = frameOf(ctx, false))
        frame->removeFirst();
}

void frameValue(sqlite3_context *ctx) {
    const Frame *frame = frameOf(ctx, false);
    if (!frame || frame->rows.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // Every row of a frame carries the same n: the last one's is the one asked.
    const long long n = frame->rows.back().offset;
    if (frame->ignoreNulls) {
        const auto count = static_cast<long long>(frame->nonNull.size());
        if (n > count) {
            sqlite3_result_null(ctx);
            return;
        }
        const auto at = static_cast<std::size_t>(frame->fromLast ? count - n : n - 1);
        sqlite3_result_value(ctx, frame->row(frame->nonNull[at]));
        return;
    }
    const auto count = static_cast<long long>(frame->rows.size());
    if (n > count) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(
        ctx, frame->rows[static_cast<std::size_t>(frame->fromLast ? count - n : n - 1)].value);
}

void frameValueFinal(sqlite3_context *ctx) {
    frameValue(ctx);
    delete frameOf(ctx, false);
}

// BM_SHIFT_IGNORE_NULLS(x, offset, default, lead): LAG (over the rows up to the current one)
// or LEAD (over the current row and those after it), skipping the rows whose value is null.
int kLead = 1;

void shiftStep(sqlite3_context *ctx, int, sqlite3_value **argv) {
    Frame *frame = frameOf(ctx, true);
    if (!frame) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const long long offset = countArgument(argv[1], 0);
    frame->add({copyOf(argv[0]), offset, copyOf(argv[2])});
}

void shiftValue(sqlite3_context *ctx) {
    const Frame *frame = frameOf(ctx, false);
    if (!frame || frame->rows.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool lead = sqlite3_user_data(ctx) == &kLead;
    const FrameRow &current = lead ? frame->rows.front() : frame->rows.back();
    const long long currentNumber = lead ? frame->first : frame->next() - 1;
    if (current.offset == 0) {
        sqlite3_result_value(ctx, current.value);
        return;
    }
    const auto &nonNull = frame->nonNull;
    const bool currentHasValue =
        !nonNull.empty() && (lead ? nonNull.front() : nonNull.back()) == currentNumber;
    const auto others = static_cast<long long>(nonNull.size()) - (currentHasValue ? 1 : 0);
    if (current.offset > others) {
        sqlite3_result_value(ctx, current.fallback);
        return;
    }
    const long long at =
        lead ? (currentHasValue ? 1 : 0) + current.offset - 1 : others - current.offset;
    sqlite3_result_value(ctx, frame->row(nonNull[static_cast<std::size_t>(at)]));
}

void shiftFinal(sqlite3_context *ctx) {
    shiftValue(ctx);
    delete frameOf(ctx, false);
}

// A guarded final or value step: SQLite is C, no exception may pass back through it.
template <void (*Function)(sqlite3_context *)> void guardedValue(sqlite3_context *ctx) {
    try {
        Function(ctx);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    }
}

} // namespace

void registerWindowValues(sqlite3 *db) {
    sqlite3_create_window_function(db, "BM_FRAME_VALUE", 4, SQLITE_UTF8, nullptr,
                                   guarded<frameValueStep>, guardedValue<frameValueFinal>,
                                   guardedValue<frameValue>, guarded<frameValueInverse>, nullptr);
    sqlite3_create_window_function(db, "BM_LAG_IGNORE_NULLS", 3, SQLITE_UTF8, nullptr,
                                   guarded<shiftStep>, guardedValue<shiftFinal>,
                                   guardedValue<shiftValue>, guarded<frameValueInverse>, nullptr);
    sqlite3_create_window_function(db, "BM_LEAD_IGNORE_NULLS", 3, SQLITE_UTF8, &kLead,
                                   guarded<shiftStep>, guardedValue<shiftFinal>,
                                   guardedValue<shiftValue>, guarded<frameValueInverse>, nullptr);
}

} // namespace bm::db
