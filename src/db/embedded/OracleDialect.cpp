/*
 * Translates one Oracle statement, as a token vector, into SQL text for the embedded SQLite
 * engine. translateStatement first refuses what the engine cannot run, then normalises tokens:
 * placeholders, hexadecimal look-alikes and number literals. It then runs a fixed chain of
 * in-place token rewrites and a per-token pass for literals, pseudo-columns and names. Finally it
 * hands the tokens to rewriteLevels. rewriteLevels walks each nesting level once and records text
 * to put before, after or in place of token indices in one Insertions map, so no token may move
 * once it starts. selectListHeadings separately works out the headings a SELECT's columns get.
 */
#include "db/embedded/OracleDialect.h"

#include "db/embedded/ConnectBy.h"
#include "db/embedded/DialectLevels.h"
#include "db/embedded/Sequences.h"
#include "db/embedded/UserEnvironment.h"
#include "sql/AppError.h"

#include <algorithm>
#include <map>

namespace bm::db {

using namespace dialect;

namespace {

// Wraps each || chain of one nesting level: nullif(coalesce(a,'')||coalesce(b,''),'').
void rewriteConcatenations(const std::vector<Item> &items, Insertions &edits,
                           const std::set<std::size_t> &taken) {
    std::size_t emitted = 0; // items before this belong to a chain already wrapped
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An operator listed in taken was already claimed by rewriteAddition at this level, so it
        // is left to that rewrite.
        if (!items[i].isOp("||") || taken.count(i))
            continue;
        const std::size_t leftLast = prevSignificant(items, i);
        // No left operand, or a left operand that lies inside a chain already wrapped, gives
        // nothing to wrap.
        if (leftLast == std::string::npos || leftLast < emitted)
            continue;
        // Each operand is a range of item indices, from its first to its last item; a
        // parenthesised group counts as one item, so an operand like f(x) is a single span.
        std::vector<std::pair<std::size_t, std::size_t>> operands{
            {operandStart(items, leftLast), leftLast}};
        std::size_t bar = i;
        // The chain goes on while the item after each operand is another ||, so a||b||c yields
        // three operands and one nullif around them all.
        while (bar < items.size() && items[bar].isOp("||")) {
            const std::size_t first = nextSignificant(items, bar);
            if (first == std::string::npos)
                break;
            const std::size_t last = operandEnd(items, first);
            operands.emplace_back(first, last);
            bar = nextSignificant(items, last);
            if (bar == std::string::npos)
                break;
        }
        // A trailing || with no right operand leaves a single operand, and nothing is wrapped.
        if (operands.size() < 2)
            continue;
        // Oracle treats a null operand as empty text and empty text as null. For a||b, before[a]
        // gets "nullif(coalesce(", after[a] gets ",'')" and after[b] gets ",'')" then ",'')",
        // giving nullif(coalesce(a,'')||coalesce(b,''),''). The order of the += calls decides that
        // nesting.
        edits.before[items[operands.front().first].first] += "nullif(";
        for (const auto &[first, last] : operands) {
            edits.before[items[first].first] += "coalesce(";
            edits.after[items[last].last] += ",'')";
        }
        edits.after[items[operands.back().second].last] += ",'')";
        // Moving i and emitted past the chain's last operand keeps its inner || from starting a
        // second wrap.
        emitted = operands.back().second + 1;
        i = operands.back().second;
    }
}

// The tokens that end an ORDER BY list at its level: a statement's ";" or the row-limiting and
// locking clauses that may follow it.
bool isOrderTerminator(const Item &item) {
    return item.isOp(";") || (item.token && (item.token->is("LIMIT") || item.token->is("OFFSET") ||
                                             item.token->is("FETCH") || item.token->is("FOR")));
}

// ROWS, RANGE or GROUPS that begins the frame of an analytic function's window, after its
// ORDER BY (and not a column of that name).
bool startsWindowFrame(const std::vector<Item> &items, std::size_t i) {
    // Group items carry no token, so they never start a frame.
    if (!items[i].token || !(items[i].token->is("ROWS") || items[i].token->is("RANGE") ||
                             items[i].token->is("GROUPS")))
        return false;
    const std::size_t next = nextSignificant(items, i);
    if (next == std::string::npos || !items[next].token)
        return false;
    const Token &t = *items[next].token;
    // A number covers frames such as ROWS 3 PRECEDING. A column named rows followed by "," or DESC
    // fails every test here and stays a sort key.
    return t.is("BETWEEN") || t.is("UNBOUNDED") || t.is("CURRENT") || t.kind == TokenKind::Number;
}

// Oracle sorts nulls after every value in ascending order and before them in descending order;
// each ORDER BY item without its own NULLS FIRST or LAST gets Oracle's.
void rewriteNullOrdering(const std::vector<Item> &items, Insertions &edits) {
    // Only the items of one level are seen here. An ORDER BY inside OVER(…) or a subquery is
    // handled when that group's own level is read.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].token || !items[i].token->is("ORDER"))
            continue;
        std::size_t by = nextSignificant(items, i);
        if (by == std::string::npos || !items[by].token || !items[by].token->is("BY"))
            continue;
        std::size_t k = by;
        // Each pass handles one comma-separated sort key. It walks j to the key's end and
        // remembers the key's last two significant items.
        for (;;) {
            std::size_t last = std::string::npos, beforeLast = std::string::npos;
            std::size_t j = nextSignificant(items, k);
            while (j != std::string::npos && !items[j].isOp(",") && !isOrderTerminator(items[j]) &&
                   !startsWindowFrame(items, j)) {
                beforeLast = last;
                last = j;
                j = nextSignificant(items, j);
            }
            // An empty key, as when ORDER BY is followed straight by a terminator, gets nothing.
            if (last != std::string::npos) {
                const Token *end = items[last].token;
                // "x DESC" ends in DESC, so " NULLS FIRST" follows it; a plain "x" gets " NULLS
                // LAST". "x ASC NULLS FIRST" already ends in NULLS FIRST and is left as written.
                const bool hasNulls = end && (end->is("FIRST") || end->is("LAST")) &&
                                      beforeLast != std::string::npos && items[beforeLast].token &&
                                      items[beforeLast].token->is("NULLS");
                if (!hasNulls)
                    edits.after[items[last].last] +=
                        end && end->is("DESC") ? " NULLS FIRST" : " NULLS LAST";
            }
            // A terminator, a window frame or the level's end stops the list; a comma starts the
            // next key.
            if (j == std::string::npos || !items[j].isOp(","))
                break;
            k = j;
        }
    }
}

