/*
 * Shared helpers for the dialect's rewrites, working on a statement's tokens and on the items of
 * one nesting level. findGroups pairs each "(" and CASE with its closer in one pass, and refuses
 * nesting deeper than kMaxNestingDepth. The item walkers skip trivia and return std::string::npos
 * for "none"; operandStart and operandEnd build on them to find how far an operand reaches.
 * fromTables reads a plain FROM list, and fromColumns looks its tables up in the DialectContext.
 * Refusals are thrown as AppError with kErrStatementRejected.
 */
#include "db/embedded/DialectLevels.h"

#include "sql/AppError.h"

namespace bm::db::dialect {

namespace {
// Deeper nesting of parentheses and CASE than any real statement needs is refused before the
// engine's own parser would run out of stack on it.
constexpr std::size_t kMaxNestingDepth = 255;

} // namespace

// Splits at commas outside parentheses, and drops those commas. For example, "a , f ( b , c )"
// gives two items: "a " and " f ( b , c )".
std::vector<std::vector<Token>> topLevelItems(const std::vector<Token> &tokens, std::size_t from,
                                              std::size_t to) {
    std::vector<std::vector<Token>> items(1);
    int depth = 0;
    for (std::size_t i = from; i < to && i < tokens.size(); ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")"))
            --depth;
        if (depth == 0 && tokens[i].isOp(","))
            items.emplace_back();
        else
            items.back().push_back(tokens[i]);
    }
    // An empty range gives no items at all rather than one empty item; a trailing comma still
    // leaves an empty last item.
    if (items.size() == 1 && items.front().empty())
        items.clear();
    return items;
}

// Each token becomes a single blank that keeps its offset, so indexes held by other code still
// point at the same places.
void blankTokens(std::vector<Token> &tokens, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < tokens.size(); ++k)
        tokens[k] = {TokenKind::Space, " ", tokens[k].offset};
}

bool callParentheses(const std::vector<Token> &tokens, std::size_t name, std::size_t &open,
                     std::size_t &close) {
    open = significantFrom(tokens, name + 1);
    if (open >= tokens.size() || !tokens[open].isOp("("))
        return false;
    // Returns false when closingParenthesis finds no match inside the token list.
    close = closingParenthesis(tokens, open);
    return close < tokens.size();
}

bool windowAfter(const std::vector<Token> &tokens, std::size_t close, std::size_t &windowOpen,
                 std::size_t &windowClose) {
    // Only a window right after the call counts: OVER must be the next significant token after
    // ")".
    const std::size_t over = significantFrom(tokens, close + 1);
    return over < tokens.size() && tokens[over].is("OVER") &&
           callParentheses(tokens, over, windowOpen, windowClose);
}

// Only ASCII letters are upper-cased. The view points into buffer, so it is valid only while
// buffer lives and until it is filled again.
std::string_view upperWord(const Token &t, std::array<char, 32> &buffer) {
    if (t.kind != TokenKind::Word || t.text.size() > buffer.size())
        return {};
    for (std::size_t k = 0; k < t.text.size(); ++k) {
        const char c = t.text[k];
        buffer[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return {buffer.data(), t.text.size()};
}

bool isAnyWord(const Token &t, std::initializer_list<std::string_view> words) {
    for (const std::string_view word : words)
        if (t.is(word))
            return true;
    return false;
}

// Only Word tokens are compared, so a word inside a string literal or a quoted name never matches.
bool mentionsWord(const std::vector<Token> &tokens, std::initializer_list<std::string_view> words) {
    for (const Token &t : tokens)
        if (t.kind == TokenKind::Word)
            for (const std::string_view word : words)
                if (t.is(word))
                    return true;
    return false;
}

Groups findGroups(const std::vector<Token> &t) {
    Groups g{std::vector<std::size_t>(t.size(), 0), std::vector<bool>(t.size(), false)};
    std::vector<std::size_t> open;
    // end holds the index just past the closer; closed tells whether the closer was really found.
    auto finish = [&](std::size_t at, std::size_t past, bool closed) {
        g.end[at] = past;
        g.closed[at] = closed;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].isOp("(") || t[i].is("CASE")) {
            // Checked before the push, so the stack never holds more than kMaxNestingDepth
            // openers.
            if (open.size() >= kMaxNestingDepth)
                throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                               "The statement is nested too deeply: more than " +
                                   std::to_string(kMaxNestingDepth) +
                                   " levels of parentheses and CASE expressions.");
            open.push_back(i);
        } else if (t[i].isOp(")")) {
            // A CASE left open inside the parentheses ends with them.
            while (!open.empty() && !t[open.back()].isOp("(")) {
                // An unclosed CASE ends at the ")" itself, not past it. For "( CASE x )" at
                // indexes 0 to 3, CASE gets end 3 with closed false, and "(" gets end 4 with
                // closed true.
                finish(open.back(), i, false);
                open.pop_back();
            }
            // A ")" with nothing open is ignored.
            if (!open.empty()) {
                finish(open.back(), i + 1, true);
                open.pop_back();
            }
        } else if (t[i].is("END") && !open.empty() && t[open.back()].is("CASE")) {
            finish(open.back(), i + 1, true);
            open.pop_back();
        }
    }
    // Groups still open at the end run to the end of the statement and are marked unclosed.
    for (std::size_t at : open)
        finish(at, t.size(), false);
    return g;
}

