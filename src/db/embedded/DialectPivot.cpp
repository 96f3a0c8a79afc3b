// source PIVOT (agg(expr) [AS a], … FOR column IN (value [AS name], …)) as Oracle reads it: a
// row for each set of the source's other columns, and a column for each value and aggregate.
// It becomes a query of the source grouped by those other columns, each new column the
// aggregate of the expression where the column holds the value (conditional aggregates). The
// new columns are named as Oracle names them: the value's name (a text value without its
// quotes), joined with _ to the aggregate's alias when it has one.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"

namespace bm::db::dialect {

namespace {

struct Aggregate {
    std::string function, argument, alias; // COUNT(*) has the argument "*"
};

struct PivotValue {
    std::string text, name;
};

std::string significantText(const std::vector<Token> &tokens) {
    std::string out;
    for (const Token &t : tokens)
        if (!t.isTrivia())
            out += (out.empty() ? "" : " ") + t.text;
    return out;
}

// The name Oracle gives a column made for a value: its alias, or the value as written (a text
// without its quotes).
std::string valueName(const std::vector<Token> &item, std::string &value) {
    std::vector<Token> t;
    for (const Token &token : item)
        if (!token.isTrivia())
            t.push_back(token);
    if (t.empty())
        refuseStatement("ORA-00936: missing expression");
    std::size_t end = t.size();
    std::string alias;
    if (t.size() >= 2 &&
        (t.back().kind == TokenKind::Word || t.back().kind == TokenKind::QuotedName) &&
        !t.back().is("NULL")) {
        alias = storedName(t.back());
        end = t.size() - 1;
        if (end > 0 && t[end - 1].is("AS"))
            --end;
    }
    value = significantText(std::vector<Token>(t.begin(), t.begin() + std::ptrdiff_t(end)));
    if (!alias.empty())
        return alias;
    if (end == 1 && t[0].kind == TokenKind::String)
        return unquote(t[0]);
    std::string name;
    for (std::size_t i = 0; i < end; ++i)
        name += upperAscii(t[i].text);
    return name;
}

// Where the source of a PIVOT or UNPIVOT that ends at last begins: a query in parentheses, or
// [schema.]table.
std::size_t sourceStart(const std::vector<Token> &tokens, std::size_t last) {
    std::size_t first = last;
    if (tokens[last].isOp(")")) {
        int depth = 0;
        for (std::size_t i = last + 1; i-- > 0;) {
            depth += tokens[i].isOp(")") ? 1 : tokens[i].isOp("(") ? -1 : 0;
            if (depth == 0)
                return i;
        }
        return first;
    }
    while (first >= 2 && tokens[significantBefore(tokens, first)].isOp("."))
        first = significantBefore(tokens, significantBefore(tokens, first));
    return first;
}

// The columns of the source from first to last, as the engine reads it.
std::vector<std::string> sourceColumns(const std::vector<Token> &tokens, std::size_t first,
                                       std::size_t last, const DialectContext &context) {
    if (!context.columnsOf)
        return {};
    const std::string table =
        tokens[last].isOp(")")
            ? "(" + translateStatement(tokenize(joinTokens(tokens, first + 1, last)), context) + ")"
            : joinTokens(tokens, first, last + 1);
    return context.columnsOf(table);
}

// source UNPIVOT [INCLUDE | EXCLUDE NULLS] (value FOR name IN (column [AS 'text'], …)): a row
// for each source row and column, the column's name (or text) in name and its value in value,
// rows with a null value left out unless INCLUDE NULLS; in the source's order, column by column.
void rewriteUnpivot(std::vector<Token> &tokens, std::size_t u, const DialectContext &context) {
    const std::size_t last = significantBefore(tokens, u);
    if (last >= tokens.size())
        refuseStatement("ORA-00903: invalid table name");
    const std::size_t first = sourceStart(tokens, last);
    bool includeNulls = false;
    std::size_t open = significantFrom(tokens, u + 1);
    if (open < tokens.size() && (tokens[open].is("INCLUDE") || tokens[open].is("EXCLUDE"))) {
        includeNulls = tokens[open].is("INCLUDE");
        open = significantFrom(tokens, significantFrom(tokens, open + 1) + 1); // past NULLS
    }
    if (open >= tokens.size() || !tokens[open].isOp("("))
        refuseStatement("ORA-00906: missing left parenthesis");
    const std::size_t close = closingParenthesis(tokens, open);
    const std::size_t value = significantFrom(tokens, open + 1);
    const std::size_t forAt = significantFrom(tokens, value + 1);
    const std::size_t name = significantFrom(tokens, forAt + 1);
    const std::size_t in = significantFrom(tokens, name + 1);
    const std::size_t listOpen = significantFrom(tokens, in + 1);
    if (close >= tokens.size() || listOpen >= close || tokens[value].isOp("(") ||
        !tokens[forAt].is("FOR") || tokens[name].isOp("("))
        refuseStatement("UNPIVOT of several value or name columns is not offered by the embedded "
                        "engine; an Oracle database runs it.");
    if (!tokens[in].is("IN") || !tokens[listOpen].isOp("("))
        refuseStatement("ORA-00906: missing left parenthesis");
    const std::string valueColumn = quoteName(storedName(tokens[value]));
    const std::string nameColumn = quoteName(storedName(tokens[name]));
    std::vector<std::pair<std::string, std::string>> columns; // column, its text
    for (const std::vector<Token> &item :
         topLevelItems(tokens, listOpen + 1, closingParenthesis(tokens, listOpen))) {
        std::vector<Token> t;
        for (const Token &token : item)
            if (!token.isTrivia())
                t.push_back(token);
        if (t.empty() || t.front().isOp("("))
            refuseStatement("UNPIVOT of several value or name columns is not offered by the "
                            "embedded engine; an Oracle database runs it.");
        const std::string column = storedName(t.front());
        columns.emplace_back(quoteName(column), t.size() > 1 ? t.back().text : quoteString(column));
    }
    // The source's other columns go with each row.
    std::string others;
    for (const std::string &c : sourceColumns(tokens, first, last, context)) {
        bool unpivoted = false;
        for (const auto &column : columns)
            unpivoted = unpivoted || column.first == quoteName(upperAscii(c));
        if (!unpivoted)
            others += quoteName(c) + ", ";
    }
    const std::string source = joinTokens(tokens, first, last + 1);
    std::string branches;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const auto &[column, text] = columns[k];
        branches += (k ? " UNION ALL " : "") + std::string("SELECT ") + others + text + " AS " +
                    nameColumn + ", " + column + " AS " + valueColumn + ", BM$ROW, " +
                    std::to_string(k) +
                    " AS BM$COLUMN FROM (SELECT *, ROW_NUMBER() OVER () AS BM$ROW FROM " + source +
                    ")" + (includeNulls ? std::string() : " WHERE " + column + " IS NOT NULL");
    }
    const std::string query = "(SELECT " + others + nameColumn + ", " + valueColumn + " FROM (" +
                              branches + ") ORDER BY BM$ROW, BM$COLUMN)";
    tokens = tokenize(joinTokens(tokens, 0, first) + query + " " + joinTokens(tokens, close + 1));
}

} // namespace