// VARCHAR2(n BYTE) is VARCHAR2(n), the file's own meaning of a length; VARCHAR2(n CHAR), a
// length in characters, is kept whole as the column's declared type (a quoted type name, which
// SQLite takes as it stands), so that the dictionary and the length checks read it.
void rewriteLengthSemantics(std::vector<Token> &tokens) {
    // The shape matched is "( number BYTE|CHAR )". An index at or past the end, from
    // significantBefore or significantFrom, means no such token.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("BYTE") && !tokens[i].is("CHAR"))
            continue;
        const std::size_t number = significantBefore(tokens, i),
                          open = significantBefore(tokens, number),
                          close = significantFrom(tokens, i + 1);
        if (number >= tokens.size() || open >= tokens.size() || close >= tokens.size() ||
            tokens[number].kind != TokenKind::Number || !tokens[open].isOp("(") ||
            !tokens[close].isOp(")"))
            continue;
        // Blanking BYTE, rather than erasing it, keeps every other token's index.
        if (tokens[i].is("BYTE")) {
            tokens[i] = {TokenKind::Space, ""};
            continue;
        }
        const std::size_t type = significantBefore(tokens, open);
        if (type >= tokens.size() || tokens[type].kind != TokenKind::Word)
            continue;
        // VARCHAR2(10 CHAR) becomes one quoted name for "VARCHAR2(10 CHAR)" that keeps the type
        // word's offset. The "(", number, CHAR and ")" become empty space tokens.
        const std::string declared =
            upperAscii(tokens[type].text) + "(" + tokens[number].text + " CHAR)";
        tokens[type] = {TokenKind::QuotedName, quoteName(declared), tokens[type].offset};
        for (std::size_t k = type + 1; k <= close; ++k)
            tokens[k] = {TokenKind::Space, ""};
        // Scanning resumes after the ")" already blanked.
        i = close;
    }
}

