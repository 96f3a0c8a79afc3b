/*
 * Answers whether an upper-case function name is in a fixed list of built-in function names that
 * the embedded engine does not provide. The list is a constexpr array of 55 string views kept in
 * byte order, and the lookup is a binary search over it. Nothing else is kept, so every call reads
 * the same constant table and concurrent calls share nothing that changes.
 */
#include "db/embedded/OracleBuiltins.h"

#include <algorithm>
#include <array>

namespace bm::db {

// The name must already be in capitals, because the comparison is exact byte by byte and
// json_value would not match JSON_VALUE. An empty name, or any name not listed, including every
// function the engine does offer, gives false.
bool isOracleBuiltinNotOffered(std::string_view upperName) {
    // Sorted, for the search.
    static constexpr std::array<std::string_view, 55> kNames = {"APPROX_COUNT_DISTINCT",
                                                                "ASCIISTR",
                                                                "BIN_TO_NUM",
                                                                "CARDINALITY",
                                                                "CHARTOROWID",
                                                                "COLLECT",
                                                                "COMPOSE",
                                                                "CONVERT",
                                                                "CORR",
                                                                "COVAR_POP",
                                                                "COVAR_SAMP",
                                                                "DECOMPOSE",
                                                                "DEREF",
                                                                "EXTRACTVALUE",
                                                                "FROM_TZ",
                                                                "JSON_ARRAY",
                                                                "JSON_ARRAYAGG",
                                                                "JSON_OBJECT",
                                                                "JSON_OBJECTAGG",
                                                                "JSON_QUERY",
                                                                "JSON_TABLE",
                                                                "JSON_VALUE",
                                                                "MAKE_REF",
                                                                "NCHR",
                                                                "NEW_TIME",
                                                                "NLSSORT",
                                                                "NLS_INITCAP",
                                                                "NLS_LOWER",
                                                                "NLS_UPPER",
                                                                "ORA_HASH",
                                                                "PERCENTILE_CONT",
                                                                "PERCENTILE_DISC",
                                                                "POWERMULTISET",
                                                                "REF",
                                                                "REFTOHEX",
                                                                "REGR_AVGX",
                                                                "REGR_AVGY",
                                                                "REGR_COUNT",
                                                                "REGR_INTERCEPT",
                                                                "REGR_R2",
                                                                "REGR_SLOPE",
                                                                "ROWIDTOCHAR",
                                                                "SCN_TO_TIMESTAMP",
                                                                "STATS_MODE",
                                                                "SYS_EXTRACT_UTC",
                                                                "SYS_XMLAGG",
                                                                "TIMESTAMP_TO_SCN",
                                                                "TO_NCHAR",
                                                                "TO_NCLOB",
                                                                "TREAT",
                                                                "TZ_OFFSET",
                                                                "XMLAGG",
                                                                "XMLELEMENT",
                                                                "XMLFOREST",
                                                                "XMLTYPE"};
    // binary_search needs the array sorted by string_view's byte order, in which a prefix comes
    // first (REF before REFTOHEX) and an underscore sorts after capital letters (NLSSORT before
    // NLS_INITCAP). An entry added out of that order can make the search miss listed names.
    return std::binary_search(kNames.begin(), kNames.end(), upperName);
}

} // namespace bm::db
