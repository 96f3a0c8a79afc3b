// LATERAL inline views and CROSS APPLY / OUTER APPLY: a query in FROM that reads the rows
// before it. SQLite lets a table-valued function, but no inline view, take values from the
// tables to its left. So, for each row before it, the view's rows are gathered into one JSON
// array by a correlated scalar subquery, json_each spreads them out again, and each of the
// view's columns is read from its row by position. References to the view's columns, by its
// alias or unqualified, and * are written as those readings.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"

#include <algorithm>

namespace bm::db::dialect {

namespace {

// Words that end a FROM clause, and words that join its sources.
bool endsFromClause(const Token &t) {
    return t.isOp(";") || isAnyWord(t, {"WHERE", "GROUP", "HAVING", "ORDER", "CONNECT", "START",
                                        "FETCH", "OFFSET", "MODEL", "WINDOW", "FOR", "UNION",
                                        "INTERSECT", "MINUS", "EXCEPT", "LIMIT"});
}
bool isJoinWord(const Token &t) {
    return t.isOp(",") || isAnyWord(t, {"CROSS", "NATURAL", "INNER", "LEFT", "RIGHT", "FULL",
                                        "OUTER", "JOIN", "APPLY", "LATERAL"});
}
bool opensQuery(const std::vector<Token> &t, std::size_t open) {
    const std::size_t first = significantFrom(t, open + 1);
    return first < t.size() && (t[first].is("SELECT") || t[first].is("WITH"));
}

// One source of a FROM clause: a table (maybe schema.table), a table function or an inline
// view, with its alias.
struct Source {
    std::size_t first = 0, last = 0; // the source itself, inclusive
    std::size_t aliasAt = std::string::npos;
    std::string qualifier; // what its columns are qualified with, as Oracle stores it
    bool view = false, function = false;
};

struct FromClause {
    std::vector<Source> sources;
    std::vector<std::pair<std::size_t, std::size_t>> conditions; // ON …, [first, end)
    std::size_t end = 0;                                         // the token that ends it
};

// The sources of the FROM clause whose FROM is at from, read up to end.
FromClause readFrom(const std::vector<Token> &t, std::size_t from, std::size_t end) {
    FromClause clause;
    std::size_t i = significantFrom(t, from + 1);
    while (i < end && !endsFromClause(t[i])) {
        if (isJoinWord(t[i])) {
            i = significantFrom(t, i + 1);
            continue;
        }
        if (t[i].is("ON")) {
            const std::size_t start = i + 1;
            int depth = 0;
            for (++i; i < end; ++i) {
                depth += t[i].isOp("(") ? 1 : t[i].isOp(")") ? -1 : 0;
                if (depth == 0 && (endsFromClause(t[i]) || isJoinWord(t[i])))
                    break;
            }
            clause.conditions.emplace_back(start, i);
            continue;
        }
        if (t[i].is("USING")) {
            const std::size_t open = significantFrom(t, i + 1);
            i = open < end && t[open].isOp("(")
                    ? significantFrom(t, closingParenthesis(t, open) + 1)
                    : open;
            continue;
        }
        Source source;
        source.first = i;
        if (t[i].isOp("(")) {
            source.view = opensQuery(t, i);
            source.last = std::min(closingParenthesis(t, i), end - 1);
        } else {
            source.last = i;
            for (std::size_t dot = significantFrom(t, i + 1);
                 dot < end && t[dot].isOp(".") && significantFrom(t, dot + 1) < end;
                 dot = significantFrom(t, source.last + 1))
                source.last = significantFrom(t, dot + 1);
            const std::size_t open = significantFrom(t, source.last + 1);
            if (open < end && t[open].isOp("(")) {
                source.function = true;
                source.last = std::min(closingParenthesis(t, open), end - 1);
            } else {
                source.qualifier = storedName(t[source.last]);
            }
        }
        i = significantFrom(t, source.last + 1);
        // PIVOT (…) and UNPIVOT [INCLUDE | EXCLUDE NULLS] (…) belong to the source before them.
        while (i < end && (t[i].is("PIVOT") || t[i].is("UNPIVOT"))) {
            while (i < end && !t[i].isOp("("))
                ++i;
            i = i < end ? significantFrom(t, closingParenthesis(t, i) + 1) : end;
        }
        if (i < end && isNameToken(t[i]) && !isJoinWord(t[i]) && !endsFromClause(t[i]) &&
            !t[i].is("PIVOT") && !t[i].is("UNPIVOT")) {
            source.aliasAt = i;
            source.qualifier = storedName(t[i]);
            i = significantFrom(t, i + 1);
        }
        clause.sources.push_back(source);
    }
    clause.end = std::min(i, end);
    return clause;
}

// The items of the select list of the SELECT at select, whose FROM is at from: each item's
// first token and the comma (or FROM) after it.
std::vector<std::pair<std::size_t, std::size_t>> selectItems(const std::vector<Token> &t,
                                                             std::size_t select, std::size_t from) {
    std::size_t start = significantFrom(t, select + 1);
    if (start < from && (t[start].is("DISTINCT") || t[start].is("UNIQUE") || t[start].is("ALL")))
        start = significantFrom(t, start + 1);
    std::vector<std::pair<std::size_t, std::size_t>> items;
    int depth = 0;
    for (std::size_t i = start, itemStart = start; i <= from; ++i) {
        if (i < from)
            depth += t[i].isOp("(") ? 1 : t[i].isOp(")") ? -1 : 0;
        if (i < from && !(depth == 0 && t[i].isOp(",")))
            continue;
        items.emplace_back(itemStart, i);
        itemStart = i + 1;
    }
    return items;
}

// A name in a select list or ORDER BY that names what comes before it: "expr alias", "expr
// AS alias" (and a type after CAST's AS, a unit after an interval's text: no column either).
bool isAliasPosition(const std::vector<Token> &t, std::size_t i) {
    const std::size_t before = significantBefore(t, i);
    if (before >= t.size())
        return false;
    const Token &b = t[before];
    return b.is("AS") || b.isOp(")") || b.kind == TokenKind::String ||
           b.kind == TokenKind::Number || b.kind == TokenKind::QuotedName ||
           (b.kind == TokenKind::Word && !isReservedWord(b));
}

// The heading Oracle gives a select-list item, from its text.
std::string headingOf(const std::vector<Token> &t, std::size_t first, std::size_t to) {
    const std::vector<std::string> headings =
        selectListHeadings(tokenize("SELECT " + joinTokens(t, first, to) + " FROM dual"));
    return headings.size() == 1 ? headings.front() : std::string();
}

// The columns of the query in the parentheses at open (its headings, * spelled out).
std::vector<std::string> viewColumns(const std::vector<Token> &t, std::size_t open,
                                     std::size_t close, const DialectContext &context) {
    const std::vector<Token> query(t.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                                   t.begin() + static_cast<std::ptrdiff_t>(close));
    if (std::vector<std::string> names = selectListHeadings(query); !names.empty())
        return names;
    const std::size_t select = significantFrom(query, 0);
    if (select >= query.size() || !query[select].is("SELECT"))
        notOffered("A LATERAL or APPLY inline view that does not begin with SELECT");
    std::size_t from = select;
    for (int depth = 0; from < query.size(); ++from) {
        depth += query[from].isOp("(") ? 1 : query[from].isOp(")") ? -1 : 0;
        if (depth == 0 && query[from].is("FROM"))
            break;
    }
    if (from >= query.size())
        refuseStatement("ORA-00923: FROM keyword not found where expected");
    const FromClause clause = readFrom(query, from, query.size());
    if (clause.sources.empty())
        refuseStatement("ORA-00903: invalid table name");
    // The columns of one source of the view, for its *.
    const auto columnsOfSource = [&](const Source &source) {
        std::vector<std::string> columns;
        if (source.view)
            columns = selectListHeadings(
                std::vector<Token>(query.begin() + static_cast<std::ptrdiff_t>(source.first) + 1,
                                   query.begin() + static_cast<std::ptrdiff_t>(source.last)));
        else if (!source.function && context.columnsOf)
            for (std::string &name :
                 context.columnsOf(joinTokens(query, source.first, source.last + 1)))
                columns.push_back(upperAscii(name));
        if (columns.empty())
            notOffered("A * in a LATERAL or APPLY inline view over " +
                       joinTokens(query, source.first, source.last + 1));
        return columns;
    };
    std::vector<std::string> names;
    for (const auto &[itemStart, i] : selectItems(query, select, from)) {
        const std::size_t last = significantBefore(query, i);
        if (last < query.size() && query[last].isOp("*")) {
            const std::size_t dot = significantBefore(query, last);
            const bool qualified = dot < query.size() && dot >= itemStart && query[dot].isOp(".");
            const std::string qualifier =
                qualified ? storedName(query[significantBefore(query, dot)]) : std::string();
            bool found = false;
            for (const Source &source : clause.sources)
                if (!qualified || source.qualifier == qualifier) {
                    found = true;
                    for (std::string &name : columnsOfSource(source))
                        names.push_back(std::move(name));
                }
            if (!found)
                refuseStatement("ORA-00904: \"" + qualifier + "\": invalid identifier");
        } else {
            names.push_back(headingOf(query, itemStart, i));
        }
    }
    return names;
}

struct Lateral {
    std::size_t keyword = 0, apply = 0; // LATERAL, or CROSS | OUTER and its APPLY
    std::size_t open = 0, close = 0;    // the query's parentheses
    bool outerApply = false, crossApply = false;
};

// The first LATERAL view or APPLY in the statement from token start on; false when there is
// none.
bool findLateral(const std::vector<Token> &t, std::size_t start, Lateral &found) {
    for (std::size_t i = start; i < t.size(); ++i) {
        if (t[i].kind != TokenKind::Word)
            continue;
        const std::size_t next = significantFrom(t, i + 1);
        if (next >= t.size())
            return false;
        if ((t[i].is("CROSS") || t[i].is("OUTER")) && t[next].is("APPLY")) {
            found = {};
            found.keyword = i;
            found.apply = next;
            found.crossApply = t[i].is("CROSS");
            found.outerApply = !found.crossApply;
            found.open = significantFrom(t, next + 1);
            if (found.open >= t.size() || !t[found.open].isOp("(") || !opensQuery(t, found.open))
                notOffered(std::string(t[i].is("CROSS") ? "CROSS" : "OUTER") +
                           " APPLY of a table or a collection");
        } else if (t[i].is("LATERAL") && t[next].isOp("(") && opensQuery(t, next)) {
            found = {};
            found.keyword = i;
            found.open = next;
        } else {
            continue;
        }
        found.close = closingParenthesis(t, found.open);
        if (found.close >= t.size())
            refuseStatement("ORA-00907: missing right parenthesis");
        return true;
    }
    return false;
}

// The query level a lateral view is a source of: its SELECT and FROM, where its sources end,
// and the view among them; false when the view stands outside a FROM clause (then it is no
// view, and the statement is answered as the words stand).
struct LateralLevel {
    std::size_t select = 0, from = 0, end = 0;
    FromClause clause;
    Source self;
};
bool levelOf(const std::vector<Token> &t, const Lateral &lateral, LateralLevel &level) {
    // The query level the view is a source of: its SELECT, FROM and end.
    std::size_t levelStart = 0, levelEnd = t.size();
    for (std::size_t j = lateral.keyword, depth = 0; j-- > 0;) {
        if (t[j].isOp(")"))
            ++depth;
        else if (t[j].isOp("(") && depth-- == 0) {
            levelStart = j + 1;
            levelEnd = closingParenthesis(t, j);
            break;
        }
    }
    std::size_t select = t.size(), from = t.size();
    for (std::size_t j = levelStart, depth = 0; j < lateral.keyword; ++j) {
        depth += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
        if (depth == 0 && t[j].is("SELECT"))
            select = j;
        else if (depth == 0 && t[j].is("FROM") && select < t.size())
            from = j;
    }
    if (from >= t.size())
        return false;
    std::size_t end = lateral.close + 1;
    for (int depth = 0; end < levelEnd; ++end) {
        depth += t[end].isOp("(") ? 1 : t[end].isOp(")") ? -1 : 0;
        if (depth == 0 && isAnyWord(t[end], {"UNION", "INTERSECT", "MINUS", "EXCEPT"}))
            break;
    }
    level.clause = readFrom(t, from, end);
    const auto self = std::find_if(level.clause.sources.begin(), level.clause.sources.end(),
                                   [&](const Source &s) { return s.first == lateral.open; });
    if (self == level.clause.sources.end())
        return false;
    level.select = select;
    level.from = from;
    level.end = end;
    level.self = *self;
    return true;
}

// Rewrites the first lateral view of the statement; false when there is none.
bool rewriteFirstLateral(std::vector<Token> &t, const DialectContext &context, int number) {
    Lateral lateral;
    LateralLevel level;
    for (std::size_t start = 0;; start = lateral.open + 1) {
        if (!findLateral(t, start, lateral))
            return false;
        if (levelOf(t, lateral, level))
            break;
    }
    const std::size_t select = level.select, from = level.from, end = level.end;
    const FromClause &clause = level.clause;
    const std::size_t aliasAt = level.self.aliasAt;
    if (aliasAt < t.size() && significantBefore(t, aliasAt) < t.size() &&
        t[significantBefore(t, aliasAt)].is("AS"))
        refuseStatement("ORA-00933: SQL command not properly ended");
    const std::string alias =
        aliasAt < t.size() ? t[aliasAt].text : "BM_LATERAL" + std::to_string(number);
    const std::string qualifier = aliasAt < t.size() ? storedName(t[aliasAt]) : std::string();
    const std::vector<std::string> columns = viewColumns(t, lateral.open, lateral.close, context);

    std::vector<std::string> out;
    out.reserve(t.size());
    for (const Token &token : t)
        out.push_back(token.text);
    const auto reading = [&](std::size_t column) {
        return "json_extract(" + alias + ".value, '$[" + std::to_string(column) + "]')";
    };
    const auto spelledOut = [&] {
        std::string list;
        for (std::size_t c = 0; c < columns.size(); ++c)
            list += (c ? ", " : "") + reading(c) + " AS " + quoteName(columns[c]);
        return list;
    };
    const auto columnIndex = [&](const std::string &name) {
        return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                        columns.begin());
    };
    const auto blank = [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k <= last; ++k)
            out[k].clear();
    };
    std::vector<bool> changed(t.size(), false);

