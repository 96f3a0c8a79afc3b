// INSERT and UPDATE of a table with identity columns (see IdentityColumns.h): a column left out
// of an INSERT gets its sequence's next value; ALWAYS refuses a value given or changed; ON NULL
// takes the next value for a null.

#include "db/embedded/DialectLevels.h"
#include "sql/AppError.h"

namespace bm::db::dialect {

namespace {

// The source named in every AppError thrown here.
constexpr const char *kSource = "Brindlemark embedded engine";

// The items of the list at open: the first token of each, and the list's ")".
std::vector<std::size_t> itemStarts(const std::vector<Token> &tokens, std::size_t open,
                                    std::size_t &close) {
    // close is set to the list's matching ")". A comma counts only at the list's own depth, so (a,
    // f(b, c), d) gives starts at a, f and d.
    std::vector<std::size_t> starts;
    close = closingParenthesis(tokens, open);
    int depth = 0;
    starts.push_back(significantFrom(tokens, open + 1));
    for (std::size_t i = open + 1; i < close; ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")"))
            --depth;
        else if (depth == 0 && tokens[i].isOp(","))
            starts.push_back(significantFrom(tokens, i + 1));
    }
    return starts;
}

// The tokens of bm_nextval('sequence'), with the sequence's name quoted as a string literal.
std::vector<Token> nextValue(const IdentityColumn &column) {
    return {{TokenKind::Word, "bm_nextval"},
            {TokenKind::Operator, "("},
            {TokenKind::String, quoteString(column.sequence)},
            {TokenKind::Operator, ")"}};
}

// Thrown for any value given to an ALWAYS column, whether the column is listed or found by
// position.
[[noreturn]] void alwaysRefused() {
    throw AppError(kErrStatementRejected, kSource,
                   "ORA-32795: cannot insert into a generated always identity column");
}

// Finds the column list, the VALUES row and each identity column's place first, then inserts from
// the back. Any form it does not recognise is left as written.
void rewriteInsert(std::vector<Token> &tokens, std::size_t insert, const DialectContext &context) {
    // Only INSERT INTO is handled.
    std::size_t into = significantFrom(tokens, insert + 1);
    if (into >= tokens.size() || !tokens[into].is("INTO"))
        return;
    const std::size_t name = significantFrom(tokens, into + 1);
    if (name >= tokens.size())
        return;
    const std::vector<IdentityColumn> identities =
        context.identityColumnsOf(storedName(tokens[name]));
    if (identities.empty())
        return;
    // A word after the table that does not start the values or a query is taken as an alias and
    // passed over.
    std::size_t at = significantFrom(tokens, name + 1);
    // An alias.
    if (at < tokens.size() && tokens[at].kind == TokenKind::Word && !tokens[at].is("VALUES") &&
        !tokens[at].is("SELECT") && !tokens[at].is("WITH"))
        at = significantFrom(tokens, at + 1);
    std::vector<std::string> listed;
    std::size_t listClose = tokens.size();
    // A "(" is a column list only when VALUES, SELECT, WITH or another "(" follows its ")"; in
    // INSERT INTO t (SELECT …) the "(" begins the query itself.
    if (at < tokens.size() && tokens[at].isOp("(")) {
        const std::size_t afterList = significantFrom(tokens, closingParenthesis(tokens, at) + 1);
        const bool isColumnList =
            afterList < tokens.size() &&
            (tokens[afterList].is("VALUES") || tokens[afterList].is("SELECT") ||
             tokens[afterList].is("WITH") || tokens[afterList].isOp("("));
        if (isColumnList) {
            for (std::size_t start : itemStarts(tokens, at, listClose))
                listed.push_back(upperAscii(storedName(tokens[start])));
            at = afterList;
        }
    }
    // Only one VALUES row is read; without a "(" after VALUES, the statement is left as it is.
    const bool values = at < tokens.size() && tokens[at].is("VALUES");
    std::vector<std::size_t> valueStarts;
    std::size_t valuesClose = tokens.size();
    if (values) {
        const std::size_t open = significantFrom(tokens, at + 1);
        if (open >= tokens.size() || !tokens[open].isOp("("))
            return;
        valueStarts = itemStarts(tokens, open, valuesClose);
    }
    // Where each identity column's value stands, if one is given.
    const std::vector<std::string> all =
        listed.empty() ? context.columnsOf(storedName(tokens[name])) : std::vector<std::string>();
    std::vector<const IdentityColumn *> missing;
    std::vector<std::pair<std::size_t, const IdentityColumn *>> wrap; // value start, column
    // For each identity column: not found, it is given the next value; found and ALWAYS, the
    // statement is refused; found with ON NULL and a VALUES row, its value is wrapped.
    for (const IdentityColumn &column : identities) {
        std::size_t position = std::string::npos;
        const auto &names = listed.empty() ? all : listed;
        // Compared in upper case; if a name occurs twice, the last occurrence wins.
        for (std::size_t p = 0; p < names.size(); ++p)
            if (upperAscii(names[p]) == upperAscii(column.column))
                position = p;
        if (position == std::string::npos) {
            missing.push_back(&column);
            continue;
        }
        if (column.always)
            alwaysRefused();
        if (column.onNull && values && position < valueStarts.size())
            wrap.emplace_back(valueStarts[position], &column);
    }
    // From the back, so that the places found stay right.
    if (!missing.empty() && !listed.empty()) {
        // The next values go before the VALUES list's ")", in the same order as the names added to
        // the column list. INSERT INTO t (name) VALUES ('x') thus gains the identity column's name
        // and, as its last value, bm_nextval(…).
        if (values) {
            std::vector<Token> added;
            for (const IdentityColumn *column : missing) {
                added.push_back({TokenKind::Operator, ","});
                for (Token &t : nextValue(*column))
                    added.push_back(std::move(t));
            }
            tokens.insert(tokens.begin() + std::ptrdiff_t(valuesClose), added.begin(), added.end());
        } else {
            // INSERT … SELECT: the query's rows, each with the next values after them.
            std::vector<Token> head{{TokenKind::Word, "SELECT"},
                                    {TokenKind::Space, " "},
                                    {TokenKind::Word, "bm_rows"},
                                    {TokenKind::Operator, "."},
                                    {TokenKind::Operator, "*"}};
            // The query becomes SELECT bm_rows.*, bm_nextval(…) FROM ( query ) bm_rows, so each
            // row it returns gets a next value of its own.
            for (const IdentityColumn *column : missing) {
                head.push_back({TokenKind::Operator, ","});
                for (Token &t : nextValue(*column))
                    head.push_back(std::move(t));
            }
            head.push_back({TokenKind::Space, " "});
            head.push_back({TokenKind::Word, "FROM"});
            head.push_back({TokenKind::Space, " "});
            head.push_back({TokenKind::Operator, "("});
            // The ")" goes before any trailing ";" and trivia. It is inserted before the head
            // because it lies after at, which must stay valid.
            std::size_t end = tokens.size();
            while (end > at && (tokens[end - 1].isTrivia() || tokens[end - 1].isOp(";")))
                --end;
            tokens.insert(tokens.begin() + std::ptrdiff_t(end), {{TokenKind::Operator, ")"},
                                                                 {TokenKind::Space, " "},
                                                                 {TokenKind::Word, "bm_rows"}});
            tokens.insert(tokens.begin() + std::ptrdiff_t(at), head.begin(), head.end());
        }
        // The names go in last, since listClose lies before both of the insertions above and so is
        // still valid.
        std::vector<Token> names;
        for (const IdentityColumn *column : missing) {
            names.push_back({TokenKind::Operator, ","});
            names.push_back({TokenKind::QuotedName, quoteName(column->column)});
        }
        tokens.insert(tokens.begin() + std::ptrdiff_t(listClose), names.begin(), names.end());
        return; // ON NULL values are in the list too: wrapped below only when none was added
    }
    // Goes from the last value to the first, so the starts not yet used stay right; each value v
    // becomes coalesce(v, bm_nextval(…)).
    for (auto it = wrap.rbegin(); it != wrap.rend(); ++it) {
        const std::size_t start = it->first;
        std::size_t end = start;
        int depth = 0;
        // The value ends at a comma of the row's own depth, or at the row's ")".
        for (; end < valuesClose; ++end) {
            if (tokens[end].isOp("("))
                ++depth;
            else if (tokens[end].isOp(")"))
                --depth;
            else if (depth == 0 && tokens[end].isOp(","))
                break;
        }
        std::vector<Token> tail{{TokenKind::Operator, ","}};
        for (Token &t : nextValue(*it->second))
            tail.push_back(std::move(t));
        tail.push_back({TokenKind::Operator, ")"});
        // The tail goes in after the value before the head goes in before it, because start < end.
        // VALUES (NULL, 'x') becomes VALUES (coalesce(NULL, bm_nextval(…)), 'x').
        tokens.insert(tokens.begin() + std::ptrdiff_t(end), tail.begin(), tail.end());
        tokens.insert(tokens.begin() + std::ptrdiff_t(start),
                      {{TokenKind::Word, "coalesce"}, {TokenKind::Operator, "("}});
    }
}

