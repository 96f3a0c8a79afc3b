// Oracle features the embedded engine does not run (temporary tables, partitions, INTERVAL
// columns, functions, clauses, packages), refused by name before SQLite reads the statement:
// SQLite would blame the statement's syntax or a name in it, sending the user after a fault
// that is not there.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/OracleBuiltins.h"
#include "sql/AppError.h"

#include <array>

namespace bm::db::dialect {

void refuseUnofferedFeatures(const std::vector<Token> &tokens) {
    const auto next = [&](std::size_t i) { return significantFrom(tokens, i + 1); };
    const auto isAt = [&](std::size_t i, std::string_view word) {
        return i < tokens.size() && tokens[i].is(word);
    };
    const std::size_t first = significantFrom(tokens, 0);
    const bool definition = isAt(first, "CREATE") || isAt(first, "ALTER");
    std::size_t previous = tokens.size();
    std::array<char, 32> buffer;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.isTrivia())
            continue;
        const std::size_t before = previous; // the significant token before this one
        previous = i;
        const std::size_t after = next(i);
        // Partitions (of a table, a query's FROM, an outer join); PARTITION BY opening an
        // analytic window, after its "(", is the window's own.
        if (t.is("PARTITION") && !(before < tokens.size() && tokens[before].isOp("(")))
            notOffered("Partitioning");
        // A column of an INTERVAL type: the engine keeps intervals only as values of expressions.
        if (definition && t.is("INTERVAL") && (isAt(after, "DAY") || isAt(after, "YEAR")))
            throw AppError(kErrStatementRejected, "Brindlemark embedded engine",
                           "Columns of an INTERVAL type are not offered by the embedded engine; "
                           "an Oracle database holds them.");
        const bool qualified = before < tokens.size() && tokens[before].isOp(".");
        if (t.kind != TokenKind::Word || qualified)
            continue;
        const std::string_view name = upperWord(t, buffer);
        const bool call = after < tokens.size() && tokens[after].isOp("(");
        // Temporary tables: a global one's definition stays while its rows are each session's
        // own, which the embedded database (one file, its tables shared) does not keep apart.
        if (i == first && name == "CREATE" && (isAt(after, "GLOBAL") || isAt(after, "PRIVATE")) &&
            isAt(next(after), "TEMPORARY"))
            notOffered(std::string("CREATE ") + (isAt(after, "GLOBAL") ? "GLOBAL" : "PRIVATE") +
                       " TEMPORARY TABLE");
        if (call && isOracleBuiltinNotOffered(name))
            notOffered(std::string(name));
        // WITH FUNCTION | PROCEDURE: PL/SQL declared in a query.
        if (name == "WITH" && (isAt(after, "FUNCTION") || isAt(after, "PROCEDURE")))
            notOffered("A PL/SQL function declared in a WITH clause");
        if (name == "MATCH_RECOGNIZE")
            notOffered("MATCH_RECOGNIZE");
        // FROM emp SAMPLE (10), SAMPLE BLOCK (10)
        if (name == "SAMPLE" && (call || isAt(after, "BLOCK")))
            notOffered("SAMPLE");
        // AS OF TIMESTAMP | SCN, VERSIONS BETWEEN: rows as they were.
        if (name == "AS" && isAt(after, "OF") &&
            (isAt(next(after), "TIMESTAMP") || isAt(next(after), "SCN")))
            notOffered("A flashback query (AS OF)");
        if (name == "VERSIONS" && isAt(after, "BETWEEN"))
            notOffered("A flashback query (VERSIONS BETWEEN)");
        // FROM TABLE(collection): a collection's elements as rows.
        if (name == "TABLE" && call && before < tokens.size() &&
            (tokens[before].is("FROM") || tokens[before].is("JOIN") || tokens[before].isOp(",")))
            notOffered("TABLE(collection)");
        // DBMS_RANDOM.VALUE, DBMS_LOB.GETLENGTH(…): Oracle's supplied packages.
        if ((name.starts_with("DBMS_") || name.starts_with("UTL_")) && name != "UTL_RAW" &&
            after < tokens.size() && tokens[after].isOp("."))
            notOffered("The " + std::string(name) + " package");
    }
}

} // namespace bm::db::dialect
