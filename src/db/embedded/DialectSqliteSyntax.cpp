// SQLite's own syntax, which the engine underneath would run, refused as Oracle refuses it:
// a statement Oracle cannot read must not run here and seem fine.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"

#include <algorithm>

namespace bm::db::dialect {

namespace {

// The words the checks below look at: any other word is passed over at once.
bool isCheckedWord(const Token &t) {
    static constexpr std::string_view kWords[] = {
        "AUTOINCREMENT", "DEFAULT", "GLOB",   "IF",  "IN",      "INDEXED", "INSERT", "IS",
        "ISNULL",        "LIMIT",   "MATCH",  "NOT", "NOTNULL", "ON",      "OVER",   "STRICT",
        "VALUES",        "WITH",    "WITHOUT"};
    static_assert(std::is_sorted(std::begin(kWords), std::end(kWords)));
    std::array<char, 32> buffer;
    const std::string_view word = upperWord(t, buffer);
    return !word.empty() && std::binary_search(std::begin(kWords), std::end(kWords), word);
}

// What may follow IS (and IS NOT) in Oracle's conditions.
bool followsIs(const Token &t) {
    return isAnyWord(
        t, {"NULL", "JSON", "A", "EMPTY", "OF", "PRESENT", "INFINITE", "NAN", "DANGLING"});
}

// The end of an operand: where a binary operator may follow.
bool endsOperand(const Token &t) {
    return t.isOp(")") || t.kind == TokenKind::String || t.kind == TokenKind::Number ||
           t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !isReservedWord(t));
}

// A condition is no value in Oracle's select lists (no BOOLEAN in its SQL): a comparison at
// the top of a select-list item is a syntax error there.
void checkConditionsNotSelected(const std::vector<Token> &t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!t[i].is("SELECT"))
            continue;
        for (std::size_t j = i + 1, depth = 0; j < t.size(); ++j) {
            const Token &k = t[j];
            if (k.isOp("(") || k.is("CASE")) {
                ++depth;
            } else if (k.isOp(")") || k.is("END")) {
                if (depth-- == 0)
                    break;
            } else if (depth == 0) {
                if (k.is("FROM") || k.isOp(";") || k.is("INTO"))
                    break;
                if (isComparisonOperator(k) ||
                    isAnyWord(k, {"IS", "LIKE", "BETWEEN", "IN", "AND", "OR"}))
                    refuseStatement("ORA-00923: FROM keyword not found where expected");
            }
        }
    }
}

// Every SELECT names its FROM (Oracle 19c has no SELECT without one; DUAL serves).
void checkSelectsHaveFrom(const std::vector<Token> &t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!t[i].is("SELECT"))
            continue;
        bool from = false;
        for (std::size_t j = i + 1, depth = 0; j < t.size() && !from; ++j) {
            if (t[j].isOp("(")) {
                ++depth;
            } else if (t[j].isOp(")")) {
                if (depth-- == 0)
                    break;
            } else if (depth == 0 && (t[j].isOp(";") ||
                                      isAnyWord(t[j], {"UNION", "INTERSECT", "MINUS", "EXCEPT"}))) {
                break;
            }
            from = depth == 0 && t[j].is("FROM");
        }
        if (!from)
            refuseStatement("ORA-00923: FROM keyword not found where expected");
    }
}

} // namespace

