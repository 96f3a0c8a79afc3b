// Text compared with a DATE: Oracle converts the text to a date, so hiredate = '1981-02-20'
// finds the row stored as 1981-02-20 00:00:00 and hiredate > '01-JAN-1982' compares dates, not
// letters. A literal that reads as a date, compared with a column, goes through
// BM_DATE_TEXT(column, literal), which gives the literal in the engine's date form when the
// column's value is a date (and ORA-01861 when the text is no date), and the literal itself
// otherwise.

#include "db/embedded/ColumnFit.h"
#include "db/embedded/DialectLevels.h"

namespace bm::db::dialect {

using namespace std::literals;

namespace {

// The column reference (name, or names joined by dots) that ends at token last, as text.
std::string columnEndingAt(const std::vector<Token> &tokens, std::size_t last) {
    if (last >= tokens.size() || !isNameToken(tokens[last]))
        return {};
    std::size_t first = last;
    while (first >= 2 && tokens[first - 1].isOp(".") && isNameToken(tokens[first - 2]))
        first -= 2;
    return joinTokens(tokens, first, last + 1);
}

// The column reference that starts at token first, as text.
std::string columnStartingAt(const std::vector<Token> &tokens, std::size_t first) {
    if (first >= tokens.size() || !isNameToken(tokens[first]))
        return {};
    std::size_t last = first;
    while (last + 2 < tokens.size() && tokens[last + 1].isOp(".") && isNameToken(tokens[last + 2]))
        last += 2;
    const std::size_t after = significantFrom(tokens, last + 1);
    if (after < tokens.size() && tokens[after].isOp("("))
        return {}; // a call, not a column
    return joinTokens(tokens, first, last + 1);
}

} // namespace

void rewriteImplicitDates(std::vector<Token> &tokens, const SessionFormats *formats) {
    const std::size_t none = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::String || !implicitDate(unquote(tokens[i]), formats))
            continue;
        std::string column;
        const std::size_t before = significantBefore(tokens, i);
        if (before != none &&
            (isComparisonOperator(tokens[before]) || tokens[before].is("BETWEEN"))) {
            column = columnEndingAt(tokens, significantBefore(tokens, before));
        } else if (before != none && tokens[before].is("AND")) {
            // The upper bound of X BETWEEN 'low' AND 'high'.
            const std::size_t low = significantBefore(tokens, before);
            const std::size_t between = low == none ? none : significantBefore(tokens, low);
            if (between != none && tokens[between].is("BETWEEN"))
                column = columnEndingAt(tokens, significantBefore(tokens, between));
        }
        if (column.empty()) {
            const std::size_t after = significantFrom(tokens, i + 1);
            if (after < none && isComparisonOperator(tokens[after]))
                column = columnStartingAt(tokens, significantFrom(tokens, after + 1));
        }
        if (!column.empty())
            tokens[i].text = "BM_DATE_TEXT(" + column + ", " + tokens[i].text + ")";
    }
}

} // namespace bm::db::dialect
