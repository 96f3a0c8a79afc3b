// Oracle's analytic functions that SQLite has no name or form for, written with those it has:
// RATIO_TO_REPORT(expr) OVER (…) is expr divided by SUM(expr) OVER (…), in exact decimals;
// IGNORE NULLS and NTH_VALUE's FROM LAST go to the engine's own window functions.

#include "db/embedded/DialectLevels.h"

#include <algorithm>

namespace bm::db::dialect {

void rewriteRatioToReport(std::vector<Token> &tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("RATIO_TO_REPORT"))
            continue;
        std::size_t open = 0, close = 0, windowOpen = 0, windowClose = 0;
        if (!callParentheses(tokens, i, open, close) ||
            !windowAfter(tokens, close, windowOpen, windowClose))
            continue; // Oracle's own error follows from the engine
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

namespace {

// RESPECT NULLS or IGNORE NULLS at token at, blanked out; true for IGNORE.
bool takeNullsTreatment(std::vector<Token> &tokens, std::size_t at, bool &found) {
    found = false;
    if (at >= tokens.size() || !(tokens[at].is("IGNORE") || tokens[at].is("RESPECT")))
        return false;
    const std::size_t nulls = significantFrom(tokens, at + 1);
    if (nulls >= tokens.size() || !tokens[nulls].is("NULLS"))
        return false;
    found = true;
    const bool ignore = tokens[at].is("IGNORE");
    blankTokens(tokens, at, nulls + 1);
    return ignore;
}

} // namespace

void rewriteNullsTreatment(std::vector<Token> &tokens) {
    if (!mentionsWord(tokens, {"NULLS", "FIRST", "LAST"}))
        return;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &name = tokens[i];
        const bool lag = name.is("LAG"), lead = name.is("LEAD"), nth = name.is("NTH_VALUE");
        const bool firstValue = name.is("FIRST_VALUE"), lastValue = name.is("LAST_VALUE");
        if (!(lag || lead || nth || firstValue || lastValue))
            continue;
        std::size_t open = 0, close = 0;
        if (!callParentheses(tokens, i, open, close))
            continue;
        bool ignore = false, found = false;
        // Oracle takes the words inside the call too: LAG(x IGNORE NULLS, 1).
        int depth = 0;
        for (std::size_t k = open + 1; k < close; ++k) {
            depth += tokens[k].isOp("(") ? 1 : tokens[k].isOp(")") ? -1 : 0;
            if (depth == 0 && !nth)
                ignore = takeNullsTreatment(tokens, k, found) || ignore;
        }
        std::size_t after = significantFrom(tokens, close + 1);
        bool fromLast = false;
        if (nth && after < tokens.size() && tokens[after].is("FROM")) {
            const std::size_t which = significantFrom(tokens, after + 1);
            if (which < tokens.size() && (tokens[which].is("FIRST") || tokens[which].is("LAST"))) {
                fromLast = tokens[which].is("LAST");
                blankTokens(tokens, after, which + 1);
                after = significantFrom(tokens, which + 1);
            }
        }
        if (after < tokens.size()) {
            const bool ignoreAfter = takeNullsTreatment(tokens, after, found);
            ignore = ignore || ignoreAfter;
            if (found)
                after = significantFrom(tokens, after + 1);
        }
        if (!ignore && !fromLast)
            continue; // RESPECT NULLS and FROM FIRST are SQLite's own answers
        std::size_t windowOpen = 0, windowClose = 0;
        if (!windowAfter(tokens, close, windowOpen, windowClose))
            continue; // Oracle's own error follows from the engine
        const auto arguments = topLevelItems(tokens, open + 1, close);
        if (arguments.empty())
            continue;
        const std::size_t offset = tokens[i].offset;
        const auto word = [&](std::string text) { return Token{TokenKind::Word, text, offset}; };
        const auto op = [&](std::string text) { return Token{TokenKind::Operator, text, offset}; };
        std::vector<Token> call;
        const auto argument = [&](std::size_t k, const char *otherwise) {
            call.push_back(op(k == 0 ? "(" : ","));
            if (k < arguments.size())
                call.insert(call.end(), arguments[k].begin(), arguments[k].end());
            else
                call.push_back(word(otherwise));
        };
        std::string frame;
        if (lag || lead) {
            call.push_back(word(lag ? "BM_LAG_IGNORE_NULLS" : "BM_LEAD_IGNORE_NULLS"));
            argument(0, "NULL");
            argument(1, "1");
            argument(2, "NULL");
            call.push_back(op(")"));
            // LAG and LEAD take no frame in Oracle: theirs is every row before, or after.
            frame = lag ? " ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW"
                        : " ROWS BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING";
        } else {
            call.push_back(word("BM_FRAME_VALUE"));
            argument(0, "NULL");
            if (nth)
                argument(1, "1");
            else
                call.insert(call.end(), {op(","), word("1")});
            call.insert(call.end(), {op(","), word(fromLast || lastValue ? "1" : "0"), op(","),
                                     word(ignore ? "1" : "0"), op(")")});
        }
        if (!frame.empty()) {
            // Word by word, so that the window's ORDER BY is seen to end before it.
            std::vector<Token> frameTokens;
            for (std::size_t from = 0; from < frame.size();) {
                const std::size_t end = std::min(frame.find(' ', from + 1), frame.size());
                frameTokens.push_back({TokenKind::Space, " ", offset});
                frameTokens.push_back(word(frame.substr(from + 1, end - from - 1)));
                from = end;
            }
            tokens.insert(tokens.begin() + std::ptrdiff_t(windowClose), frameTokens.begin(),
                          frameTokens.end());
        }
        tokens.erase(tokens.begin() + std::ptrdiff_t(i),
                     tokens.begin() + std::ptrdiff_t(close + 1));
        tokens.insert(tokens.begin() + std::ptrdiff_t(i), call.begin(), call.end());
    }
}

} // namespace bm::db::dialect
