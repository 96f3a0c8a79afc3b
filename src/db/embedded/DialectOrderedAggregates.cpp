// Oracle's aggregates that order a group's rows, as the engine's own ordered aggregates.
//
// LISTAGG([DISTINCT | ALL] expr [, separator] [ON OVERFLOW ERROR | TRUNCATE ['indicator']
// [WITH | WITHOUT COUNT]]) [WITHIN GROUP (ORDER BY key [ASC | DESC] [NULLS FIRST | LAST], …)]
// becomes the engine's aggregate BM_LISTAGG(expr, separator, 'options', 'indicator', key, …),
// its options a letter for each choice: D or A (distinct, all), E or T (on overflow error,
// truncate), C or N (with count, without), then for each key A or D and F or L (nulls first,
// last).
//
// agg(expr) KEEP (DENSE_RANK FIRST | LAST ORDER BY key …), agg MIN, MAX, SUM, AVG, COUNT,
// VARIANCE or STDDEV, becomes BM_KEEP('AGG', 'options', expr, key, …), its options F or L and
// the keys' letters as above.
//
// The words are changed in place, so that the expressions go through the other rewrites as
// they stand.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"

namespace bm::db::dialect {

namespace {

// The keys of ORDER BY key [ASC | DESC] [NULLS FIRST | LAST], … from after BY up to the ) at
// end: their direction words taken out, and returned as letters, A or D and F or L for each.
std::string orderKeys(std::vector<Token> &tokens, std::size_t by, std::size_t end) {
    std::string keys;
    std::size_t itemStart = by + 1;
    int inner = 0;
    for (std::size_t k = by + 1; k <= end; ++k) {
        if (tokens[k].isOp("(") && k != end) {
            ++inner;
            continue;
        }
        if (tokens[k].isOp(")") && k != end) {
            --inner;
            continue;
        }
        if (!(k == end || (inner == 0 && tokens[k].isOp(","))))
            continue;
        char direction = 'A', nulls = 0;
        std::size_t last = significantBefore(tokens, k);
        while (last > itemStart && last < tokens.size()) {
            const Token &w = tokens[last];
            if ((w.is("FIRST") || w.is("LAST")) && nulls == 0) {
                const std::size_t n = significantBefore(tokens, last);
                if (n >= tokens.size() || !tokens[n].is("NULLS"))
                    break;
                nulls = w.is("FIRST") ? 'F' : 'L';
                blankTokens(tokens, n, last + 1);
                last = significantBefore(tokens, n);
            } else if (w.is("ASC") || w.is("DESC")) {
                direction = w.is("DESC") ? 'D' : 'A';
                blankTokens(tokens, last, last + 1);
                last = significantBefore(tokens, last);
            } else {
                break;
            }
        }
        // Oracle's default: nulls after every value ascending, before descending.
        keys += direction;
        keys += nulls ? nulls : (direction == 'D' ? 'F' : 'L');
        itemStart = k + 1;
    }
    return keys;
}

} // namespace

void rewriteListagg(std::vector<Token> &tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("LISTAGG"))
            continue;
        std::size_t open = 0, close = 0;
        if (!callParentheses(tokens, i, open, close))
            continue;
        std::string options;
        // DISTINCT | ALL
        std::size_t first = significantFrom(tokens, open + 1);
        options += first < close && tokens[first].is("DISTINCT") ? 'D' : 'A';
        if (first < close && (tokens[first].is("DISTINCT") || tokens[first].is("ALL")))
            blankTokens(tokens, first, first + 1);
        // The arguments at the top level: the value, the separator, and ON OVERFLOW ….
        std::size_t comma = close, overflow = close;
        int depth = 0;
        for (std::size_t k = open + 1; k < close; ++k) {
            if (tokens[k].isOp("("))
                ++depth;
            else if (tokens[k].isOp(")"))
                --depth;
            else if (depth == 0 && tokens[k].isOp(",") && comma == close)
                comma = k;
            else if (depth == 0 && tokens[k].is("ON") && overflow == close) {
                const std::size_t next = significantFrom(tokens, k + 1);
                if (next < close && tokens[next].is("OVERFLOW"))
                    overflow = k;
            }
        }
        char mode = 'E', count = 'C';
        std::string indicator = "'...'";
        if (overflow < close) {
            std::size_t k = significantFrom(tokens, significantFrom(tokens, overflow + 1) + 1);
            if (k < close && tokens[k].is("TRUNCATE")) {
                mode = 'T';
                k = significantFrom(tokens, k + 1);
                if (k < close && tokens[k].kind == TokenKind::String) {
                    indicator = tokens[k].text;
                    k = significantFrom(tokens, k + 1);
                }
                if (k < close && (tokens[k].is("WITH") || tokens[k].is("WITHOUT"))) {
                    count = tokens[k].is("WITH") ? 'C' : 'N';
                    const std::size_t word = significantFrom(tokens, k + 1);
                    if (word >= close || !tokens[word].is("COUNT"))
                        refuseStatement("ORA-00907: missing right parenthesis");
                    k = significantFrom(tokens, word + 1);
                }
            } else if (k < close && tokens[k].is("ERROR")) {
                k = significantFrom(tokens, k + 1);
            } else {
                refuseStatement("ORA-00907: missing right parenthesis");
            }
            if (k < close)
                refuseStatement("ORA-00907: missing right parenthesis");
            blankTokens(tokens, overflow, close);
        }
        options += mode;
        options += count;
        // WITHIN GROUP (ORDER BY key [ASC | DESC] [NULLS FIRST | LAST], …)
        std::size_t end = close; // the ) that ends the call in the end
        std::string keys;
        std::size_t within = significantFrom(tokens, close + 1);
        if (within < tokens.size() && tokens[within].is("WITHIN")) {
            const std::size_t group = significantFrom(tokens, within + 1);
            const std::size_t groupOpen = significantFrom(tokens, group + 1);
            const std::size_t order = significantFrom(tokens, groupOpen + 1);
            const std::size_t by = significantFrom(tokens, order + 1);
            if (by >= tokens.size() || !tokens[group].is("GROUP") || !tokens[groupOpen].isOp("(") ||
                !tokens[order].is("ORDER") || !tokens[by].is("BY"))
                refuseStatement("ORA-30491: missing ORDER BY clause");
            end = closingParenthesis(tokens, groupOpen);
            if (end >= tokens.size())
                refuseStatement("ORA-00907: missing right parenthesis");
            keys = orderKeys(tokens, by, end);
            // ") WITHIN GROUP (ORDER BY" becomes ", 'options', indicator, "; the keys follow and
            // the group's ) ends the call.
            blankTokens(tokens, close, by + 1);
            tokens[close] = {TokenKind::Operator, ",", tokens[close].offset};
        }
        // The separator: none given is none.
        const std::string options2 = quoteString(options + keys);
        std::vector<Token> added;
        if (comma == close)
            added.push_back({TokenKind::Word, ", NULL", tokens[open].offset});
        added.push_back({TokenKind::Word, ", " + options2 + ", " + indicator, tokens[open].offset});
        const std::size_t at = overflow < close ? overflow : close;
        tokens.insert(tokens.begin() + std::ptrdiff_t(at), added.begin(), added.end());
        tokens[i].text = "BM_LISTAGG";
        i = end + added.size();
    }
}

} // namespace bm::db::dialect