// SELECT … FOR UPDATE [OF …] [NOWAIT | WAIT n | SKIP LOCKED]: the engine locks what a
// statement writes when it writes it, so the query runs as a query.
void removeForUpdate(std::vector<Token> &tokens) {
    // Only statements that begin with SELECT or WITH are queries whose locking clause is dropped.
    if (!startsWithWord(tokens, "SELECT") && !startsWithWord(tokens, "WITH"))
        return;
    // Depth counts parentheses, so only a FOR UPDATE at the statement's top level is matched.
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")"))
            --depth;
        const std::size_t next = significantFrom(tokens, i + 1);
        if (depth == 0 && tokens[i].is("FOR") && next < tokens.size() &&
            tokens[next].is("UPDATE")) {
            // Everything from FOR up to the ";" or the end is blanked. FOR becomes one blank so
            // the tokens around it stay apart, and only the first match is removed.
            for (std::size_t k = i; k < tokens.size() && !tokens[k].isOp(";"); ++k)
                tokens[k] = {TokenKind::Space, k == i ? " " : ""};
            return;
        }
    }
}

} // namespace

// Only plain words can be reserved; a quoted name never is. selectListHeadings uses this to tell a
// trailing alias from a keyword.
bool isReservedWord(const Token &token) {
    static constexpr std::string_view words[] = {
        "AND",       "OR",      "NOT",   "IN",      "EXISTS", "SELECT", "FROM",     "WHERE",
        "ON",        "WHEN",    "THEN",  "ELSE",    "AS",     "BY",     "VALUES",   "IS",
        "LIKE",      "BETWEEN", "SET",   "INTO",    "JOIN",   "USING",  "HAVING",   "UNION",
        "ALL",       "ANY",     "SOME",  "OVER",    "CASE",   "END",    "PRIOR",    "WITH",
        "ORDER",     "GROUP",   "START", "CONNECT", "NULL",   "ESCAPE", "DISTINCT", "RETURNING",
        "INTERSECT", "MINUS",   "EXCEPT"};
    if (token.kind != TokenKind::Word)
        return false;
    for (std::string_view word : words)
        if (token.is(word))
            return true;
    return false;
}

// Gives an empty vector when the statement does not begin with SELECT, or when any item is empty
// or ends in "*" (as in t.*). Callers then get no headings at all.
std::vector<std::string> selectListHeadings(const std::vector<Token> &tokens) {
    std::vector<const Token *> t;
    for (const Token &token : tokens)
        if (!token.isTrivia())
            t.push_back(&token);
    if (t.empty() || !t[0]->is("SELECT"))
        return {};
    // One set quantifier after SELECT is skipped.
    std::size_t i = 1;
    if (i < t.size() && (t[i]->is("DISTINCT") || t[i]->is("ALL") || t[i]->is("UNIQUE")))
        ++i;
    std::vector<std::vector<const Token *>> items(1);
    // CASE…END counts as a level, like parentheses, so commas and words inside a CASE neither
    // split an item nor end the list.
    for (int depth = 0; i < t.size(); ++i) {
        if (t[i]->isOp("(") || t[i]->is("CASE"))
            ++depth;
        else if (t[i]->isOp(")") || t[i]->is("END"))
            --depth;
        // A clause word at the top level ends the select list. GROUP after WITHIN is LISTAGG's
        // WITHIN GROUP, which follows the call's ")" at depth 0. t[i - 1] exists because i starts
        // at 1.
        if (depth == 0 &&
            (t[i]->is("FROM") || t[i]->is("UNION") || t[i]->is("INTERSECT") || t[i]->is("EXCEPT") ||
             t[i]->is("MINUS") || t[i]->is("ORDER") ||
             (t[i]->is("GROUP") && !t[i - 1]->is("WITHIN")) || t[i]->is("WHERE") ||
             t[i]->is("HAVING") || t[i]->is("LIMIT") || t[i]->is("INTO") || t[i]->is("WINDOW")))
            break;
        if (depth == 0 && t[i]->isOp(","))
            items.emplace_back();
        else
            items.back().push_back(t[i]);
    }
    std::vector<std::string> headings;
    for (const auto &item : items) {
        if (item.empty() || item.back()->isOp("*"))
            return {};
        const Token &last = *item.back();
        // Only a non-reserved word or a quoted name at an item's end can be a heading name.
        const bool name = (last.kind == TokenKind::Word && !isReservedWord(last)) ||
                          last.kind == TokenKind::QuotedName;
        const Token *before = item.size() >= 2 ? item[item.size() - 2] : nullptr;
        // INTERVAL '1' DAY and … TO MONTH: the unit of a literal, not an alias.
        const bool intervalUnit =
            before && (before->is("TO") || (before->kind == TokenKind::String && item.size() >= 3 &&
                                            item[item.size() - 3]->is("INTERVAL")));
        // "sal * 12 annual" has a number before the name, so it is headed ANNUAL by storedName. In
        // "INTERVAL '1' DAY", DAY follows a string that follows INTERVAL, so it is a unit, not an
        // alias.
        const bool alias =
            name && before && !intervalUnit &&
            (before->is("AS") || before->isOp(")") || before->kind == TokenKind::String ||
             before->kind == TokenKind::Number || before->kind == TokenKind::QuotedName ||
             before->is("NULL") || before->is("END") ||
             (before->kind == TokenKind::Word && !isReservedWord(*before)));
        // A column, maybe qualified, is headed by its own name.
        bool dotted = item.size() % 2 == 1;
        for (std::size_t k = 0; dotted && k < item.size(); ++k)
            dotted = k % 2 ? item[k]->isOp(".")
                           : (item[k]->kind == TokenKind::Word ||
                              item[k]->kind == TokenKind::QuotedName);
        // A column reference or an alias is headed by its last name, stored as Oracle stores
        // names.
        if (alias || (dotted && name)) {
            headings.push_back(storedName(last));
            continue;
        }
        // Any other item is headed by its significant tokens joined without blanks and put in
        // capitals: "count(*)" gives COUNT(*) and "a + b" gives A+B.
        std::string text;
        for (const Token *token : item)
            text += token->text;
        headings.push_back(upperAscii(text));
    }
    return headings;
}

