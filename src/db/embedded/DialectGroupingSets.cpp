// GROUP BY ROLLUP (…), CUBE (…) and GROUPING SETS (…), which SQLite lacks: the query becomes
// one query per grouping set, joined by UNION ALL. In each, the grouped expressions outside the
// set are null wherever the select list and HAVING name them outside an aggregate, GROUPING(e)
// is 1 for them and 0 for the others, GROUPING_ID(e, …) the number those bits make, and
// GROUP_ID() 0. An ORDER BY of the query orders the whole.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"

namespace bm::db::dialect {

namespace {

using Expression = std::vector<Token>; // its significant tokens
using Set = std::vector<Expression>;

// Trivia is dropped so that expressions compare token by token, whatever their spacing or
// comments; the range is clamped to the vector, so a "to" past its end is harmless.
Expression significantTokens(const std::vector<Token> &tokens, std::size_t from, std::size_t to) {
    Expression e;
    for (std::size_t i = from; i < to && i < tokens.size(); ++i)
        if (!tokens[i].isTrivia())
            e.push_back(tokens[i]);
    return e;
}

// Words compare without regard to case, so deptno matches DEPTNO; every other kind, quoted names
// and strings included, must match exactly.
bool sameTokens(const Token &a, const Token &b) {
    return a.kind == b.kind && (a.kind == TokenKind::Word ? upperAscii(a.text) == upperAscii(b.text)
                                                          : a.text == b.text);
}

// Equal only at equal length, so e.deptno (three tokens) never equals deptno (one).
bool sameExpression(const Expression &a, const Expression &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameTokens(a[i], b[i]))
            return false;
    return true;
}

// A set written (a, b) or a; () is the empty set.
Set setOf(const Expression &item) {
    // The outer parentheses count only when they enclose the whole item: in (a) + (b) the depth
    // falls to 0 at the first ")", which is not the last token, so the item stays one expression.
    if (item.size() >= 2 && item.front().isOp("(") && item.back().isOp(")")) {
        int depth = 0;
        bool whole = true;
        for (std::size_t i = 0; i < item.size() && whole; ++i) {
            depth += item[i].isOp("(") ? 1 : item[i].isOp(")") ? -1 : 0;
            // whole holds while the depth stays above zero at every token before the last.
            whole = depth > 0 || i == item.size() - 1;
        }
        if (whole)
            return topLevelItems(item, 1, item.size() - 1);
    }
    return {item};
}

// The grouping sets one element of GROUP BY stands for.
std::vector<Set> setsOf(const Expression &element) {
    // An element that is none of the three is a set of its own: GROUP BY deptno stands for the one
    // set {deptno}.
    const bool rollup = !element.empty() && element.front().is("ROLLUP");
    const bool cube = !element.empty() && element.front().is("CUBE");
    const bool sets = element.size() > 1 && element.front().is("GROUPING") && element[1].is("SETS");
    if (!rollup && !cube && !sets)
        return {Set{element}};
    // GROUPING SETS has two words before its "(", ROLLUP and CUBE one.
    const std::size_t open = sets ? 2 : 1;
    // The keyword(s) must be followed at once by "(", and the element must end with ")".
    if (element.size() < open + 2 || !element[open].isOp("(") || !element.back().isOp(")"))
        refuseStatement("ORA-00907: missing right parenthesis");
    const std::vector<Expression> items = topLevelItems(element, open + 1, element.size() - 1);
    std::vector<Set> out;
    if (sets) {
        for (const Expression &item : items) {
            // A set of GROUPING SETS may be a ROLLUP or CUBE itself.
            if (!item.empty() && (item.front().is("ROLLUP") || item.front().is("CUBE")))
                for (const Set &s : setsOf(item))
                    out.push_back(s);
            else
                out.push_back(setOf(item));
        }
        return out;
    }
    // Each unit is a set, so a parenthesised item such as (b, c) is kept or dropped as one.
    std::vector<Set> units;
    for (const Expression &item : items)
        units.push_back(setOf(item));
    if (rollup) {
        // ROLLUP gives every prefix of its units, longest first, units.size() + 1 sets in all:
        // ROLLUP(a, (b, c)) gives {a, b, c}, {a} and {}.
        for (std::size_t n = units.size() + 1; n-- > 0;) {
            Set s;
            for (std::size_t k = 0; k < n; ++k)
                s.insert(s.end(), units[k].begin(), units[k].end());
            out.push_back(std::move(s));
        }
        return out;
    }
    // Twelve units make 4096 subsets, the same bound the statement puts on its count of sets.
    if (units.size() > 12)
        refuseStatement("The embedded engine makes a CUBE of up to 12 expressions.");
    // CUBE: every subset, the fullest first.
    const std::size_t all = (std::size_t(1) << units.size()) - 1;
    // The first unit is the mask's highest bit, so counting down from all gives CUBE(a, b) as
    // masks 3, 2, 1, 0: {a, b}, {a}, {b}, {}.
    for (std::size_t mask = all + 1; mask-- > 0;) {
        Set s;
        for (std::size_t k = 0; k < units.size(); ++k)
            if (mask & (std::size_t(1) << (units.size() - 1 - k)))
                s.insert(s.end(), units[k].begin(), units[k].end());
        out.push_back(std::move(s));
    }
    return out;
}

// Membership by sameExpression, used both for one set and for the list of all grouped expressions.
bool contains(const Set &set, const Expression &e) {
    for (const Expression &x : set)
        if (sameExpression(x, e))
            return true;
    return false;
}

// Tokens are joined with single spaces; the SQL built from them is tokenized again, so the spacing
// written is not kept.
std::string text(const Expression &tokens, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < tokens.size(); ++i)
        out += (i > from ? " " : "") + tokens[i].text;
    return out;
}