namespace bm::db::dialect {

void rewriteKeep(std::vector<Token> &tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &name = tokens[i];
        if (!(name.is("MIN") || name.is("MAX") || name.is("SUM") || name.is("AVG") ||
              name.is("COUNT") || name.is("VARIANCE") || name.is("STDDEV")))
            continue;
        const std::size_t open = significantFrom(tokens, i + 1);
        if (open >= tokens.size() || !tokens[open].isOp("("))
            continue;
        const std::size_t close = closingParenthesis(tokens, open);
        const std::size_t keep = significantFrom(tokens, close + 1);
        if (keep >= tokens.size() || !tokens[keep].is("KEEP"))
            continue;
        // KEEP (DENSE_RANK FIRST | LAST ORDER BY …)
        const std::size_t keepOpen = significantFrom(tokens, keep + 1);
        const std::size_t rank = significantFrom(tokens, keepOpen + 1);
        const std::size_t which = significantFrom(tokens, rank + 1);
        const std::size_t order = significantFrom(tokens, which + 1);
        const std::size_t by = significantFrom(tokens, order + 1);
        if (by >= tokens.size() || !tokens[keepOpen].isOp("(") || !tokens[rank].is("DENSE_RANK") ||
            !(tokens[which].is("FIRST") || tokens[which].is("LAST")) ||
            !tokens[order].is("ORDER") || !tokens[by].is("BY"))
            refuseStatement("ORA-02000: missing DENSE_RANK keyword");
        const std::size_t end = closingParenthesis(tokens, keepOpen);
        if (end >= tokens.size())
            refuseStatement("ORA-00907: missing right parenthesis");
        const std::size_t argument = significantFrom(tokens, open + 1);
        if (argument < close && (tokens[argument].is("DISTINCT") || tokens[argument].is("UNIQUE")))
            refuseStatement("ORA-30482: DISTINCT option not allowed for this function");
        const std::string function = upperAscii(name.text);
        const std::string options =
            std::string(1, tokens[which].is("FIRST") ? 'F' : 'L') + orderKeys(tokens, by, end);
        // COUNT(*): every kept row counts.
        if (argument < close && tokens[argument].isOp("*"))
            tokens[argument] = {TokenKind::Number, "1", tokens[argument].offset};
        // "name(" becomes "BM_KEEP('NAME', 'options', "; ") KEEP (DENSE_RANK … BY" a comma.
        blankTokens(tokens, close, by + 1);
        tokens[close] = {TokenKind::Operator, ",", tokens[close].offset};
        tokens[i].text = "BM_KEEP";
        tokens.insert(tokens.begin() + std::ptrdiff_t(open + 1),
                      Token{TokenKind::Word,
                            quoteString(function) + ", " + quoteString(options) + ", ",
                            tokens[open].offset});
        i = end + 1;
    }
}

} // namespace bm::db::dialect