std::size_t prevSignificant(const std::vector<Item> &items, std::size_t i) {
    // A group's token is null, so a group is never trivia and always counts as significant.
    while (i > 0 && items[i - 1].trivia())
        --i;
    return i == 0 ? std::string::npos : i - 1;
}

std::size_t nextSignificant(const std::vector<Item> &items, std::size_t i) {
    ++i;
    while (i < items.size() && items[i].trivia())
        ++i;
    return i < items.size() ? i : std::string::npos;
}

std::size_t operandStart(const std::vector<Item> &items, std::size_t last) {
    std::size_t start = last;
    if (!items[last].token) {
        std::size_t before = prevSignificant(items, last);
        // An analytic call, name(…) OVER (…): the operand starts at its name.
        if (before != std::string::npos && isWord(items[before], "OVER")) {
            const std::size_t call = prevSignificant(items, before);
            // When the item before OVER is not a group, no call precedes it, and the operand is
            // the window group alone.
            if (call == std::string::npos || items[call].token)
                return start;
            start = call;
            before = prevSignificant(items, call);
        }
        // A call: name(…)
        if (before != std::string::npos && items[before].isName())
            start = before;
    }
    // Dotted names: a.b, s.t.c
    while (true) {
        const std::size_t dot = prevSignificant(items, start);
        // The dot must sit right against the name, with no blanks between. For items [a][.][b]
        // with last 2, the dot is item 1 and the name is item 0, so the result is 0.
        if (dot == std::string::npos || dot + 1 != start || !items[dot].isOp("."))
            break;
        const std::size_t name = prevSignificant(items, dot);
        if (name == std::string::npos || name + 1 != dot || !items[name].isName())
            break;
        start = name;
    }
    return start;
}

std::size_t operandEnd(const std::vector<Item> &items, std::size_t first) {
    std::size_t end = first;
    // Signs in front of the operand belong to it.
    while ((items[end].isOp("-") || items[end].isOp("+")) && end + 1 < items.size())
        ++end;
    if (items[end].isName()) {
        const std::size_t next = nextSignificant(items, end);
        if (next != std::string::npos && !items[next].token) {
            end = next; // a call, maybe with blanks before its parenthesis
            // An analytic call goes on to its window: name(…) OVER (…).
            const std::size_t over = nextSignificant(items, end);
            const std::size_t window =
                over == std::string::npos ? over : nextSignificant(items, over);
            // over is read only after window has been found to be no npos, and that implies over
            // is no npos either.
            if (window != std::string::npos && isWord(items[over], "OVER") && !items[window].token)
                end = window;
        }
    }
    // Unlike operandStart, only adjacent items are checked here, so a blank before the dot ends
    // the operand.
    while (end + 2 < items.size() && items[end + 1].isOp(".") && items[end + 2].isName())
        end += 2;
    return end;
}

