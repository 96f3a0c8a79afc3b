/*
 * Works out what a statement's tokens make sure about an expression's type. knownColumns scans
 * each FROM and JOIN list and fills a per-alias map of declared column types from the
 * DialectContext. It also builds a merged map for columns named without an alias. familyOf sorts
 * an expression into a family using literals, pseudo-columns, column lookups, a fixed list of
 * function names or a top-level ||. typeCodeOf turns the same expression into a numeric type code,
 * preferring a column's exact declared type and otherwise mapping familyOf's answer. Both
 * expression functions take their tokens by value, then drop trivia and enclosing parentheses
 * before matching.
 */
#include "db/embedded/ExpressionTypes.h"

#include "db/embedded/DialectLevels.h"
#include "db/embedded/OracleFunctions.h"

namespace bm::db::dialect {

const char *familyName(Family f) {
    return f == Family::Number ? "NUMBER" : f == Family::Datetime ? "DATE" : "CHAR";
}

// The character flag and CLOB/NCLOB are checked first. Any type not listed here, such as RAW, BLOB
// or INTERVAL, gives Unknown.
Family familyOfDeclared(const std::string &declared) {
    const OracleColumnType type = oracleColumnType(declared);
    if (type.character || type.dataType == "CLOB" || type.dataType == "NCLOB")
        return Family::Character;
    if (type.dataType == "NUMBER" || type.dataType == "INTEGER" || type.dataType == "FLOAT" ||
        type.dataType == "BINARY_DOUBLE" || type.dataType == "BINARY_FLOAT")
        return Family::Number;
    if (type.dataType == "DATE" || type.dataType.starts_with("TIMESTAMP"))
        return Family::Datetime;
    return Family::Unknown;
}

// A qualified lookup uses only byAlias, so the qualifier must be the alias, or the table name when
// no alias was given; an unmatched alias or column gives an empty string. An unqualified lookup
// can also give an empty string when the merged entry was cleared because tables disagreed.
std::string KnownColumns::declared(const std::string &qualifier, const std::string &name) const {
    if (!qualifier.empty()) {
        const auto table = byAlias.find(qualifier);
        if (table == byAlias.end())
            return {};
        const auto column = table->second.find(name);
        return column == table->second.end() ? std::string() : column->second;
    }
    if (!unqualifiedSure)
        return {};
    const auto column = unqualified.find(name);
    return column == unqualified.end() ? std::string() : column->second.declared;
}

// The qualified path derives the family from the declared text again. The unqualified path uses
// the stored family, which stays known when declared texts differ but agree in family, as with
// NUMBER(10) and INTEGER.
Family KnownColumns::of(const std::string &qualifier, const std::string &name) const {
    if (!qualifier.empty())
        return familyOfDeclared(declared(qualifier, name));
    if (!unqualifiedSure)
        return Family::Unknown;
    const auto column = unqualified.find(name);
    return column == unqualified.end() ? Family::Unknown : column->second.family;
}

KnownColumns knownColumns(const std::vector<Token> &t, const DialectContext &context) {
    KnownColumns known;
    std::map<std::string, int> seen; // columns met in more than one family are left unknown
    for (std::size_t i = 0; i < t.size(); ++i) {
        // WITH anywhere in the statement turns off unqualified lookups for all of it, because the
        // scan does not track scope.
        if (t[i].is("WITH"))
            known.unqualifiedSure = false; // a query's own names may hide a table's
        if (!(t[i].is("FROM") || t[i].is("JOIN")))
            continue;
        // Walks the comma-separated list after FROM or JOIN; each pass consumes a table name, an
        // optional AS and an optional alias.
        for (std::size_t k = significantFrom(t, i + 1); k < t.size();) {
            if (t[k].isOp("(")) {
                known.unqualifiedSure = false; // an inline view's columns are not known here
                break;
            }
            if (t[k].kind != TokenKind::Word && t[k].kind != TokenKind::QuotedName)
                break;
            const std::string table = upperAscii(t[k].text);
            std::string alias = table;
            std::size_t next = significantFrom(t, k + 1);
            if (next < t.size() && t[next].is("AS"))
                next = significantFrom(t, next + 1);
            // The next word is taken as an alias only when it is neither reserved nor a join
            // keyword. For example, FROM emp e JOIN dept gives aliases E and DEPT.
            if (next < t.size() && t[next].kind == TokenKind::Word && !isReservedWord(t[next]) &&
                !t[next].is("JOIN") && !t[next].is("INNER") && !t[next].is("LEFT") &&
                !t[next].is("RIGHT") && !t[next].is("FULL") && !t[next].is("CROSS") &&
                !t[next].is("NATURAL")) {
                alias = upperAscii(t[next].text);
                next = significantFrom(t, next + 1);
            }
            auto &columns = known.byAlias[alias];
            for (const auto &[name, declared] : context.declaredTypesOf(table)) {
                const std::string column = upperAscii(name);
                const Family family = familyOfDeclared(declared);
                columns[column] = declared;
                // emplace keeps the first table's entry. A later table with the same column clears
                // its declared text and sets Unknown where they differ. For example, ID NUMBER in
                // one table and ID VARCHAR2(10) in another leaves an empty declared type and
                // Unknown.
                const auto [at, added] =
                    known.unqualified.emplace(column, KnownColumns::Column{declared, family});
                if (added)
                    continue;
                if (at->second.declared != declared)
                    at->second.declared.clear();
                if (at->second.family != family)
                    at->second.family = Family::Unknown;
            }
            // Anything but a comma ends this list; the outer loop still picks up later FROM or
            // JOIN keywords.
            if (next >= t.size() || !t[next].isOp(","))
                break;
            k = significantFrom(t, next + 1);
        }
    }
    return known;
}

Family familyOf(std::vector<Token> e, const KnownColumns &known) {
    std::erase_if(e, [](const Token &t) { return t.isTrivia(); });
    // Strips only when the opening parenthesis closes at the last token, so (a)+(b) keeps its
    // parentheses.
    while (e.size() >= 2 && e.front().isOp("(") && closingParenthesis(e, 0) == e.size() - 1)
        e = std::vector<Token>(e.begin() + 1, e.end() - 1);
    if (e.empty())
        return Family::Unknown;
    if (e.size() == 1) {
        const Token &t = e[0];
        if (t.kind == TokenKind::Number)
            return Family::Number;
        if (t.kind == TokenKind::String)
            return Family::Character;
        if (t.is("SYSDATE") || t.is("CURRENT_DATE") || t.is("SYSTIMESTAMP"))
            return Family::Datetime;
        if (t.is("USER"))
            return Family::Character;
        if (t.is("UID"))
            return Family::Number;
        if (t.is("NULL"))
            return Family::Unknown;
        if (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName)
            return known.of("", upperAscii(t.text));
        return Family::Unknown;
    }
    // A minus sign followed by a number is read as a negative numeric literal.
    if (e.size() == 2 && e[0].isOp("-") && e[1].kind == TokenKind::Number)
        return Family::Number;
    if (e.size() == 2 && (e[0].is("DATE") || e[0].is("TIMESTAMP")) &&
        e[1].kind == TokenKind::String)
        return Family::Datetime;
    // alias.column is looked up through byAlias with an upper-cased qualifier.
    if (e.size() == 3 && e[1].isOp(".") && e[0].kind == TokenKind::Word &&
        (e[2].kind == TokenKind::Word || e[2].kind == TokenKind::QuotedName))
        return known.of(upperAscii(e[0].text), upperAscii(e[2].text));
    // Counts as a call only when its parentheses close at the end, so f(x) + 1 falls through to
    // the || scan. Names outside these lists give Unknown.
    if (e[0].kind == TokenKind::Word && e[1].isOp("(") &&
        closingParenthesis(e, 1) == e.size() - 1) {
        const std::string name = upperAscii(e[0].text);
        for (const char *f : {"TO_CHAR", "UPPER", "LOWER", "INITCAP", "SUBSTR", "LPAD", "RPAD",
                              "TRIM", "LTRIM", "RTRIM", "REPLACE", "CONCAT"})
            if (name == f)
                return Family::Character;
        for (const char *f : {"TO_NUMBER", "LENGTH", "INSTR", "COUNT", "ABS", "MOD"})
            if (name == f)
                return Family::Number;
        for (const char *f : {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"})
            if (name == f)
                return Family::Datetime;
        return Family::Unknown;
    }
    // a || b is text whatever its operands.
    int depth = 0;
    // Depth is tracked so that a || nested inside parentheses does not count; a || b gives
    // Character.
    for (const Token &t : e) {
        depth += t.isOp("(") ? 1 : t.isOp(")") ? -1 : 0;
        if (depth == 0 && t.isOp("||"))
            return Family::Character;
    }
    return Family::Unknown;
}

namespace {

// Oracle's code for a column's declared type.
int typeCodeOfDeclared(const std::string &declared) {
    // An empty declared type means the lookup was not sure.
    if (declared.empty())
        return kUnknownType;
    const std::string type = oracleColumnType(declared).dataType;
    if (type == "VARCHAR2" || type == "VARCHAR")
        return 1;
    if (type == "NVARCHAR2")
        return 1 + kNationalType;
    if (type == "CHAR")
        return 96;
    if (type == "NCHAR")
        return 96 + kNationalType;
    if (type == "NUMBER" || type == "INTEGER" || type == "FLOAT")
        return 2;
    if (type == "DATE")
        return 12;
    if (type == "RAW")
        return 23;
    if (type == "CLOB" || type == "NCLOB" || type == "BLOB")
        return kLobType;
    if (type.starts_with("TIMESTAMP") || type.starts_with("INTERVAL") || type == "BINARY_DOUBLE" ||
        type == "BINARY_FLOAT")
        return kNotDumpedType;
    return kUnknownType;
}

} // namespace

// A timestamp or interval word anywhere, even inside a function argument, wins before any other
// rule.
int typeCodeOf(std::vector<Token> e, const KnownColumns &known) {
    std::erase_if(e, [](const Token &t) { return t.isTrivia(); });
    while (e.size() >= 2 && e.front().isOp("(") && closingParenthesis(e, 0) == e.size() - 1)
        e = std::vector<Token>(e.begin() + 1, e.end() - 1);
    // Timestamps and intervals are kept as text the engine reads, not in Oracle's bytes.
    for (const Token &t : e)
        for (const char *word :
             {"TIMESTAMP", "SYSTIMESTAMP", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP", "TO_TIMESTAMP",
              "INTERVAL", "NUMTODSINTERVAL", "NUMTOYMINTERVAL", "TO_DSINTERVAL", "TO_YMINTERVAL"})
            if (t.kind == TokenKind::Word && t.is(word))
                return kNotDumpedType;
    // A string literal is CHAR (96); an N or n prefix marks it national, 96 + kNationalType.
    if (e.size() == 1 && e[0].kind == TokenKind::String)
        return e[0].text[0] == 'n' || e[0].text[0] == 'N' ? 96 + kNationalType : 96;
    // A bare column takes its exact declared code, so a CHAR column gives 96 and a DATE column
    // gives 12. SYSDATE, CURRENT_DATE and USER go on to familyOf, giving 13 and 1.
    if (e.size() == 1 && (e[0].kind == TokenKind::Word || e[0].kind == TokenKind::QuotedName) &&
        !e[0].is("SYSDATE") && !e[0].is("CURRENT_DATE") && !e[0].is("USER"))
        return typeCodeOfDeclared(known.declared("", storedName(e[0])));
    if (e.size() == 3 && e[1].isOp(".") && e[0].kind == TokenKind::Word &&
        (e[2].kind == TokenKind::Word || e[2].kind == TokenKind::QuotedName))
        return typeCodeOfDeclared(known.declared(upperAscii(e[0].text), storedName(e[2])));
    // Computed values map by family. Text becomes VARCHAR2 (1) and a date becomes 13, so
    // TO_DATE(...) gives 13 and 42 gives 2.
    switch (familyOf(e, known)) {
    case Family::Number:
        return 2;
    case Family::Character:
        return 1;
    case Family::Datetime:
        return 13;
    case Family::Unknown:
        break;
    }
    return kUnknownType;
}

} // namespace bm::db::dialect