// TRIM(LEADING|TRAILING|BOTH [set] FROM text) and TRIM(set FROM text) become SQLite's
// LTRIM, RTRIM and TRIM(text, set); the set defaults to a blank.
// EXTRACT(field FROM value) becomes bm_extract('FIELD', value).
static void rewriteExtract(std::vector<Token> &tokens) {
    // EXTRACT(year FROM d) becomes bm_extract('YEAR', d). The ")" and the value's tokens stay
    // where they are.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("EXTRACT"))
            continue;
        const std::size_t open = significantFrom(tokens, i + 1);
        const std::size_t field = significantFrom(tokens, open + 1);
        const std::size_t from = significantFrom(tokens, field + 1);
        if (from >= tokens.size() || !tokens[open].isOp("(") ||
            tokens[field].kind != TokenKind::Word || !tokens[from].is("FROM"))
            continue;
        // Three tokens are replaced in place, so token indices are unchanged.
        tokens[i] = {TokenKind::Word, "bm_extract"};
        tokens[field] = {TokenKind::String, quoteString(upperAscii(tokens[field].text))};
        tokens[from] = {TokenKind::Operator, ","};
    }
}

static void rewriteTrim(std::vector<Token> &tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        CallParts trim;
        // callWithKeyword supplies the call's "(" and ")" and the FROM inside it. A call with no
        // FROM is left alone.
        if (!tokens[i].is("TRIM") || !callWithKeyword(tokens, i, "FROM", trim))
            continue; // TRIM(text): the same in both
        const std::size_t open = trim.open, close = trim.close, from = trim.keyword;
        std::size_t setStart = open + 1;
        while (setStart < from && tokens[setStart].isTrivia())
            ++setStart;
        // TRIM(LEADING '0' FROM code) gives LTRIM((code), ('0')). TRIM(TRAILING FROM x) gives
        // RTRIM((x), (' ')).
        std::string name = "TRIM";
        if (setStart < from && (tokens[setStart].is("LEADING") || tokens[setStart].is("TRAILING") ||
                                tokens[setStart].is("BOTH"))) {
            name = tokens[setStart].is("LEADING")    ? "LTRIM"
                   : tokens[setStart].is("TRAILING") ? "RTRIM"
                                                     : "TRIM";
            ++setStart;
        }
        std::string set;
        for (std::size_t k = setStart; k < from; ++k)
            set += tokens[k].text;
        std::string text;
        for (std::size_t k = from + 1; k < close; ++k)
            text += tokens[k].text;
        // No set, or a set of only blanks and line breaks, means Oracle's default, a single blank.
        if (set.find_first_not_of(" \t\r\n") == std::string::npos)
            set = "' '";
        // Unlike the other rewrites here, this one changes the vector's length. The span from TRIM
        // to its ")" is swapped for the re-tokenized text, and i moves to the replacement's last
        // token.
        std::vector<Token> replacement = tokenize(name + "((" + text + "), (" + set + "))");
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                     tokens.begin() + static_cast<std::ptrdiff_t>(close + 1));
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i), replacement.begin(),
                      replacement.end());
        i += replacement.size() - 1;
    }
}

