// Oracle's statistical aggregates, also as analytic functions: VARIANCE, VAR_SAMP, VAR_POP,
// STDDEV, STDDEV_SAMP, STDDEV_POP (from exact sums) and MEDIAN (the middle value, or the mean
// of the two middle ones). Nulls are left out.

#include "db/embedded/FunctionGuard.h"
#include "db/embedded/Moments.h"
#include "db/embedded/OracleFunctions.h"
#include "db/embedded/SqlNumbers.h"
#include "db/embedded/SqlValues.h"

#include <set>

namespace bm::db {

namespace {

// The group's state, made with its first row and freed with its end.
template <typename State> State *stateOf(sqlite3_context *ctx, bool make) {
    // SQLite's aggregate context holds only a pointer, zeroed when first allocated; the State
    // lives on the heap so that objects such as a multiset can be built with new and deleted by
    // the final callback. With make false and no row seen, SQLite allocates nothing and null comes
    // back.
    auto **slot = static_cast<State **>(sqlite3_aggregate_context(ctx, make ? sizeof(State *) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && make)
        *slot = new State;
    return *slot;
}

void momentsStep(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (const auto n = numberArgument(argv[0]))
        if (Moments *m = stateOf<Moments>(ctx, true))
            m->add(*n);
}

// SQLite calls this as a row leaves a moving window frame; removing the number the step added
// keeps the sums equal to those of the frame's rows.
void momentsInverse(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (const auto n = numberArgument(argv[0]))
        if (Moments *m = stateOf<Moments>(ctx, false))
            m->remove(*n);
}

template <Moments::Kind Kind, bool Deviation> void momentsValue(sqlite3_context *ctx) {
    try {
        const Moments *m = stateOf<Moments>(ctx, false);
        // A deviation is a square root worked in binary, so it is answered to 15 digits; a
        // variance stays an exact decimal.
        if (Deviation) {
            const auto deviation = m ? m->deviation(Kind) : std::nullopt;
            deviation ? resultBinaryNumber(ctx, *deviation) : sqlite3_result_null(ctx);
        } else {
            const auto variance = m ? m->variance(Kind) : std::nullopt;
            variance ? resultNumber(ctx, *variance) : sqlite3_result_null(ctx);
        }
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

template <Moments::Kind Kind, bool Deviation> void momentsFinal(sqlite3_context *ctx) {
    momentsValue<Kind, Deviation>(ctx);
    // The value is read before the state is deleted; final is the last call SQLite makes for the
    // group.
    delete stateOf<Moments>(ctx, false);
}

struct Before {
    bool operator()(const OracleNumber &a, const OracleNumber &b) const {
        return compare(a, b) < 0;
    }
};
using Values = std::multiset<OracleNumber, Before>;

void medianStep(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (const auto n = numberArgument(argv[0]))
        if (Values *values = stateOf<Values>(ctx, true))
            values->insert(*n);
}

// find and erase by iterator removes one equal value; erase by key would drop every duplicate of
// it.
void medianInverse(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (const auto n = numberArgument(argv[0]))
        if (Values *values = stateOf<Values>(ctx, false))
            if (const auto at = values->find(*n); at != values->end())
                values->erase(at);
}

void medianValue(sqlite3_context *ctx) {
    try {
        const Values *values = stateOf<Values>(ctx, false);
        if (!values || values->empty()) {
            sqlite3_result_null(ctx);
            return;
        }
        auto middle = values->begin();
        // Stepping (size - 1) / 2 places: for 5 values this lands on index 2, the middle; for 4
        // values it lands on index 1, the lower of the two middle values.
        std::advance(middle, (values->size() - 1) / 2);
        if (values->size() % 2 == 1) {
            resultNumber(ctx, *middle);
            return;
        }
        const OracleNumber low = *middle, high = *std::next(middle);
        // The mean is taken in exact decimals: middle values 1 and 2 give 1.5.
        resultNumber(ctx, OracleNumber::divide(low + high, OracleNumber::whole(2)));
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void medianFinal(sqlite3_context *ctx) {
    medianValue(ctx);
    delete stateOf<Values>(ctx, false);
}

template <Moments::Kind Kind, bool Deviation> void addMoments(sqlite3 *db, const char *name) {
    // Registered as a window function, so the same callbacks serve a plain aggregate and an
    // analytic one with a moving frame.
    sqlite3_create_window_function(db, name, 1, SQLITE_UTF8, nullptr, guarded<momentsStep>,
                                   momentsFinal<Kind, Deviation>, momentsValue<Kind, Deviation>,
                                   guarded<momentsInverse>, nullptr);
}

} // namespace

void registerStatisticAggregates(sqlite3 *db) {
    using K = Moments::Kind;
    addMoments<K::Oracle, false>(db, "VARIANCE");
    addMoments<K::Sample, false>(db, "VAR_SAMP");
    addMoments<K::Population, false>(db, "VAR_POP");
    addMoments<K::Oracle, true>(db, "STDDEV");
    addMoments<K::Sample, true>(db, "STDDEV_SAMP");
    addMoments<K::Population, true>(db, "STDDEV_POP");
    sqlite3_create_window_function(db, "MEDIAN", 1, SQLITE_UTF8, nullptr, guarded<medianStep>,
                                   medianFinal, medianValue, guarded<medianInverse>, nullptr);
}

} // namespace bm::db