// A part of the query (its select list, its HAVING) for one grouping set.
// A whole item of a select list made null keeps its name (ORDER BY may name it).
std::string forSet(const Expression &part, const Set &set, const std::vector<Expression> &grouped,
                   bool selectList) {
    // The part is rebuilt as text, with a space before each piece, so that a replaced token never
    // runs into its neighbours.
    std::string out;
    for (std::size_t i = 0; i < part.size();) {
        const Token &t = part[i];
        const bool call = i + 1 < part.size() && part[i + 1].isOp("(");
        // Each branch knows which expressions it groups, so these calls become a constant.
        if (call && (t.is("GROUPING") || t.is("GROUPING_ID") || t.is("GROUP_ID"))) {
            // The "(" at i + 1 raises the depth to 1; close stops on the call's matching ")".
            std::size_t close = i + 1;
            for (int depth = 0; close < part.size(); ++close) {
                depth += part[close].isOp("(") ? 1 : part[close].isOp(")") ? -1 : 0;
                if (depth == 0)
                    break;
            }
            // GROUP_ID stays 0.
            long long value = 0;
            if (!t.is("GROUP_ID")) {
                const std::vector<Expression> arguments = topLevelItems(part, i + 2, close);
                // GROUPING takes exactly one argument, GROUPING_ID one or more.
                if (arguments.empty() || (t.is("GROUPING") && arguments.size() != 1))
                    refuseStatement("ORA-00909: invalid number of arguments");
                for (const Expression &a : arguments) {
                    // An argument must be one of the expressions grouped by some set, compared
                    // token by token.
                    if (!contains(grouped, a))
                        refuseStatement(
                            "ORA-30481: GROUPING function only supported with GROUP BY CUBE "
                            "or ROLLUP");
                    // Each argument adds one bit, the first argument the highest: in the branch
                    // for {a}, GROUPING_ID(a, b) is 0 * 2 + 0 = 0, then 0 * 2 + 1 = 1.
                    value = value * 2 + (contains(set, a) ? 0 : 1);
                }
            }
            out += " " + std::to_string(value) + " ";
            i = close + 1;
            continue;
        }
        // Tested before the grouped expressions, so a nulled column inside the call, as in
        // SUM(deptno), is copied and still summed.
        if (call && isAggregateName(t)) {
            // The aggregate as written: its columns are the group's rows'.
            std::size_t close = i + 1;
            for (int depth = 0; close < part.size(); ++close) {
                depth += part[close].isOp("(") ? 1 : part[close].isOp(")") ? -1 : 0;
                if (depth == 0)
                    break;
            }
            // The call is copied up to and including its ")", and the scan goes on after it.
            out += " " + text(part, i, close + 1);
            i = close + 1;
            continue;
        }
        bool replaced = false;
        // The first grouped expression that matches here wins; expressions this set groups are
        // skipped, so they keep their values.
        for (const Expression &e : grouped) {
            if (contains(set, e) || i + e.size() > part.size())
                continue;
            bool match = true;
            for (std::size_t k = 0; k < e.size() && match; ++k)
                match = sameTokens(part[i + k], e[k]);
            // Not a part of a longer name (x.deptno is not deptno of another table).
            if (match && i > 0 && part[i - 1].isOp("."))
                match = false;
            // The same test after the match: in a branch that nulls e, the e of e.deptno stays.
            if (match && i + e.size() < part.size() && part[i + e.size()].isOp("."))
                match = false;
            if (match) {
                out += " NULL";
                // An expression that forms a whole select item is bounded by the list's start, a
                // comma or DISTINCT, and by the end or a comma. It takes its last name as alias,
                // so e.deptno becomes NULL AS deptno. An item with an alias of its own is not
                // whole, and the alias written stays.
                const bool wholeItem =
                    (i == 0 || part[i - 1].isOp(",") || part[i - 1].is("DISTINCT")) &&
                    (i + e.size() == part.size() || part[i + e.size()].isOp(","));
                const Token &last = e.back();
                if (selectList && wholeItem &&
                    (last.kind == TokenKind::Word || last.kind == TokenKind::QuotedName))
                    out += " AS " + last.text;
                i += e.size();
                replaced = true;
                break;
            }
        }
        // Any other token is copied as it is.
        if (!replaced)
            out += " " + part[i++].text;
    }
    return out;
}

} // namespace

