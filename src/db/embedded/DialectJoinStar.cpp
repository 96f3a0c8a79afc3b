// SELECT * over joins with USING or NATURAL: Oracle shows the join's columns first, once each,
// then the other columns of each table in the order the tables are joined; SQLite keeps each
// table's columns in place. The * is written out in Oracle's order.

#include "db/embedded/DialectLevels.h"

#include <algorithm>

namespace bm::db::dialect {

namespace {

// A column of the joined rows: a table's (qualified by its alias) or a join column (none).
struct JoinedColumn {
    std::string qualifier;
    std::string name; // as stored
};

bool sameName(const std::string &a, const std::string &b) {
    return upperAscii(a) == upperAscii(b);
}

// Whether the item is one of the words (a group is none).
bool isOneOf(const Item &item, std::initializer_list<std::string_view> words) {
    return item.token && isAnyWord(*item.token, words);
}

bool endsFrom(const Item &item) {
    return isOneOf(item, {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "FETCH",
                          "OFFSET", "UNION", "INTERSECT", "MINUS", "EXCEPT"}) ||
           item.isOp(";");
}

} // namespace

void rewriteJoinStar(const std::vector<Token> &tokens, const std::vector<Item> &items,
                     const DialectContext &context, Insertions &edits) {
    if (!context.columnsOf)
        return;
    // SELECT [DISTINCT | UNIQUE | ALL] * FROM
    std::size_t i = 0;
    while (i < items.size() && items[i].trivia())
        ++i;
    if (i >= items.size() || !isWord(items[i], "SELECT"))
        return;
    std::size_t star = nextSignificant(items, i);
    if (star != std::string::npos && (isWord(items[star], "DISTINCT") ||
                                      isWord(items[star], "UNIQUE") || isWord(items[star], "ALL")))
        star = nextSignificant(items, star);
    if (star == std::string::npos || !items[star].isOp("*"))
        return;
    const std::size_t from = nextSignificant(items, star);
    if (from == std::string::npos || !isWord(items[from], "FROM"))
        return;

    std::vector<JoinedColumn> columns;
    bool joinedByName = false;
    // Reads "name [alias]" at k: the table's columns with their alias, or false when the source
    // is no table the schema knows (an inline view, a function).
    const auto readTable = [&](std::size_t &k, std::vector<JoinedColumn> &out) {
        if (k == std::string::npos || !items[k].isName())
            return false;
        std::string name = items[k].token->text, alias = name;
        std::size_t next = nextSignificant(items, k);
        if (next != std::string::npos && items[next].isOp(".")) {
            const std::size_t member = nextSignificant(items, next);
            if (member == std::string::npos || !items[member].isName())
                return false;
            name += "." + items[member].token->text;
            alias = items[member].token->text;
            next = nextSignificant(items, member);
        }
        if (next != std::string::npos && items[next].isName() &&
            !isOneOf(items[next], {"JOIN", "NATURAL", "INNER", "LEFT", "RIGHT", "FULL", "CROSS",
                                   "USING", "ON", "OUTER"})) {
            alias = items[next].token->text;
            next = nextSignificant(items, next);
        }
        const std::vector<std::string> known = context.columnsOf(name);
        if (known.empty())
            return false;
        for (const std::string &column : known)
            out.push_back({alias, column});
        k = next;
        return true;
    };

    std::size_t k = nextSignificant(items, from);
    if (!readTable(k, columns))
        return;
    while (k != std::string::npos && !endsFrom(items[k])) {
        bool natural = false;
        if (isWord(items[k], "NATURAL")) {
            natural = true;
            k = nextSignificant(items, k);
        }
        // [INNER | CROSS | LEFT | RIGHT | FULL] [OUTER] JOIN
        while (k != std::string::npos &&
               isOneOf(items[k], {"INNER", "CROSS", "LEFT", "RIGHT", "FULL", "OUTER"}))
            k = nextSignificant(items, k);
        if (k == std::string::npos || !isWord(items[k], "JOIN"))
            return; // a comma join or anything else: left as it is
        k = nextSignificant(items, k);
        std::vector<JoinedColumn> right;
        if (!readTable(k, right))
            return;
        std::vector<std::string> using_;
        if (natural) {
            for (const JoinedColumn &r : right)
                if (std::any_of(columns.begin(), columns.end(),
                                [&](const JoinedColumn &l) { return sameName(l.name, r.name); }))
                    using_.push_back(r.name);
        } else if (k != std::string::npos && isWord(items[k], "USING")) {
            const std::size_t list = nextSignificant(items, k);
            if (list == std::string::npos || items[list].token)
                return;
            for (const auto &item : topLevelItems(tokens, items[list].first + 1, items[list].last))
                for (const Token &t : item)
                    if (!t.isTrivia())
                        using_.push_back(storedName(t));
            k = nextSignificant(items, list);
        } else if (k != std::string::npos && isWord(items[k], "ON")) {
            // The condition runs to the next join or the end of FROM.
            k = nextSignificant(items, k);
            while (
                k != std::string::npos && !endsFrom(items[k]) &&
                !isOneOf(items[k], {"JOIN", "NATURAL", "INNER", "LEFT", "RIGHT", "FULL", "CROSS"}))
                k = nextSignificant(items, k);
        }
        if (!using_.empty())
            joinedByName = true;
        const auto isJoinColumn = [&](const JoinedColumn &c) {
            return std::any_of(using_.begin(), using_.end(),
                               [&](const std::string &u) { return sameName(u, c.name); });
        };
        std::vector<JoinedColumn> joined;
        for (const std::string &u : using_)
            joined.push_back({"", u});
        for (const JoinedColumn &c : columns)
            if (!isJoinColumn(c))
                joined.push_back(c);
        for (const JoinedColumn &c : right)
            if (!isJoinColumn(c))
                joined.push_back(c);
        columns = std::move(joined);
    }
    if (!joinedByName)
        return;
    std::string list;
    for (const JoinedColumn &c : columns)
        list += (list.empty() ? "" : ", ") +
                (c.qualifier.empty()
                     ? quoteName(c.name)
                     : c.qualifier + "." + quoteName(c.name) + " AS " + quoteName(c.name));
    edits.replace[items[star].first] = list;
}

} // namespace bm::db::dialect
