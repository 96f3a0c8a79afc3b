/*
 * Answers variance and standard deviation from the exact count, sum and sum of squares, choosing
 * the divisor by kind.
 */
#include "db/embedded/Moments.h"

#include <cmath>

namespace bm::db {

bool Moments::parts(Kind kind, OracleNumber &numerator, OracleNumber &denominator) const {
    // No rows gives none for every kind, and one row gives none for the sample kind.
    if (count == 0 || (kind == Kind::Sample && count == 1))
        return false;
    const OracleNumber n = OracleNumber::whole(count);
    // For 1, 2, 3: n = 3, sum 6, squares 14, so the numerator is 42 − 36 = 6. The sample divisor 6
    // gives 1, and the population divisor 9 gives 0.666….
    numerator = n * squares - sum * sum;
    denominator = kind == Kind::Population ? n * n : n * OracleNumber::whole(count - 1);
    // The Oracle kind's divisor n(n−1) is zero for one row, so 0/1 is returned instead.
    if (count == 1 && kind == Kind::Oracle) { // Oracle's VARIANCE of one row
        numerator = OracleNumber::whole(0);
        denominator = OracleNumber::whole(1);
    }
    return true;
}

std::optional<OracleNumber> Moments::variance(Kind kind) const {
    OracleNumber numerator, denominator;
    if (!parts(kind, numerator, denominator))
        return std::nullopt;
    // A zero numerator answers an exact 0 without dividing.
    return numerator.isZero() ? OracleNumber::whole(0)
                              : OracleNumber::divide(numerator, denominator);
}

std::optional<double> Moments::deviation(Kind kind) const {
    OracleNumber numerator, denominator;
    if (!parts(kind, numerator, denominator))
        return std::nullopt;
    // Both parts are converted to double before the division and square root.
    return numerator.isZero() ? 0.0 : std::sqrt(numerator.toDouble() / denominator.toDouble());
}

} // namespace bm::db