void rewritePivot(std::vector<Token> &tokens, const DialectContext &context) {
    if (!mentionsWord(tokens, {"PIVOT", "UNPIVOT"}))
        return;
    for (std::size_t p = 0; p < tokens.size(); ++p) {
        if (tokens[p].is("UNPIVOT")) {
            rewriteUnpivot(tokens, p, context);
            p = 0;
            continue;
        }
        if (!tokens[p].is("PIVOT"))
            continue;
        std::size_t open = significantFrom(tokens, p + 1);
        if (open < tokens.size() && tokens[open].is("XML"))
            refuseStatement("PIVOT XML is not offered by the embedded engine; an Oracle "
                            "database runs it.");
        if (open >= tokens.size() || !tokens[open].isOp("("))
            continue; // a column named PIVOT
        const std::size_t close = closingParenthesis(tokens, open);
        if (close >= tokens.size())
            refuseStatement("ORA-00907: missing right parenthesis");
        const std::size_t last = significantBefore(tokens, p);
        if (last >= tokens.size())
            continue;
        const std::size_t first = sourceStart(tokens, last);
        const std::string source = joinTokens(tokens, first, last + 1);
        // agg(expr) [AS a], … FOR column IN ( … )
        std::size_t forAt = close;
        int depth = 0;
        for (std::size_t i = open + 1; i < close; ++i) {
            depth += tokens[i].isOp("(") ? 1 : tokens[i].isOp(")") ? -1 : 0;
            if (depth == 0 && tokens[i].is("FOR")) {
                forAt = i;
                break;
            }
        }
        if (forAt == close)
            refuseStatement("ORA-56901: non-constant expression is not allowed for pivot|unpivot "
                            "values");
        std::vector<Aggregate> aggregates;
        for (const std::vector<Token> &item : topLevelItems(tokens, open + 1, forAt)) {
            std::vector<Token> t;
            for (const Token &token : item)
                if (!token.isTrivia())
                    t.push_back(token);
            if (t.size() < 3 || !t[1].isOp("("))
                refuseStatement("ORA-56902: expect aggregate function inside pivot operation");
            const std::size_t end = closingParenthesis(t, 1);
            if (end >= t.size())
                refuseStatement("ORA-00907: missing right parenthesis");
            Aggregate a{
                upperAscii(t[0].text),
                significantText(std::vector<Token>(t.begin() + 2, t.begin() + std::ptrdiff_t(end))),
                {}};
            if (end + 1 < t.size())
                a.alias = storedName(t.back());
            aggregates.push_back(std::move(a));
        }
        if (aggregates.size() > 1)
            for (const Aggregate &a : aggregates)
                if (a.alias.empty())
                    refuseStatement("ORA-00918: column ambiguously defined");
        const std::size_t column = significantFrom(tokens, forAt + 1);
        const std::size_t in = significantFrom(tokens, column + 1);
        if (column >= close || tokens[column].isOp("("))
            refuseStatement("PIVOT FOR several columns is not offered by the embedded engine; "
                            "an Oracle database runs it.");
        const std::size_t listOpen = significantFrom(tokens, in + 1);
        if (in >= close || !tokens[in].is("IN") || listOpen >= close || !tokens[listOpen].isOp("("))
            refuseStatement("ORA-00906: missing left parenthesis");
        const std::size_t listClose = closingParenthesis(tokens, listOpen);
        std::vector<PivotValue> values;
        for (const std::vector<Token> &item : topLevelItems(tokens, listOpen + 1, listClose)) {
            PivotValue v;
            v.name = valueName(item, v.text);
            values.push_back(std::move(v));
        }
        const std::string pivotColumn = storedName(tokens[column]);
        // The source's other columns: those neither pivoted nor aggregated.
        std::vector<std::string> grouped;
        if (context.columnsOf)
            for (const std::string &name : sourceColumns(tokens, first, last, context)) {
                bool used = upperAscii(name) == upperAscii(pivotColumn);
                for (const Aggregate &a : aggregates)
                    for (const Token &t : tokenize(a.argument))
                        used = used ||
                               ((t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) &&
                                storedName(t) == upperAscii(name));
                if (!used)
                    grouped.push_back(quoteName(name));
            }
        if (grouped.empty() && !context.columnsOf)
            refuseStatement("ORA-00942: table or view does not exist");
        std::string select;
        for (const std::string &g : grouped)
            select += (select.empty() ? "" : ", ") + g;
        for (const PivotValue &v : values)
            for (const Aggregate &a : aggregates) {
                const std::string when = "CASE WHEN " + quoteName(pivotColumn) + " = " + v.text +
                                         " THEN " + (a.argument == "*" ? "1" : a.argument) + " END";
                select += (select.empty() ? "" : ", ") + a.function + "(" + when + ") AS " +
                          quoteName(a.alias.empty() ? v.name : v.name + "_" + a.alias);
            }
        const std::string query = "(SELECT " + select + " FROM " + source +
                                  (grouped.empty() ? std::string() : " GROUP BY ") +
                                  [&] {
                                      std::string g;
                                      for (const std::string &name : grouped)
                                          g += (g.empty() ? "" : ", ") + name;
                                      return g;
                                  }() +
                                  ")";
        std::string out =
            joinTokens(tokens, 0, first) + query + " " + joinTokens(tokens, close + 1);
        tokens = tokenize(out);
        p = 0; // another PIVOT in the statement is read anew
    }
}

} // namespace bm::db::dialect
