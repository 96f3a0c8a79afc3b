// Oracle's analytic functions that SQLite has no name for, written with those it has:
// RATIO_TO_REPORT(expr) OVER (…) is expr divided by SUM(expr) OVER (…), in exact decimals.

#include "db/embedded/DialectLevels.h"

namespace bm::db::dialect {

void rewriteRatioToReport(std::vector<Token> &tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("RATIO_TO_REPORT"))
            continue;
        const std::size_t open = significantFrom(tokens, i + 1);
        if (open >= tokens.size() || !tokens[open].isOp("("))
            continue;
        const std::size_t close = closingParenthesis(tokens, open);
        const std::size_t over = significantFrom(tokens, close + 1);
        if (over >= tokens.size() || !tokens[over].is("OVER"))
            continue; // Oracle's own error follows from the engine
        const std::size_t windowOpen = significantFrom(tokens, over + 1);
        if (windowOpen >= tokens.size() || !tokens[windowOpen].isOp("("))
            continue;
        const std::size_t windowClose = closingParenthesis(tokens, windowOpen);
        if (windowClose >= tokens.size())
            continue;
        // BM_DIVIDE(expr, SUM(expr) OVER (…)): the argument's tokens are copied, so that the
        // later rewrites see both.
        const std::vector<Token> argument(tokens.begin() + std::ptrdiff_t(open + 1),
                                          tokens.begin() + std::ptrdiff_t(close));
        tokens.insert(tokens.begin() + std::ptrdiff_t(windowClose + 1),
                      Token{TokenKind::Operator, ")", tokens[windowClose].offset});
        std::vector<Token> sum{{TokenKind::Operator, ",", tokens[close].offset},
                               {TokenKind::Word, " SUM", tokens[close].offset},
                               {TokenKind::Operator, "(", tokens[close].offset}};
        sum.insert(sum.end(), argument.begin(), argument.end());
        sum.push_back({TokenKind::Operator, ")", tokens[close].offset});
        tokens.erase(tokens.begin() + std::ptrdiff_t(close));
        tokens.insert(tokens.begin() + std::ptrdiff_t(close), sum.begin(), sum.end());
        tokens[i].text = "BM_DIVIDE";
    }
}

} // namespace bm::db::dialect
