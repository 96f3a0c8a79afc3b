// INTERVAL 'value' unit [(precision)] [TO unit [(precision)]] literals as the engine's
// BM_INTERVAL(value, unit, unit2, leading, fraction), which gives the interval's text.

#include "db/embedded/DialectLevels.h"

namespace bm::db::dialect {

namespace {

// Only these six words count as a unit, both after the value and after TO; any other word there
// leaves the INTERVAL literal as it stands.
bool isIntervalUnit(const Token &t) {
    return t.is("YEAR") || t.is("MONTH") || t.is("DAY") || t.is("HOUR") || t.is("MINUTE") ||
           t.is("SECOND");
}

// "(n)" or "(n, m)" at token at: the numbers' tokens, and the index past ")".
std::size_t readPrecisions(const std::vector<Token> &tokens, std::size_t at,
                           std::vector<Token> &numbers) {
    // With no "(" here, at comes back unchanged and nothing is added to numbers, so the caller's
    // end falls on the token after the unit.
    if (at >= tokens.size() || !tokens[at].isOp("("))
        return at;
    const std::size_t close = closingParenthesis(tokens, at);
    if (close >= tokens.size())
        return at;
    // Only Number tokens are kept and the commas are skipped, so "(2, 3)" yields two numbers.
    for (std::size_t k = at + 1; k < close; ++k)
        if (tokens[k].kind == TokenKind::Number)
            numbers.push_back(tokens[k]);
    return close + 1;
}

} // namespace

void rewriteIntervalLiterals(std::vector<Token> &tokens) {
    if (!mentionsWord(tokens, {"INTERVAL"}))
        return;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("INTERVAL"))
            continue;
        // The value must be a quoted literal; INTERVAL followed by anything else is not rewritten.
        const std::size_t value = significantFrom(tokens, i + 1);
        if (value >= tokens.size() || tokens[value].kind != TokenKind::String)
            continue;
        const std::size_t unit = significantFrom(tokens, value + 1);
        if (unit >= tokens.size() || !isIntervalUnit(tokens[unit]))
            continue;
        std::vector<Token> leading, fraction;
        std::size_t end = readPrecisions(tokens, significantFrom(tokens, unit + 1), leading);
        // SECOND(p, s): its leading precision and its fraction's.
        if (tokens[unit].is("SECOND") && leading.size() == 2)
            fraction.push_back(leading[1]);
        // npos means there is no TO unit, and the call then passes NULL as its third argument.
        std::size_t unit2 = std::string::npos;
        const std::size_t to = significantFrom(tokens, end);
        if (to < tokens.size() && tokens[to].is("TO")) {
            unit2 = significantFrom(tokens, to + 1);
            if (unit2 >= tokens.size() || !isIntervalUnit(tokens[unit2]))
                continue; // Oracle's own error follows from the engine
            std::vector<Token> second;
            end = readPrecisions(tokens, significantFrom(tokens, unit2 + 1), second);
            // A precision after TO SECOND replaces any fraction taken from the first unit. For
            // example, INTERVAL '1 2:3:4.5' DAY(2) TO SECOND(3) becomes BM_INTERVAL('1 2:3:4.5',
            // 'DAY', 'SECOND', 2, 3).
            if (!second.empty())
                fraction = {second[0]};
        }
        const std::size_t offset = tokens[i].offset;
        // Every new token takes the INTERVAL keyword's offset, and unit names are passed as
        // upper-cased quoted strings.
        const auto op = [&](const char *text) { return Token{TokenKind::Operator, text, offset}; };
        const auto text = [&](std::string s) {
            return Token{TokenKind::String, "'" + upperAscii(s) + "'", offset};
        };
        const Token null{TokenKind::Word, "NULL", offset};
        std::vector<Token> call{{TokenKind::Word, "BM_INTERVAL", offset},
                                op("("),
                                tokens[value],
                                op(","),
                                text(tokens[unit].text),
                                op(","),
                                unit2 == std::string::npos ? null : text(tokens[unit2].text),
                                op(","),
                                leading.empty() ? null : leading[0],
                                op(","),
                                fraction.empty() ? null : fraction[0],
                                op(")")};
        // The tokens from INTERVAL up to end are swapped for the call. The loop then continues
        // inside the call, and none of its tokens is the word INTERVAL.
        tokens.erase(tokens.begin() + std::ptrdiff_t(i), tokens.begin() + std::ptrdiff_t(end));
        tokens.insert(tokens.begin() + std::ptrdiff_t(i), call.begin(), call.end());
    }
}

} // namespace bm::db::dialect