    // The view's columns by its alias: alias.column and alias.*, wherever the level reads
    // them (later lateral views included).
    for (std::size_t i = select; !qualifier.empty() && i < end; ++i) {
        if (i == lateral.open) {
            i = lateral.close;
            continue;
        }
        if (!isNameToken(t[i]) || storedName(t[i]) != qualifier)
            continue;
        const std::size_t dot = significantFrom(t, i + 1);
        const std::size_t before = significantBefore(t, i);
        if (dot >= end || !t[dot].isOp(".") || (before < t.size() && t[before].isOp(".")))
            continue;
        const std::size_t member = significantFrom(t, dot + 1);
        if (member >= end)
            continue;
        if (t[member].isOp("*")) {
            blank(i, member);
            out[i] = spelledOut();
        } else if (isNameToken(t[member]) || t[member].kind == TokenKind::Word) {
            const std::size_t c = columnIndex(storedName(t[member]));
            if (c == columns.size())
                refuseStatement("ORA-00904: \"" + qualifier + "\".\"" + storedName(t[member]) +
                                "\": invalid identifier");
            blank(i, member);
            out[i] = reading(c);
        } else {
            continue;
        }
        changed[i] = true;
        i = member;
    }

    // Unqualified names of the view's columns, in the level's own clauses (not in its other
    // sources, nor in subqueries, whose own tables come first).
    std::vector<std::string> selectAliases;
    std::vector<std::string> otherColumns;
    bool otherColumnsRead = false;
    const auto readOtherColumns = [&] {
        otherColumnsRead = true;
        for (const Source &source : clause.sources) {
            if (source.first == lateral.open || source.function)
                continue;
            std::vector<std::string> names;
            if (source.view)
                names = selectListHeadings(
                    std::vector<Token>(t.begin() + static_cast<std::ptrdiff_t>(source.first) + 1,
                                       t.begin() + static_cast<std::ptrdiff_t>(source.last)));
            else if (context.columnsOf)
                names = context.columnsOf(joinTokens(t, source.first, source.last + 1));
            for (std::string &name : names)
                otherColumns.push_back(upperAscii(name));
        }
    };
    const auto rewriteNames = [&](std::size_t first, std::size_t to, bool orderBy) {
        for (std::size_t i = first; i < to; ++i) {
            if (t[i].isOp("(") && opensQuery(t, i)) {
                i = closingParenthesis(t, i);
                continue;
            }
            if (!isNameToken(t[i]) || changed[i] || out[i].empty())
                continue;
            const std::string name = storedName(t[i]);
            const std::size_t c = columnIndex(name);
            if (c == columns.size())
                continue;
            const std::size_t before = significantBefore(t, i), after = significantFrom(t, i + 1);
            if ((before < t.size() && t[before].isOp(".")) ||
                (after < t.size() && (t[after].isOp(".") || t[after].isOp("("))) ||
                isAliasPosition(t, i) ||
                (orderBy && std::find(selectAliases.begin(), selectAliases.end(), name) !=
                                selectAliases.end()))
                continue;
            if (!otherColumnsRead)
                readOtherColumns();
            if (std::find(otherColumns.begin(), otherColumns.end(), name) != otherColumns.end())
                refuseStatement("ORA-00918: column ambiguously defined");
            out[i] = reading(c);
            changed[i] = true;
        }
    };
    // The select list, item by item: a * spelled out; an item that now reads the view keeps
    // the heading Oracle gives it.
    for (const auto &[itemStart, i] : selectItems(t, select, from)) {
        const std::size_t last = significantBefore(t, i);
        if (last < t.size() && t[last].isOp("*") && significantFrom(t, itemStart) == last) {
            std::string list;
            for (const Source &source : clause.sources) {
                std::string part;
                if (source.first == lateral.open)
                    part = spelledOut();
                else if (!source.qualifier.empty())
                    part =
                        (source.aliasAt < t.size() ? t[source.aliasAt].text : t[source.last].text) +
                        ".*";
                else
                    notOffered("SELECT * beside a LATERAL or APPLY inline view, with an inline "
                               "view or table function that has no alias");
                list += (list.empty() ? "" : ", ") + part;
            }
            out[last] = list;
        } else if (last < t.size() && last >= itemStart) {
            const std::string heading = headingOf(t, itemStart, i);
            const bool aliased =
                isNameToken(t[last]) && last > itemStart && isAliasPosition(t, last);
            if (aliased)
                selectAliases.push_back(storedName(t[last]));
            rewriteNames(itemStart, aliased ? last : i, false);
            bool reads = false;
            for (std::size_t k = itemStart; k < i; ++k)
                reads = reads || changed[k];
            if (reads && !aliased && !heading.empty())
                out[last] += " AS " + quoteName(heading);
        }
    }
    for (const auto &[first, to] : clause.conditions)
        rewriteNames(first, to, false);
    const std::size_t orderBy = [&] {
        for (std::size_t j = clause.end, depth = 0; j < end; ++j) {
            depth += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
            if (depth == 0 && t[j].is("ORDER"))
                return j;
        }
        return end;
    }();
    rewriteNames(clause.end, orderBy, false);
    rewriteNames(orderBy, end, true);