// Runs the level rewrites with no context, so the checks and rewrites that need one are skipped.
std::string rewriteConcatenation(const std::vector<Token> &tokens) {
    return rewriteLevels(tokens, nullptr);
}

// Each rewrite adds to edits by token index and never moves a token, so rewrites on different
// levels can share one map.
std::string rewriteLevels(const std::vector<Token> &tokens, const DialectContext *context) {
    const Groups groups = findGroups(tokens);
    Insertions edits;
    // Each nesting level is read once, its groups seen as single items; the levels inside them
    // wait on a work list, so the cost is linear in the statement, whatever its depth.
    std::vector<std::pair<std::size_t, std::size_t>> levels{{0, tokens.size()}};
    std::vector<Item> items;
    while (!levels.empty()) {
        const auto [begin, end] = levels.back();
        levels.pop_back();
        items.clear();
        for (std::size_t i = begin; i < end;) {
            // A non-zero groups.end[i] marks a group opening at i and gives the index one past its
            // end. An unclosed group runs to the end, and its inner level then has no ")" to leave
            // out.
            if (const std::size_t past = groups.end[i]; past != 0) {
                const std::size_t innerEnd = groups.closed[i] ? past - 1 : past;
                levels.emplace_back(i + 1, innerEnd);
                items.push_back({i, past - 1, nullptr});
                i = past;
            } else {
                items.push_back({i, i, &tokens[i]});
                ++i;
            }
        }
        // Where a LIMIT goes: before the group's ")" or the statement's ";", else at its end.
        std::size_t insertAt = end;
        const std::size_t lastItem =
            items.empty() ? std::string::npos : prevSignificant(items, items.size());
        if (lastItem != std::string::npos && items[lastItem].isOp(";"))
            insertAt = items[lastItem].first;
        // Without a context, as from rewriteConcatenation, the grouping, alias and typed rewrites
        // do not run.
        if (context) {
            checkGrouping(tokens, items, *context);
            checkAliasesInWhere(items, *context);
            rewriteTypedComparisons(items, *context, edits);
            rewriteJoinStar(tokens, items, *context, edits);
        }
        rewriteRowLimiting(tokens, items, insertAt, edits);
        // rewriteAddition fills concatenations before rewriteConcatenations reads it, so the order
        // of these two calls matters.
        std::set<std::size_t> concatenations;
        rewriteAddition(items, edits, concatenations);
        rewriteConcatenations(items, edits, concatenations);
        rewriteMultiplication(items, edits);
        rewriteNullOrdering(items, edits);
    }
    std::string out;
    // The extra pass at i == tokens.size() emits only what was put before the end, such as a LIMIT
    // at a statement with no ";".
    for (std::size_t i = 0; i <= tokens.size(); ++i) {
        if (i == tokens.size()) {
            if (auto it = edits.before.find(i); it != edits.before.end())
                out += it->second;
            break;
        }
        if (auto it = edits.before.find(i); it != edits.before.end())
            out += it->second;
        if (auto it = edits.replace.find(i); it != edits.replace.end())
            out += it->second;
        else
            out += tokens[i].text;
        if (auto it = edits.after.find(i); it != edits.after.end())
            out += it->second;
    }
    return out;
}

namespace {

// A number literal the engine cannot carry exactly is refused before SQLite would round it.
void checkNumberLiterals(const std::vector<Token> &tokens) {
    // before[0] is the latest significant token and before[1] the one before it. rowNumberBound is
    // read before they shift, so it looks at the two tokens ahead of t.
    const Token *before[2] = {nullptr, nullptr}; // the two significant tokens before
    for (const Token &t : tokens) {
        if (t.isTrivia())
            continue;
        const bool rowNumberBound =
            before[1] && before[0] && before[1]->is("ROWNUM") &&
            (before[0]->isOp("<") || before[0]->isOp("<=") || before[0]->isOp("="));
        before[1] = before[0];
        before[0] = &t;
        // A bound on ROWNUM is only compared with row numbers, which it reads itself.
        if (t.kind != TokenKind::Number || rowNumberBound)
            continue;
        const OracleNumber n = dialect::literalNumber(t);
        // In ROWNUM <= 1e200, the bound is skipped. Any other literal with a magnitude over 125 is
        // an overflow, and one not carriable is refused with OracleNumber's message.
        if (n.magnitude() > 125)
            throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                           "ORA-01426: numeric overflow");
        if (!n.carriable())
            throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                           OracleNumber::cannotHoldMessage("The number " + t.text));
    }
}

} // namespace

