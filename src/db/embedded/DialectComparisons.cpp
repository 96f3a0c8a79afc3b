// Oracle's implicit conversions where a column of known type meets a literal: a character column
// compared with a number is read as a number (ORA-01722 for text that is none, where SQLite
// would compare text), and a CHAR column compared with text compares blank-padded ('a' finds
// the stored 'a  '). The column's type is read from the tables the level's FROM names.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/OracleFunctions.h"

namespace bm::db::dialect {

using namespace std::literals;

namespace {

bool joinsOperands(const Item &item) {
    for (std::string_view op : {"+"sv, "-"sv, "*"sv, "/"sv, "||"sv})
        if (item.isOp(op))
            return true;
    return false;
}

// A column reference standing alone between the items first and last: name or alias.name.
struct ColumnRef {
    std::size_t first = 0, last = 0;
    std::string qualifier, name; // upper case
};

} // namespace

void rewriteTypedComparisons(const std::vector<Item> &items, const DialectContext &context,
                             Insertions &edits) {
    if (!context.declaredTypesOf)
        return;
    std::size_t from = std::string::npos;
    for (std::size_t i = 0; i < items.size() && from == std::string::npos; ++i)
        if (isWord(items[i], "FROM"))
            from = i;
    if (from == std::string::npos)
        return;
    std::vector<FromTable> tables;
    std::vector<std::vector<std::pair<std::string, std::string>>> columns;
    const auto typeOf = [&](const ColumnRef &ref) -> std::string {
        if (tables.empty()) {
            tables = fromTables(items, from);
            for (const FromTable &t : tables)
                columns.push_back(context.declaredTypesOf(t.name));
        }
        std::string found;
        int matches = 0;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            if (!ref.qualifier.empty() && tables[t].alias != ref.qualifier)
                continue;
            for (const auto &[name, type] : columns[t])
                if (upperAscii(name) == ref.name) {
                    found = type;
                    ++matches;
                }
        }
        return matches == 1 ? found : std::string();
    };
    const auto columnAt = [&](std::size_t first, std::size_t last) -> std::optional<ColumnRef> {
        if (!items[last].isName())
            return std::nullopt;
        ColumnRef ref{first, last, "", upperAscii(items[last].token->text)};
        if (first != last) {
            const std::size_t dot = prevSignificant(items, last);
            if (dot == std::string::npos || !items[dot].isOp(".") ||
                prevSignificant(items, dot) != first || !items[first].isName())
                return std::nullopt;
            ref.qualifier = upperAscii(items[first].token->text);
        }
        return ref;
    };
    for (std::size_t op = 0; op < items.size(); ++op) {
        if (!items[op].token || !isComparisonOperator(*items[op].token))
            continue;
        const std::size_t left = prevSignificant(items, op), right = nextSignificant(items, op);
        if (left == std::string::npos || right == std::string::npos)
            continue;
        // The sides: one item each, or a dotted name on the column's side.
        const std::size_t leftFirst = operandStart(items, left),
                          rightLast = operandEnd(items, right);
        const std::size_t beforeLeft = prevSignificant(items, leftFirst);
        const std::size_t afterRight = nextSignificant(items, rightLast);
        if ((beforeLeft != std::string::npos && joinsOperands(items[beforeLeft])) ||
            (afterRight != std::string::npos && joinsOperands(items[afterRight])))
            continue;
        std::optional<ColumnRef> column;
        const Item *literal = nullptr;
        if (leftFirst == left && items[left].token && rightLast >= right &&
            (items[left].token->kind == TokenKind::Number ||
             items[left].token->kind == TokenKind::String)) {
            column = columnAt(right, rightLast);
            literal = &items[left];
        } else if (rightLast == right && items[right].token &&
                   (items[right].token->kind == TokenKind::Number ||
                    items[right].token->kind == TokenKind::String)) {
            column = columnAt(leftFirst, left);
            literal = &items[right];
        }
        if (!column || !literal)
            continue;
        const std::string declared = typeOf(*column);
        if (declared.empty())
            continue;
        const OracleColumnType type = oracleColumnType(declared);
        const std::size_t columnFirst = items[column->first].first;
        const std::size_t columnLast = items[column->last].last;
        if (literal->token->kind == TokenKind::Number && type.character) {
            edits.before[columnFirst] += "TO_NUMBER(";
            edits.after[columnLast] += ")";
        } else if (literal->token->kind == TokenKind::String &&
                   (type.dataType == "CHAR" || type.dataType == "NCHAR")) {
            edits.before[columnFirst] += "rtrim(";
            edits.after[columnLast] += ", ' ')";
            edits.before[literal->first] += "rtrim(";
            edits.after[literal->last] += ", ' ')";
        }
    }
}

} // namespace bm::db::dialect
