// Recursive WITH as Oracle runs it. The recursive query is written as one of the engine's own
// (BM$R_name) that carries, for each row, the path of its ancestors' values, its SEARCH order
// key and level, and its CYCLE mark; the name the statement uses then reads that query's
// columns, with the SEARCH order numbered and the CYCLE mark shown as asked. Without a CYCLE
// clause, a row equal to one of its ancestors fails with ORA-32044, as in Oracle, rather than
// running on until cancelled.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"

#include <cctype>

namespace bm::db::dialect {

namespace {

// Joins the raw text of tokens[from, to), trivia included, so the copied SQL keeps its own
// spacing; a range running past the end is cut at tokens.size().
std::string textOf(const std::vector<Token> &tokens, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to && k < tokens.size(); ++k)
        out += tokens[k].text;
    return out;
}

// The first token at depth 0 in [from, to) that is one of the words; to when none.
std::size_t topLevelWord(const std::vector<Token> &tokens, std::size_t from, std::size_t to,
                         std::initializer_list<const char *> words) {
    // Depth is updated before the word test, so an opening parenthesis counts as inside and only
    // words outside every parenthesis of the range can match.
    int depth = 0;
    for (std::size_t k = from; k < to; ++k) {
        depth += tokens[k].isOp("(") ? 1 : tokens[k].isOp(")") ? -1 : 0;
        if (depth == 0)
            for (const char *word : words)
                if (tokens[k].is(word))
                    return k;
    }
    return to;
}

// Expects name already upper-cased, as rewriteRecursiveWith passes it; only Word tokens qualify,
// whatever their case.
bool namesTable(const Token &t, const std::string &name) {
    return t.kind == TokenKind::Word && upperAscii(t.text) == name;
}

// The SEARCH or CYCLE clause's column list (names up to SET), as column positions.
std::vector<std::size_t> clauseColumns(const std::vector<Token> &tokens, std::size_t &k,
                                       const std::vector<std::string> &columns,
                                       std::string *directions) {
    // On return k is left on the SET token, which callers step past to read the name that follows
    // it.
    std::vector<std::size_t> positions;
    for (k = significantFrom(tokens, k); k < tokens.size() && !tokens[k].is("SET");
         k = significantFrom(tokens, k + 1)) {
        // Commas between names carry nothing, so they are skipped.
        if (tokens[k].isOp(","))
            continue;
        // A for ascending, D for descending; in small letters when nulls come first, which
        // is Oracle's default for descending.
        if (directions && !directions->empty() && (tokens[k].is("ASC") || tokens[k].is("DESC"))) {
            // ASC and DESC rewrite the letter of the column just read; with no column read yet
            // they fall through and are looked up as a name.
            directions->back() = tokens[k].is("DESC") ? 'd' : 'A';
            continue;
        }
        // NULLS FIRST lowers and NULLS LAST raises the current letter. For "a DESC NULLS LAST, b"
        // the letters go A, d, D and then A for b, giving "DA".
        if (directions && !directions->empty() && tokens[k].is("NULLS")) {
            k = significantFrom(tokens, k + 1);
            if (k < tokens.size()) {
                const auto letter = static_cast<unsigned char>(directions->back());
                directions->back() = static_cast<char>(
                    tokens[k].is("FIRST") ? std::tolower(letter) : std::toupper(letter));
            }
            continue;
        }
        // Columns were upper-cased when the list was read, so the names match regardless of case.
        const std::string name = upperAscii(tokens[k].text);
        std::size_t at = 0;
        while (at < columns.size() && columns[at] != name)
            ++at;
        if (at == columns.size())
            refuseStatement("ORA-00904: \"" + name + "\": invalid identifier");
        positions.push_back(at);
        if (directions)
            *directions += 'A';
    }
    // An empty list, or running out of tokens before SET, is refused as a missing keyword.
    if (positions.empty() || k >= tokens.size())
        refuseStatement("ORA-00905: missing keyword");
    return positions;
}

// The select list of a member query, split into items; its top-level FROM at from.
std::vector<std::string> selectItems(const std::vector<Token> &tokens, std::size_t first,
                                     std::size_t from) {
    // Steps past SELECT and one DISTINCT, UNIQUE or ALL, so the items start at the first select
    // expression.
    std::size_t start = significantFrom(tokens, first);
    if (start < from && tokens[start].is("SELECT"))
        start = significantFrom(tokens, start + 1);
    if (start < from &&
        (tokens[start].is("DISTINCT") || tokens[start].is("UNIQUE") || tokens[start].is("ALL")))
        start = significantFrom(tokens, start + 1);
    std::vector<std::string> items;
    // Each item keeps its full text, including trivia and any alias, in select-list order, so
    // position k lines up with column k of the alias list.
    for (const auto &item : topLevelItems(tokens, start, from)) {
        std::string text;
        for (const Token &t : item)
            text += t.text;
        items.push_back(text);
    }
    return items;
}

// Each chosen item is prefixed with ", " so the result follows an earlier argument. For items {id,
// pid} and positions {1, 0} it gives ", pid, id". The at() call throws for a position past the
// items.
std::string listOf(const std::vector<std::string> &items, const std::vector<std::size_t> &at) {
    std::string out;
    for (std::size_t k : at)
        out += ", " + items.at(k);
    return out;
}

} // namespace

