#pragma once

// The count, sum and sum of squares of a group's numbers, kept exactly, from which Oracle's
// VARIANCE, STDDEV and their _POP and _SAMP forms are answered. A row leaving an analytic
// window is taken out again exactly.

#include "db/embedded/OracleNumber.h"

#include <optional>

namespace bm::db {

struct Moments {
    long long count = 0;
    OracleNumber sum, squares;

    void add(const OracleNumber &n) {
        ++count;
        sum = sum + n;
        squares = squares + n * n;
    }
    void remove(const OracleNumber &n) {
        --count;
        sum = sum - n;
        squares = squares - n * n;
    }

    enum class Kind { Oracle, Sample, Population };
    // The variance of the kind: Oracle's VARIANCE is the sample's, but 0 for one row;
    // VAR_SAMP has none for one row; none at all for no rows.
    std::optional<OracleNumber> variance(Kind kind) const;
    // Its square root, computed in binary (to 15 significant digits when shown).
    std::optional<double> deviation(Kind kind) const;

private:
    // count × squares − sum², exact; and what it is divided by for the kind.
    bool parts(Kind kind, OracleNumber &numerator, OracleNumber &denominator) const;
};

} // namespace bm::db