void rewriteGroupingSets(std::vector<Token> &tokens) {
    // A cheap test on the words; a statement without them is left untouched.
    if (!mentionsWord(tokens, {"ROLLUP", "CUBE", "SETS"}))
        return;
    // From here on, indices are into t, the significant tokens.
    const Expression t = significantTokens(tokens, 0, tokens.size());
    // The main query's clauses, at the top level.
    std::size_t select = t.size(), from = t.size(), where = t.size(), group = t.size(),
                having = t.size(), order = t.size(), tail = t.size();
    // A clause's position stays t.size() when the clause is absent. Only the first of each at
    // depth 0 counts, and words before SELECT, such as a WITH clause, are passed over.
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].isOp("(")) {
            ++depth;
            continue;
        }
        if (t[i].isOp(")")) {
            --depth;
            continue;
        }
        if (depth != 0)
            continue;
        if (t[i].is("SELECT") && select == t.size())
            select = i;
        else if (select == t.size())
            continue;
        else if (t[i].is("UNION") || t[i].is("INTERSECT") || t[i].is("MINUS") || t[i].is("EXCEPT"))
            return; // a compound query: left as it stands
        else if (t[i].is("FROM") && from == t.size())
            from = i;
        else if (t[i].is("WHERE") && where == t.size())
            where = i;
        else if (t[i].is("GROUP") && i + 1 < t.size() && t[i + 1].is("BY") && group == t.size())
            group = i;
        else if (t[i].is("HAVING") && having == t.size())
            having = i;
        else if (t[i].is("ORDER") && i + 1 < t.size() && t[i + 1].is("BY") && order == t.size())
            order = i;
        else if ((t[i].is("FETCH") || t[i].is("OFFSET") || t[i].isOp(";")) && tail == t.size())
            tail = i;
    }
    // Without a GROUP BY after FROM, there is nothing to expand.
    if (select == t.size() || from == t.size() || group == t.size() || group < from)
        return;
    // GROUP BY's elements run to the first of HAVING, ORDER BY, FETCH, OFFSET or ";".
    const std::size_t groupEnd = std::min({having, order, tail});
    // group + 2 skips GROUP and BY.
    const std::vector<Expression> elements = topLevelItems(t, group + 2, groupEnd);
    bool special = false;
    for (const Expression &e : elements)
        special = special ||
                  (!e.empty() && (e.front().is("ROLLUP") || e.front().is("CUBE") ||
                                  (e.front().is("GROUPING") && e.size() > 1 && e[1].is("SETS"))));
    // A GROUP BY of plain expressions only is left to SQLite as written.
    if (!special)
        return;
    // The sets: every combination of one set of each element.
    std::vector<Set> sets{Set{}};
    for (const Expression &element : elements) {
        std::vector<Set> next;
        for (const Set &base : sets)
            for (const Set &s : setsOf(element)) {
                Set joined = base;
                for (const Expression &e : s)
                    if (!contains(joined, e))
                        joined.push_back(e);
                next.push_back(std::move(joined));
            }
        sets = std::move(next);
        // The limit is checked after each element, before the next one can multiply the sets
        // again.
        if (sets.size() > 4096)
            refuseStatement("The embedded engine makes up to 4096 grouping sets.");
    }
    // Every expression that any set groups, in the order first seen; forSet nulls it in each
    // branch whose set lacks it.
    std::vector<Expression> grouped;
    for (const Set &s : sets)
        for (const Expression &e : s)
            if (!contains(grouped, e))
                grouped.push_back(e);

    // The select list starts right after SELECT, so a DISTINCT stays in it, where forSet takes it
    // as the start of the first item.
    const std::size_t distinctAt = select + 1;
    const Expression selectList(t.begin() + std::ptrdiff_t(distinctAt),
                                t.begin() + std::ptrdiff_t(from));
    // FROM and WHERE are the same in every branch.
    const std::string fromWhere = text(t, from, group);
    // HAVING runs to ORDER BY or the tail; the part is empty when there is no HAVING, since having
    // is then t.size().
    const Expression havingPart =
        having < std::min(order, tail)
            ? Expression(t.begin() + std::ptrdiff_t(having + 1),
                         t.begin() + std::ptrdiff_t(std::min(order, tail)))
            : Expression();
    std::string sql = text(t, 0, select); // a WITH clause before the query
    // Each set becomes one SELECT branch, in the order the sets were made.
    for (std::size_t n = 0; n < sets.size(); ++n) {
        const Set &set = sets[n];
        sql += n ? " UNION ALL SELECT" : " SELECT";
        sql += forSet(selectList, set, grouped, true) + " " + fromWhere;
        // The empty set, a grand total, gets no GROUP BY, so its aggregates make one row over all
        // rows.
        if (!set.empty()) {
            sql += " GROUP BY ";
            for (std::size_t k = 0; k < set.size(); ++k)
                sql += (k ? ", " : "") + text(set[k], 0, set[k].size());
        }
        // HAVING is rewritten the same way, but without aliases.
        if (!havingPart.empty())
            sql += " HAVING" + forSet(havingPart, set, grouped, false);
    }
    // ORDER BY, FETCH, OFFSET and ";" come once, after the last branch, so they apply to the whole
    // UNION ALL; nulled whole items keep their name for this ORDER BY.
    sql += " " + text(t, std::min(order, tail), t.size());
    tokens = tokenize(sql);
}

} // namespace bm::db::dialect