// The tokens are a copy that every step below changes in place. Refusals and checks come first,
// then token rewrites, then the per-token pass, then the level rewrite on the final tokens.
std::string translateStatement(std::vector<Token> tokens, const DialectContext &context) {
    if (isPlSql(tokens))
        throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                       "PL/SQL blocks and stored program units (procedures, functions, packages, "
                       "triggers, types) need an Oracle database: the embedded engine cannot run "
                       "them.");
    // Privileges and users: the embedded database has one user, its owner.
    {
        // An empty statement leaves first at or past the end, and nothing is refused here.
        const std::size_t first = significantFrom(tokens, 0);
        const std::size_t second = significantFrom(tokens, first + 1);
        const bool users =
            second < tokens.size() &&
            (tokens[first].is("CREATE") || tokens[first].is("ALTER") || tokens[first].is("DROP")) &&
            (tokens[second].is("USER") || tokens[second].is("ROLE") ||
             tokens[second].is("PROFILE"));
        if (first < tokens.size() &&
            (users || tokens[first].is("GRANT") || tokens[first].is("REVOKE") ||
             tokens[first].is("AUDIT") || tokens[first].is("NOAUDIT")))
            throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                           "Privileges, auditing, users and roles are not offered by the embedded "
                           "engine, whose database has one user; an Oracle database runs them.");
    }
    dialect::refuseUnofferedFeatures(tokens);
    // RETURNING … INTO puts values into PL/SQL variables.
    for (int depth = 0, returning = 0; const Token &t : tokens) {
        depth += t.isOp("(") ? 1 : t.isOp(")") ? -1 : 0;
        returning += depth == 0 && (t.is("RETURNING") || t.is("RETURN"));
        if (returning && depth == 0 && t.is("INTO"))
            throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                           "RETURNING … INTO puts values into PL/SQL variables, which need an "
                           "Oracle database: the embedded engine cannot run it.");
    }
    // EXISTS is a condition: Oracle has no truth value to select, add or give as a CASE result.
    const bool exists = dialect::mentionsWord(tokens, {"EXISTS"});
    for (std::size_t i = 0; exists && i < tokens.size(); ++i) {
        if (!tokens[i].is("EXISTS"))
            continue;
        const std::size_t before = significantBefore(tokens, i);
        // EXISTS where a value is expected is refused: straight after SELECT or its quantifier,
        // after THEN or ELSE, after a comma, or after an arithmetic or || operator.
        if (before < tokens.size() &&
            (tokens[before].is("SELECT") || tokens[before].is("DISTINCT") ||
             tokens[before].is("UNIQUE") || tokens[before].is("THEN") ||
             tokens[before].is("ELSE") || tokens[before].isOp(",") || tokens[before].isOp("+") ||
             tokens[before].isOp("-") || tokens[before].isOp("*") || tokens[before].isOp("/") ||
             tokens[before].isOp("||")))
            throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                           "ORA-00936: missing expression");
    }
    // A placeholder (":id") is one operand to every rewrite, as a name is, and reaches the
    // engine as the parameter it names.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].isOp(":") && tokens[i + 1].offset == tokens[i].offset + 1 &&
            (tokens[i + 1].kind == TokenKind::Word || tokens[i + 1].kind == TokenKind::Number)) {
            // Only a ":" with the name or number directly after it, with no blank, is merged, so
            // ":1" becomes one word. Erasing the second token keeps i on the merged one.
            tokens[i] = {TokenKind::Word, ":" + tokens[i + 1].text, tokens[i].offset};
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    // 0x41 is the number 0 and the alias X41 to Oracle, not SQLite's hexadecimal 65; x'41' a
    // name and a literal, not SQLite's bytes.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
        if (((tokens[i].kind == TokenKind::Number && tokens[i].text == "0" &&
              tokens[i + 1].kind == TokenKind::Word) ||
             (tokens[i].kind == TokenKind::Word &&
              (tokens[i].text == "x" || tokens[i].text == "X") &&
              tokens[i + 1].kind == TokenKind::String)) &&
            (tokens[i + 1].text[0] == 'x' || tokens[i + 1].text[0] == 'X' ||
             tokens[i + 1].kind == TokenKind::String))
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          Token{TokenKind::Space, " ", tokens[i + 1].offset});
    // Placeholders are already merged, so ":1" is a word and its digits are not checked as a
    // number literal.
    checkNumberLiterals(tokens);
    checkOracleSyntax(tokens, context.engineStatement);
    checkResultTypes(tokens, context);
    rewriteNvlOfOneType(tokens, context);
    rewriteValueDumps(tokens, context);
    // The names a definition gives are stored as Oracle stores unquoted names: in capitals, so
    // that the dictionary, the schema tree and the headings show them as Oracle would. Names
    // are matched without regard to case, so files made with small letters keep working.
    std::size_t firstWord = 0;
    while (firstWord < tokens.size() && tokens[firstWord].isTrivia())
        ++firstWord;
    // Only plain words are put in capitals; quoted names keep their case. The length rewrite then
    // sees type words already in capitals.
    if (firstWord < tokens.size() &&
        (tokens[firstWord].is("CREATE") || tokens[firstWord].is("ALTER"))) {
        for (Token &t : tokens)
            if (t.kind == TokenKind::Word)
                t.text = upperAscii(t.text);
        rewriteLengthSemantics(tokens);
        stripPhysicalClauses(tokens);
        parenthesiseDefaults(tokens);
    }
    // A query written inside parentheses as a whole statement.
    if (firstWord < tokens.size() && tokens[firstWord].isOp("(")) {
        // Finds the ")" that matches the statement's first "(".
        std::size_t depth = 0, close = std::string::npos;
        for (std::size_t i = firstWord; i < tokens.size(); ++i) {
            if (tokens[i].isOp("("))
                ++depth;
            else if (tokens[i].isOp(")") && --depth == 0) {
                close = i;
                break;
            }
        }
        bool whole = close != std::string::npos;
        // The parentheses are the whole statement only when nothing but trivia or ";" follows.
        // Then "(SELECT a FROM t);" becomes "SELECT * FROM (SELECT a FROM t);".
        for (std::size_t i = close + 1; whole && i < tokens.size(); ++i)
            whole = tokens[i].isTrivia() || tokens[i].isOp(";");
        if (whole)
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(firstWord),
                          Token{TokenKind::Word, "SELECT * FROM "});
    }
    // Each rewrite below changes the token vector in place and sees the output of the ones before
    // it.
    removeForUpdate(tokens);
    rewriteOwnSchema(tokens, context.userName);
    rewriteDmlAliases(tokens);
    rewriteLateralViews(tokens, context);
    rewriteRecursiveWith(tokens);
    rewriteIsJson(tokens);
    rewritePivot(tokens, context);
    rewriteQuantifiedComparisons(tokens);
    rewriteGroupingSets(tokens);
    rewriteNestedAggregates(tokens);
    rewriteListagg(tokens);
    rewriteKeep(tokens);
    rewriteRatioToReport(tokens);
    rewriteNullsTreatment(tokens);
    rewriteIntervalLiterals(tokens);
    rewriteIdentityColumns(tokens, context);
    rewriteTrim(tokens);
    rewriteNumberCasts(tokens);
    rewriteImplicitDates(tokens, context.formats);
    rewriteExtract(tokens);
    rewriteOuterJoins(tokens, &context);
    rewriteSequenceReferences(tokens);
    // Set when CONNECT BY is seen in the pass below, and used once the text is built.
    bool hierarchical = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token &t = tokens[i];
        // Oracle has no empty text: '' is null wherever it is written.
        if (t.kind == TokenKind::String && t.text == "''") {
            t = {TokenKind::Word, "NULL"};
            continue;
        }
        if (t.kind != TokenKind::Word)
            continue;
        if (t.is("MINUS")) {
            t = {TokenKind::Word, "EXCEPT"};
            continue;
        }
        // DATE 'YYYY-MM-DD' and TIMESTAMP '…' literals: the text as the engine keeps dates.
        if ((t.is("DATE") || t.is("TIMESTAMP")) && i + 1 < tokens.size()) {
            std::size_t lit = i + 1;
            while (lit < tokens.size() && tokens[lit].isTrivia())
                ++lit;
            if (lit < tokens.size() && tokens[lit].kind == TokenKind::String) {
                const std::string value = unquote(tokens[lit]);
                // A time zone by its region's name (US/Pacific) needs the zone database.
                if (t.is("TIMESTAMP") &&
                    value.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") !=
                        std::string::npos)
                    throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                                   "Time zones named by their region (" + value +
                                       ") are not offered by the embedded engine; give the "
                                       "offset from UTC (+01:00) or use an Oracle database.");
                const bool dateOnly = t.is("DATE") && value.size() == 10;
                tokens[lit] = {TokenKind::String,
                               quoteString(dateOnly ? value + " 00:00:00" : value)};
                t = {TokenKind::Space, ""};
                continue;
            }
        }
        // A word after "." is a member, such as t.USER, and a word before "(" is a call; neither
        // becomes a pseudo-column's value.
        std::size_t prev = i;
        while (prev > 0 && tokens[prev - 1].isTrivia())
            --prev;
        const bool qualified = prev > 0 && tokens[prev - 1].isOp(".");
        std::size_t next = i + 1;
        while (next < tokens.size() && tokens[next].isTrivia())
            ++next;
        const bool call = next < tokens.size() && tokens[next].isOp("(");
        // Names with # or $ are quoted whether or not they are qualified.
        if (t.text.find_first_of("#$") != std::string::npos) {
            t = {TokenKind::QuotedName, quoteName(t.text)};
        } else if (!qualified && !call && (t.is("TRUE") || t.is("FALSE") || t.is("CURRENT_TIME"))) {
            // Names to Oracle 19c, not SQLite's values: a column of the name, or ORA-00904.
            t = {TokenKind::QuotedName, quoteName(upperAscii(t.text)), t.offset};
        } else if (!qualified && !call && t.is("USER")) {
            // USER becomes the session user's name in capitals, as a text literal.
            t = {TokenKind::String, quoteString(upperAscii(context.userName))};
        } else if (!qualified && !call && t.is("UID")) {
            t = {TokenKind::Number, std::to_string(kEmbeddedUserId)};
        } else if (!qualified && !call && (t.is("SYSDATE") || t.is("CURRENT_DATE"))) {
            // SYSDATE and CURRENT_DATE become SQLite's local time as text, in the "YYYY-MM-DD
            // HH:MM:SS" form the engine keeps dates in.
            t = {TokenKind::Word, "datetime('now','localtime')"};
        } else if (!qualified && t.is("UTL_RAW") && next < tokens.size() &&
                   tokens[next].isOp(".")) {
            // UTL_RAW.CAST_TO_RAW(…): the package's function by a name the engine has.
            const std::size_t member = significantFrom(tokens, next + 1);
            if (member < tokens.size() && tokens[member].kind == TokenKind::Word) {
                // UTL_RAW.CAST_TO_RAW becomes the single word BM_UTL_RAW_CAST_TO_RAW, and the dot
                // and member name are blanked.
                t = {TokenKind::Word, "BM_UTL_RAW_" + upperAscii(tokens[member].text), t.offset};
                for (std::size_t k = i + 1; k <= member; ++k)
                    tokens[k] = {TokenKind::Space, ""};
            }
        } else if (!qualified && !call &&
                   (t.is("SYSTIMESTAMP") || t.is("CURRENT_TIMESTAMP") || t.is("LOCALTIMESTAMP"))) {
            // SYSTIMESTAMP and CURRENT_TIMESTAMP carry the time zone's offset; LOCALTIMESTAMP
            // has none. The session's time zone is the machine's.
            const std::string now = "strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
            // SQLite's %f gives seconds with their fraction. LOCALTIMESTAMP wraps the time in
            // BM_MICROSECONDS, and the other two wrap it in BM_WITH_ZONE.
            t = {TokenKind::Word, t.is("LOCALTIMESTAMP") ? "BM_MICROSECONDS(" + now + ")"
                                                         : "BM_WITH_ZONE(" + now + ")"};
        } else if (t.is("CONNECT") && next < tokens.size() && tokens[next].is("BY")) {
            hierarchical = true;
        }
    }
    // The hierarchical rewrite works on the text the level rewrite gives. guardScalarSubqueries
    // then gets both the final tokens and that text.
    std::string text = rewriteLevels(tokens, &context);
    if (hierarchical)
        text = translateHierarchicalQuery(text, context);
    return guardScalarSubqueries(tokens, text);
}

} // namespace bm::db