void checkSqliteSyntax(const std::vector<Token> &t) {
    const std::size_t first = significantFrom(t, 0);
    if (first >= t.size())
        return;
    if (isAnyWord(t[first], {"REPLACE", "REINDEX", "RELEASE"}))
        refuseStatement("ORA-00900: invalid SQL statement");
    const std::size_t second = significantFrom(t, first + 1);
    const Token *secondWord = second < t.size() ? &t[second] : nullptr;
    if (t[first].is("CREATE") && secondWord && isAnyWord(*secondWord, {"TEMP", "TEMPORARY"}))
        refuseStatement("ORA-00901: invalid CREATE command");
    if (t[first].is("ANALYZE") &&
        !(secondWord && isAnyWord(*secondWord, {"TABLE", "INDEX", "CLUSTER"})))
        refuseStatement("ORA-01490: invalid ANALYZE command");
    if (t[first].is("EXPLAIN") && !(secondWord && secondWord->is("PLAN")))
        refuseStatement("ORA-00905: missing keyword");
    if (t[first].is("UPDATE") && secondWord && secondWord->is("OR"))
        refuseStatement("ORA-00971: missing SET keyword");
    const bool comment = t[first].is("COMMENT");
    const bool create = t[first].is("CREATE") || t[first].is("ALTER");
    for (std::size_t i = first; i < t.size(); ++i) {
        const Token &k = t[i];
        if (k.isTrivia())
            continue;
        const std::size_t next = significantFrom(t, i + 1);
        const std::size_t prev = significantBefore(t, i);
        const Token *after = next < t.size() ? &t[next] : nullptr;
        const Token *before = prev < t.size() ? &t[prev] : nullptr;
        if (k.kind == TokenKind::Operator) {
            if (k.text == "%" || k.text == "`" || k.text == "[" || k.text == "]")
                refuseStatement("ORA-00911: invalid character");
            // == and SQLite's JSON arrows -> and ->>.
            if (k.text == "==" || (k.text == "-" && next == i + 1 && after->isOp(">")))
                refuseStatement("ORA-00936: missing expression");
            continue;
        }
        if (k.kind != TokenKind::Word)
            continue;
        // Oracle's names begin with a letter (SQLite's _rowid_ does not).
        if (k.text[0] == '_')
            refuseStatement("ORA-00911: invalid character");
        if (!isCheckedWord(k))
            continue;
        if (k.is("IN") && after && after->isOp("(")) {
            const std::size_t close = significantFrom(t, next + 1);
            if (close < t.size() && t[close].isOp(")"))
                refuseStatement("ORA-00936: missing expression");
        }
        // INSERT … DEFAULT VALUES; a table's INDEXED BY and NOT INDEXED; UPDATE … FROM.
        if (k.is("DEFAULT") && after && after->is("VALUES") && t[first].is("INSERT"))
            refuseStatement("ORA-00926: missing VALUES keyword");
        if ((k.is("INDEXED") && after && after->is("BY")) ||
            (k.is("NOT") && after && after->is("INDEXED")))
            refuseStatement("ORA-00933: SQL command not properly ended");
        if (k.is("LIMIT") && after &&
            (after->kind == TokenKind::Number || after->text.starts_with(":")))
            refuseStatement("ORA-00933: SQL command not properly ended");
        if (k.is("WITH") && after && after->is("RECURSIVE")) {
            const std::size_t name = significantFrom(t, next + 1);
            if (name < t.size() && !t[name].is("AS") && !t[name].isOp("("))
                refuseStatement("ORA-00905: missing keyword");
        }
        // Several rows after one VALUES.
        if (k.is("VALUES") && after && after->isOp("(")) {
            const std::size_t close = closingParenthesis(t, next);
            const std::size_t comma = significantFrom(t, close + 1);
            if (comma < t.size() && t[comma].isOp(","))
                refuseStatement("ORA-00933: SQL command not properly ended");
        }
        if (k.is("INSERT") && after && after->is("OR"))
            refuseStatement("ORA-00925: missing INTO keyword");
        if (k.is("ON") && after && after->is("CONFLICT"))
            refuseStatement("ORA-00933: SQL command not properly ended");
        if (k.is("IF") && after && (after->is("EXISTS") || after->is("NOT")) &&
            (create || t[first].is("DROP")))
            refuseStatement(create ? "ORA-00922: missing or invalid option"
                                   : "ORA-00933: SQL command not properly ended");
        if (k.is("AUTOINCREMENT"))
            refuseStatement("ORA-00907: missing right parenthesis");
        if (create && ((k.is("WITHOUT") && after && after->is("ROWID")) ||
                       (k.is("STRICT") && before && before->isOp(")"))))
            refuseStatement("ORA-00922: missing or invalid option");
        // SQLite's operators GLOB and MATCH between two operands, ISNULL and NOTNULL after one.
        if ((k.is("GLOB") || k.is("MATCH")) && before && endsOperand(*before) && after &&
            (after->kind == TokenKind::String || after->kind == TokenKind::Number ||
             after->isOp("(") || after->isOp(":") ||
             (after->kind == TokenKind::Word && !isReservedWord(*after))))
            refuseStatement("ORA-00920: invalid relational operator");
        if ((k.is("ISNULL") || k.is("NOTNULL")) && before && endsOperand(*before) &&
            (!after || after->isOp(")") || after->isOp(";") ||
             isAnyWord(*after, {"AND", "OR", "THEN", "ORDER", "GROUP", "HAVING", "UNION",
                                "INTERSECT", "MINUS", "CONNECT", "START"})))
            refuseStatement("ORA-00920: invalid relational operator");
        if (k.is("IS") && !comment && after) {
            const std::size_t third = significantFrom(t, next + 1);
            if (!(followsIs(*after) ||
                  (after->is("NOT") && third < t.size() && followsIs(t[third]))))
                refuseStatement("ORA-00908: missing NULL keyword");
        }
        // A window by its name (SQLite's WINDOW clause): Oracle's OVER takes "(".
        if (k.is("OVER") && before && before->isOp(")") && after && !after->isOp("("))
            refuseStatement("ORA-00906: missing left parenthesis");
    }
    int depth = 0;
    if (t[first].is("UPDATE"))
        for (std::size_t i = first; i < t.size(); ++i) {
            depth += t[i].isOp("(") ? 1 : t[i].isOp(")") ? -1 : 0;
            if (depth == 0 && t[i].is("FROM"))
                refuseStatement("ORA-00933: SQL command not properly ended");
        }
    // (SELECT is a privilege in GRANT, REVOKE and AUDIT, not a query.)
    if (!isAnyWord(t[first], {"GRANT", "REVOKE", "AUDIT", "NOAUDIT"})) {
        checkSelectsHaveFrom(t);
        checkConditionsNotSelected(t);
    }
}

} // namespace bm::db::dialect