    // The view itself: its rows as one JSON array for each row before it, spread out again.
    std::string names;
    for (std::size_t c = 0; c < columns.size(); ++c)
        names += (c ? ", " : "") + std::string("BM_C") + std::to_string(c + 1);
    out[lateral.keyword] = lateral.crossApply ? "CROSS" : lateral.outerApply ? "LEFT" : "";
    if (lateral.apply)
        out[lateral.apply] = "JOIN";
    out[lateral.open] = "json_each((WITH BM_LATERAL_ROWS (" + names + ") AS (";
    out[lateral.close] = ") SELECT json_group_array(json_array(" + names +
                         ")) FROM BM_LATERAL_ROWS))" + (aliasAt < t.size() ? "" : " " + alias);
    if (lateral.outerApply)
        out[aliasAt < t.size() ? aliasAt : lateral.close] += " ON 1 = 1";
    std::string text;
    for (const std::string &piece : out)
        text += piece;
    t = tokenize(text);
    return true;
}

} // namespace

void rewriteLateralViews(std::vector<Token> &tokens, const DialectContext &context) {
    if (!mentionsWord(tokens, {"LATERAL", "APPLY"}))
        return;
    for (int number = 1; rewriteFirstLateral(tokens, context, number); ++number)
        ;
}

} // namespace bm::db::dialect
