// Oracle's arithmetic on one level of a statement: every operator becomes a function of the
// engine's, which computes in exact decimals, divides exactly (ORA-01476 on zero) and lets + and
// - work on dates.

#include "db/embedded/DialectLevels.h"

#include <set>

namespace bm::db::dialect {

using namespace std::literals;

namespace {

bool isArithmetic(const Item &item) {
    return item.isOp("+") || item.isOp("-") || item.isOp("*") || item.isOp("/") || item.isOp("%");
}

// One operand of an arithmetic expression: signs, then a name (maybe dotted, maybe a call),
// NULL, a number, a text or a group. Returns the item past it, or npos when none starts at i.
std::size_t parseOperand(const std::vector<Item> &items, std::size_t i) {
    while (i < items.size() && (items[i].trivia() || items[i].isOp("-") || items[i].isOp("+")))
        ++i;
    if (i >= items.size())
        return std::string::npos;
    const Item &item = items[i];
    if (!item.token)
        return i + 1; // a group: (…) or CASE … END
    const Token &t = *item.token;
    if (t.kind == TokenKind::Number || t.kind == TokenKind::String || t.is("NULL"))
        return i + 1;
    if (!item.isName())
        return std::string::npos;
    std::size_t end = i + 1;
    while (end + 1 < items.size() && items[end].isOp(".") && items[end + 1].isName())
        end += 2;
    const std::size_t next = nextSignificant(items, end - 1);
    if (next != std::string::npos && !items[next].token) {
        end = next + 1; // a call
        // An analytic call goes on to its window: SUM(sal) OVER (…).
        const std::size_t over = nextSignificant(items, next);
        const std::size_t window = over == std::string::npos ? over : nextSignificant(items, over);
        if (window != std::string::npos && isWord(items[over], "OVER") && !items[window].token)
            end = window + 1;
    }
    return end;
}

// Writes a chain of operands joined by operators as nested calls, left to right: the functions
// open before the chain's first token, each operator becomes a comma, and each call closes after
// its right operand (ends[k]: the item past the operand after operators[k]).
void writeChain(const std::vector<Item> &items, std::size_t start,
                const std::vector<std::size_t> &operators, const std::vector<std::size_t> &ends,
                std::string_view (*function)(const Item &op), Insertions &edits) {
    while (items[start].trivia())
        ++start;
    std::string &prefix = edits.before[items[start].first];
    for (auto op = operators.rbegin(); op != operators.rend(); ++op)
        prefix.append(function(items[*op]));
    for (std::size_t k = 0; k < operators.size(); ++k) {
        edits.replace[items[operators[k]].first].assign(1, ',');
        std::size_t last = ends[k] - 1;
        while (items[last].trivia())
            --last;
        edits.after[items[last].last] += ")";
    }
}

} // namespace

// Oracle reads + , - and || at one precedence, left to right (2 + 3 || 4 is '54'); SQLite binds
// || tighter. Each chain a + b || c at this level becomes bm_concat(bm_plus(a, b), c), whose
// functions look at the values: + and - also work on dates, || treats null as empty text and
// gives null only when both sides are. Terms keep their * and /. The || operators of the chains
// taken are added to concatenations, for rewriteConcatenations to leave alone.
void rewriteAddition(const std::vector<Item> &items, Insertions &edits,
                     std::set<std::size_t> &concatenations) {
    for (std::size_t i = 0; i < items.size();) {
        const std::size_t start = i;
        std::size_t end = parseOperand(items, i);
        if (end == std::string::npos) {
            ++i;
            continue;
        }
        // The terms, split at the binary +, - and || of the chain.
        std::vector<std::pair<std::size_t, std::size_t>> terms{{start, end}};
        std::vector<std::size_t> operators;
        bool ok = true;
        for (;;) {
            const std::size_t op = nextSignificant(items, end - 1);
            if (op == std::string::npos || !(isArithmetic(items[op]) || items[op].isOp("||")))
                break;
            const std::size_t after = parseOperand(items, op + 1);
            if (after == std::string::npos) {
                ok = false;
                break;
            }
            if (items[op].isOp("+") || items[op].isOp("-") || items[op].isOp("||")) {
                operators.push_back(op);
                terms.emplace_back(op + 1, after);
            } else {
                terms.back().second = after;
            }
            end = after;
        }
        i = end;
        if (!ok || operators.empty())
            continue;
        // Left alone where something the chain cannot read stands next to it.
        const std::size_t before = prevSignificant(items, start);
        const std::size_t following = nextSignificant(items, end - 1);
        if ((before != std::string::npos &&
             (items[before].isOp("||") || isArithmetic(items[before]))) ||
            (following != std::string::npos &&
             (items[following].isOp("||") || !items[following].token ||
              items[following].token->kind == TokenKind::String ||
              items[following].token->kind == TokenKind::Number)))
            continue;
        std::vector<std::size_t> ends;
        for (std::size_t k = 0; k < operators.size(); ++k) {
            if (items[operators[k]].isOp("||"))
                concatenations.insert(operators[k]);
            ends.push_back(terms[k + 1].second);
        }
        writeChain(
            items, start, operators, ends,
            [](const Item &op) {
                return op.isOp("+")   ? std::string_view("bm_plus(")
                       : op.isOp("-") ? std::string_view("bm_minus(")
                                      : std::string_view("bm_concat(");
            },
            edits);
    }
}

// A sign that stands where an operand may start (after an operator, a comma, an opening word)
// belongs to that operand; after an operand it is the binary operator.
bool isUnarySign(const std::vector<Item> &items, std::size_t i) {
    if (!items[i].isOp("-") && !items[i].isOp("+"))
        return true;
    const std::size_t before = prevSignificant(items, i);
    if (before == std::string::npos)
        return true;
    const Item &b = items[before];
    if (!b.token)
        return false; // a group: (…) or CASE … END
    const Token &t = *b.token;
    if (t.kind == TokenKind::Number || t.kind == TokenKind::String || b.isName() || t.is("NULL"))
        return false;
    return !t.isOp(")");
}

// a * b / c becomes bm_divide(bm_times(a, b), c), left to right as Oracle reads it. Runs after
// rewriteAddition, so that a term's functions go inside the sum's.
void rewriteMultiplication(const std::vector<Item> &items, Insertions &edits) {
    for (std::size_t i = 0; i < items.size();) {
        const std::size_t start = i;
        if (items[i].trivia() || !isUnarySign(items, i)) {
            ++i;
            continue;
        }
        std::size_t end = parseOperand(items, i);
        if (end == std::string::npos) {
            ++i;
            continue;
        }
        std::vector<std::size_t> operators, ends;
        for (;;) {
            const std::size_t op = nextSignificant(items, end - 1);
            if (op == std::string::npos || !(items[op].isOp("*") || items[op].isOp("/")))
                break;
            const std::size_t after = parseOperand(items, op + 1);
            if (after == std::string::npos)
                break;
            operators.push_back(op);
            ends.push_back(after);
            end = after;
        }
        i = end;
        if (operators.empty())
            continue;
        writeChain(
            items, start, operators, ends,
            [](const Item &op) {
                return op.isOp("*") ? std::string_view("bm_times(")
                                    : std::string_view("bm_divide(");
            },
            edits);
    }
}

// CAST(x AS NUMBER(p, s)), INTEGER and the like round as Oracle's NUMBER does (SQLite's cast
// truncates, or keeps the fraction), and CAST(x AS CHAR(n)) pads: the cast becomes
// BM_FIT(x, 'type', ''), the rule a column of that type applies to what is written to it.
// CAST to DATE or TIMESTAMP becomes TO_DATE or TO_TIMESTAMP of the value.
void rewriteNumberCasts(std::vector<Token> &tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        CallParts cast;
        if (!tokens[i].is("CAST") || !callWithKeyword(tokens, i, "AS", cast))
            continue;
        const std::size_t as = cast.keyword, close = cast.close;
        const std::size_t typeWord = significantFrom(tokens, as + 1);
        // To a date or timestamp: read as TO_DATE and TO_TIMESTAMP read a value (text by the
        // session's format), not as SQLite's numeric cast, which keeps the year alone.
        if (typeWord < close && (tokens[typeWord].is("DATE") || tokens[typeWord].is("TIMESTAMP"))) {
            if (mentionsWord(std::vector<Token>(tokens.begin() + std::ptrdiff_t(typeWord),
                                                tokens.begin() + std::ptrdiff_t(close)),
                             {"ZONE"}))
                notOffered("CAST to a TIMESTAMP WITH TIME ZONE");
            tokens[i].text = tokens[typeWord].is("DATE") ? "TO_DATE" : "TO_TIMESTAMP";
            blankTokens(tokens, as, close);
            continue;
        }
        if (typeWord < close && tokens[typeWord].is("INTERVAL"))
            notOffered("CAST to an INTERVAL type (TO_DSINTERVAL, TO_YMINTERVAL, NUMTODSINTERVAL "
                       "and NUMTOYMINTERVAL are)");
        bool fitted = false;
        for (std::string_view word : {"NUMBER"sv, "NUMERIC"sv, "DECIMAL"sv, "DEC"sv, "INTEGER"sv,
                                      "INT"sv, "SMALLINT"sv, "CHAR"sv, "NCHAR"sv, "CHARACTER"sv})
            fitted = fitted || (typeWord < close && tokens[typeWord].is(word));
        if (!fitted)
            continue;
        const std::string type = upperAscii(joinTokens(tokens, typeWord, close));
        tokens[i].text = "BM_FIT";
        tokens[as].text = ", " + quoteString(type) + ", ''";
        for (std::size_t k = as + 1; k < close; ++k)
            tokens[k] = Token{TokenKind::Space, ""};
    }
}

} // namespace bm::db::dialect