// Walks the WITH list one query at a time, copying plain queries as they stand and replacing each
// recursive one. When the list does not have the expected shape it returns and leaves tokens as
// they were; tokens are only replaced when some query was rewritten.
void rewriteRecursiveWith(std::vector<Token> &tokens) {
    const std::size_t with = significantFrom(tokens, 0);
    if (with >= tokens.size() || !tokens[with].is("WITH"))
        return;
    std::string out = textOf(tokens, 0, with + 1);
    bool changed = false;
    std::size_t k = with + 1;
    while (true) {
        // Each query must be a word name, an optional column list, AS and a parenthesized body;
        // anything else ends the rewrite.
        const std::size_t nameAt = significantFrom(tokens, k);
        if (nameAt >= tokens.size() || tokens[nameAt].kind != TokenKind::Word)
            return;
        const std::string name = upperAscii(tokens[nameAt].text);
        std::size_t next = significantFrom(tokens, nameAt + 1);
        std::vector<std::string> columns;
        if (next < tokens.size() && tokens[next].isOp("(")) {
            const std::size_t close = closingParenthesis(tokens, next);
            // Column names are stored upper-cased, because clauseColumns compares them against
            // upper-cased names.
            for (const auto &item : topLevelItems(tokens, next + 1, close))
                for (const Token &t : item)
                    if (!t.isTrivia())
                        columns.push_back(upperAscii(t.text));
            next = significantFrom(tokens, close + 1);
        }
        if (next >= tokens.size() || !tokens[next].is("AS"))
            return;
        const std::size_t bodyOpen = significantFrom(tokens, next + 1);
        if (bodyOpen >= tokens.size() || !tokens[bodyOpen].isOp("("))
            return;
        const std::size_t bodyClose = closingParenthesis(tokens, bodyOpen);
        if (bodyClose >= tokens.size())
            return;
        // The member that reads the query's own name makes it recursive.
        std::size_t unionAt = bodyClose;
        // Looks for the first top-level UNION directly followed by ALL with the query's own name
        // somewhere after it; a UNION that does not qualify is stepped past and the search
        // continues.
        for (std::size_t u = bodyOpen + 1; u < bodyClose;) {
            u = topLevelWord(tokens, u, bodyClose, {"UNION"});
            if (u >= bodyClose)
                break;
            const std::size_t all = significantFrom(tokens, u + 1);
            bool reads = false;
            for (std::size_t r = all + 1; r < bodyClose && !reads; ++r)
                reads = namesTable(tokens[r], name);
            if (all < bodyClose && tokens[all].is("ALL") && reads) {
                unionAt = u;
                break;
            }
            u = u + 1;
        }
        // SEARCH … SET ordinal and CYCLE … SET mark TO value DEFAULT value.
        std::size_t after = significantFrom(tokens, bodyClose + 1);
        bool search = false, breadthFirst = false, cycle = false;
        std::vector<std::size_t> searchColumns, cycleColumns;
        std::string directions, orderName, markName, markValue, markDefault;
        if (after < tokens.size() && tokens[after].is("SEARCH")) {
            search = true;
            std::size_t s = significantFrom(tokens, after + 1);
            // Only BREADTH or DEPTH is accepted. The token after it, meant to be FIRST, is skipped
            // without a check, but BY is checked.
            breadthFirst = s < tokens.size() && tokens[s].is("BREADTH");
            if (s >= tokens.size() || !(breadthFirst || tokens[s].is("DEPTH")))
                refuseStatement("ORA-00905: missing keyword");
            s = significantFrom(tokens, s + 1); // FIRST
            s = significantFrom(tokens, s + 1); // BY
            if (s >= tokens.size() || !tokens[s].is("BY"))
                refuseStatement("ORA-00905: missing keyword");
            // Steps past BY so that clauseColumns starts on the first column name.
            ++s;
            searchColumns = clauseColumns(tokens, s, columns, &directions);
            const std::size_t nameToken = significantFrom(tokens, s + 1);
            if (nameToken >= tokens.size())
                refuseStatement("ORA-00904: invalid identifier");
            orderName = tokens[nameToken].text;
            after = significantFrom(tokens, nameToken + 1);
        }
        if (after < tokens.size() && tokens[after].is("CYCLE")) {
            cycle = true;
            std::size_t s = after + 1;
            cycleColumns = clauseColumns(tokens, s, columns, nullptr);
            const std::size_t nameToken = significantFrom(tokens, s + 1);
            // The clause is read as a fixed run of single tokens: name, TO, value, DEFAULT and
            // default. Only TO, DEFAULT and the presence of the last token are checked.
            const std::size_t to = significantFrom(tokens, nameToken + 1);
            const std::size_t value = significantFrom(tokens, to + 1);
            const std::size_t byDefault = significantFrom(tokens, value + 1);
            const std::size_t other = significantFrom(tokens, byDefault + 1);
            if (other >= tokens.size() || !tokens[to].is("TO") || !tokens[byDefault].is("DEFAULT"))
                refuseStatement("ORA-00905: missing keyword");
            markName = tokens[nameToken].text;
            markValue = tokens[value].text;
            markDefault = tokens[other].text;
            after = significantFrom(tokens, other + 1);
        }
        const bool recursive = unionAt < bodyClose;
        if (!recursive) {
            if (search || cycle)
                refuseStatement("ORA-32040: recursive WITH clause must use a UNION ALL operation");
            // A query that is not recursive, with or without trailing text up to after, is copied
            // verbatim.
            out += textOf(tokens, k, after);
        } else {
            if (columns.empty())
                refuseStatement("ORA-32039: recursive WITH clause must have column alias list");
            // The token after ALL, so the recursive member starts at its SELECT.
            const std::size_t recursiveStart = significantFrom(tokens, unionAt + 1) + 1;
            const std::size_t anchorFrom = topLevelWord(tokens, bodyOpen + 1, unionAt, {"FROM"});
            const std::size_t recursiveFrom =
                topLevelWord(tokens, recursiveStart, bodyClose, {"FROM"});
            // The anchor must have its own FROM and no set operator of its own before the UNION
            // ALL.
            if (anchorFrom >= unionAt || recursiveFrom >= bodyClose ||
                topLevelWord(tokens, bodyOpen + 1, unionAt,
                             {"UNION", "INTERSECT", "MINUS", "EXCEPT"}) < unionAt)
                notOffered("A recursive WITH query with more than one initial query");
            const auto anchorItems = selectItems(tokens, bodyOpen + 1, anchorFrom);
            const auto recursiveItems = selectItems(tokens, recursiveStart, recursiveFrom);
            if (anchorItems.size() != columns.size() || recursiveItems.size() != columns.size())
                refuseStatement("ORA-01789: query block has incorrect number of result columns");
            // Without a CYCLE clause every column tells a row from its ancestors.
            if (!cycle)
                for (std::size_t c = 0; c < columns.size(); ++c)
                    cycleColumns.push_back(c);
            // The recursive member's reference to the query, and the name its rows go by.
            std::size_t reference = recursiveFrom;
            // The first word after the recursive member's FROM that names the query is the
            // reference to replace. The word after it is taken as an alias unless it is reserved
            // or starts a join.
            while (reference < bodyClose && !namesTable(tokens[reference], name))
                ++reference;
            std::string parent = tokens[reference].text;
            const std::size_t aliasAt = significantFrom(tokens, reference + 1);
            const bool aliased = aliasAt < bodyClose && tokens[aliasAt].kind == TokenKind::Word &&
                                 !isReservedWord(tokens[aliasAt]) && !tokens[aliasAt].is("JOIN") &&
                                 !tokens[aliasAt].is("INNER") && !tokens[aliasAt].is("LEFT") &&
                                 !tokens[aliasAt].is("CROSS") && !tokens[aliasAt].is("NATURAL");
            if (aliased)
                parent = tokens[aliasAt].text;
            const std::string own = "BM$R_" + name;
            // The flag is 1 only without a CYCLE clause, the case the header says must fail on a
            // row equal to an ancestor.
            const std::string flag = cycle ? "0" : "1";
            const std::string noKey = "NULL";
            std::string anchor = textOf(tokens, bodyOpen + 1, anchorFrom);
            // The extra columns are path, mark, order key and level, in the order they are
            // declared at the output. The anchor rows start the path and search key from NULL,
            // take the mark's default and sit at level 1.
            anchor += ", BM_CYCLE_PATH(NULL, " + flag + listOf(anchorItems, cycleColumns) + "), " +
                      (cycle ? markDefault : noKey) + ", " +
                      (search ? "BM_SEARCH_KEY(NULL, '" + directions + "'" +
                                    listOf(anchorItems, searchColumns) + ")"
                              : noKey) +
                      ", 1 ";
            anchor += textOf(tokens, anchorFrom, unionAt);
            std::string member = textOf(tokens, recursiveStart, recursiveFrom);
            const std::string parentPath = parent + ".\"BM$PATH\"";
            // Each recursive row extends its parent's path and level. Under depth-first search the
            // parent's order key is extended, while breadth-first search starts the key afresh and
            // relies on the level when the rows are numbered.
            member +=
                ", BM_CYCLE_PATH(" + parentPath + ", " + flag +
                listOf(recursiveItems, cycleColumns) + "), " +
                (cycle
                     ? "CASE WHEN BM_IN_PATH(" + parentPath + listOf(recursiveItems, cycleColumns) +
                           ") = 1 THEN " + markValue + " ELSE " + markDefault + " END"
                     : noKey) +
                ", " +
                (search ? "BM_SEARCH_KEY(" + (breadthFirst ? noKey : parent + ".\"BM$ORDER\"") +
                              ", '" + directions + "'" + listOf(recursiveItems, searchColumns) + ")"
                        : noKey) +
                ", " + parent + ".\"BM$LEVEL\" + 1 ";
            // The rows of a cycle are shown, but not followed.
            const std::size_t where = topLevelWord(tokens, recursiveFrom, bodyClose, {"WHERE"});
            // Copies the member's FROM onward with the reference replaced by the engine's query.
            // When there was no alias, the original name is added as one, so that parent."BM$…"
            // still resolves.
            std::string rest;
            for (std::size_t r = recursiveFrom; r < bodyClose; ++r) {
                rest += r != reference ? tokens[r].text
                        : aliased      ? own + " "
                                       : own + " " + parent + " ";
                // With CYCLE, only rows whose parent is not marked are followed. An existing WHERE
                // becomes "WHERE parent.BM$MARK = default AND (…)", and the parenthesis is closed
                // after the loop.
                if (r == where && cycle)
                    rest += " " + parent + ".\"BM$MARK\" = " + markDefault + " AND (";
            }
            if (cycle)
                rest +=
                    where < bodyClose ? ")" : " WHERE " + parent + ".\"BM$MARK\" = " + markDefault;
            member += rest;
            std::string columnList;
            for (const std::string &c : columns)
                columnList += (columnList.empty() ? "" : ", ") + c;
            // Emits two queries: BM$R_name with the hidden columns, then the user's name over it.
            // Under SEARCH it numbers the rows by level (breadth-first only) and then by order
            // key; under CYCLE it shows the mark under the name the clause gave.
            out += " " + own + " (" + columnList +
                   ", \"BM$PATH\", \"BM$MARK\", \"BM$ORDER\", \"BM$LEVEL\") AS (" + anchor +
                   " UNION ALL " + member + "), " + tokens[nameAt].text + " (" + columnList +
                   (search ? ", " + orderName : "") + (cycle ? ", " + markName : "") +
                   ") AS (SELECT " + columnList +
                   (search ? std::string(", ROW_NUMBER() OVER (ORDER BY ") +
                                 (breadthFirst ? "\"BM$LEVEL\", " : "") + "\"BM$ORDER\")"
                           : "") +
                   (cycle ? ", \"BM$MARK\"" : "") + " FROM " + own + ")";
            changed = true;
        }
        // A comma means another query follows, so the loop goes on to it. Otherwise the rest of
        // the statement is copied and the loop ends.
        if (after < tokens.size() && tokens[after].isOp(",")) {
            out += ",";
            k = after + 1;
            continue;
        }
        out += " " + textOf(tokens, after, tokens.size());
        break;
    }
    // Re-tokenizes the rebuilt text so later passes see the engine's queries as ordinary tokens.
    if (changed)
        tokens = tokenize(out);
}

} // namespace bm::db::dialect