// Only checks, never rewrites: an assignment in SET to an ALWAYS identity column is refused with
// ORA-32796.
void checkUpdate(const std::vector<Token> &tokens, std::size_t update,
                 const DialectContext &context) {
    const std::size_t name = significantFrom(tokens, update + 1);
    if (name >= tokens.size())
        return;
    const std::vector<IdentityColumn> identities =
        context.identityColumnsOf(storedName(tokens[name]));
    // Only tokens at depth 0 count, so a SET or WHERE inside parentheses neither starts nor ends
    // the scan.
    int depth = 0;
    bool inSet = false;
    for (std::size_t i = name + 1; i < tokens.size(); ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")"))
            --depth;
        if (depth != 0)
            continue;
        if (tokens[i].is("SET"))
            inSet = true;
        else if (tokens[i].is("WHERE") || tokens[i].is("RETURNING"))
            break;
        // After SET, a token followed by "=" is an assignment's target. In SET a.col = …, that
        // token is col, so a qualifier does not hide the column.
        const std::size_t next = significantFrom(tokens, i + 1);
        if (!inSet || next >= tokens.size() || !tokens[next].isOp("="))
            continue;
        for (const IdentityColumn &column : identities)
            if (column.always &&
                (tokens[i].kind == TokenKind::Word || tokens[i].kind == TokenKind::QuotedName) &&
                upperAscii(storedName(tokens[i])) == upperAscii(column.column))
                throw AppError(kErrStatementRejected, kSource,
                               "ORA-32796: cannot update a generated always identity column");
    }
}

} // namespace

// Nothing is done without identityColumnsOf. The statement's first significant token chooses the
// work: INSERT is rewritten, UPDATE only checked, and any other statement is left alone.
void rewriteIdentityColumns(std::vector<Token> &tokens, const DialectContext &context) {
    if (!context.identityColumnsOf)
        return;
    const std::size_t first = significantFrom(tokens, 0);
    if (first >= tokens.size())
        return;
    if (tokens[first].is("INSERT"))
        rewriteInsert(tokens, first, context);
    else if (tokens[first].is("UPDATE"))
        checkUpdate(tokens, first, context);
}

} // namespace bm::db::dialect