std::vector<FromTable> fromTables(const std::vector<Item> &items, std::size_t from) {
    std::vector<FromTable> tables;
    // The walk starts at the first significant item after FROM and stops at WHERE, GROUP, ORDER,
    // HAVING, ";" or the end of the items.
    for (std::size_t i = nextSignificant(items, from); i != std::string::npos;) {
        if (isWord(items[i], "WHERE") || isWord(items[i], "GROUP") || isWord(items[i], "ORDER") ||
            isWord(items[i], "HAVING") || items[i].isOp(";"))
            break;
        // A group such as an inline view, or a JOIN, means the FROM clause is not a plain list, so
        // nothing is returned.
        if (!items[i].isName() || isWord(items[i], "JOIN"))
            return {};
        FromTable table{items[i].token->text, items[i].token->text};
        std::size_t next = nextSignificant(items, i);
        if (next != std::string::npos && items[next].isOp(".")) {
            const std::size_t name = nextSignificant(items, next);
            if (name == std::string::npos || !items[name].isName())
                return {};
            table.name += "." + items[name].token->text;
            // After schema.table, the alias defaults to the bare table name. For example,
            // "scott.emp e, dept" gives scott.emp with alias E, and dept with alias DEPT.
            table.alias = items[name].token->text;
            next = nextSignificant(items, name);
        }
        if (next != std::string::npos && items[next].isName() && !isWord(items[next], "JOIN")) {
            table.alias = items[next].token->text;
            next = nextSignificant(items, next);
        }
        table.alias = upperAscii(table.alias);
        tables.push_back(std::move(table));
        // Anything other than a comma after a table, such as a reserved word, ends the list with
        // the tables read so far.
        if (next == std::string::npos || !items[next].isOp(","))
            break;
        i = nextSignificant(items, next);
    }
    return tables;
}

std::vector<std::string> fromColumns(const std::vector<Item> &items, std::size_t from,
                                     const DialectContext &context) {
    std::vector<std::string> columns;
    for (const FromTable &table : fromTables(items, from)) {
        const std::vector<std::string> known = context.columnsOf(table.name);
        // A single unknown table empties the whole result. Columns of several tables are appended
        // in FROM order, and duplicates are kept.
        if (known.empty())
            return {}; // a table the schema does not know: nothing can be said
        for (const std::string &column : known)
            columns.push_back(upperAscii(column));
    }
    return columns;
}

[[noreturn]] void notOffered(const std::string &what) {
    throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                   what + " is not offered by the embedded engine; an Oracle database runs it.");
}

OracleNumber literalNumber(const Token &token) {
    if (const auto n = OracleNumber::parse(token.text))
        return *n;
    throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                   "ORA-01722: invalid number");
}

bool isComparisonOperator(const Token &t) {
    for (std::string_view op : {"=", "<>", "!=", "^=", "<", ">", "<=", ">="})
        if (t.isOp(op))
            return true;
    return false;
}

bool callWithKeyword(const std::vector<Token> &tokens, std::size_t name, std::string_view keyword,
                     CallParts &parts) {
    // Depth 1 means the call's own parentheses. For EXTRACT ( YEAR FROM d ) with keyword FROM,
    // open is at "(", keyword at FROM and close at ")".
    parts.open = significantFrom(tokens, name + 1);
    if (parts.open >= tokens.size() || !tokens[parts.open].isOp("("))
        return false;
    parts.keyword = std::string::npos;
    int depth = 0;
    for (parts.close = parts.open; parts.close < tokens.size(); ++parts.close) {
        if (tokens[parts.close].isOp("("))
            ++depth;
        else if (tokens[parts.close].isOp(")") && --depth == 0)
            break;
        else if (depth == 1 && tokens[parts.close].is(keyword) &&
                 parts.keyword == std::string::npos)
            parts.keyword = parts.close;
    }
    // When the call is never closed, close is left at tokens.size() and the result is false.
    return parts.close < tokens.size() && parts.keyword != std::string::npos;
}

bool isWord(const Item &item, std::string_view word) {
    return item.token && item.token->is(word);
}

std::string itemText(const std::vector<Token> &tokens, const std::vector<Item> &items,
                     std::size_t first, std::size_t last) {
    std::string text;
    // Copies every token from the first item's first token to the last item's last token, trivia
    // and the whole contents of groups included.
    for (std::size_t t = items[first].first; t <= items[last].last; ++t)
        text += tokens[t].text;
    return text;
}

} // namespace bm::db::dialect
