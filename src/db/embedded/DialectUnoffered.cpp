// Oracle features the embedded engine does not run, refused by name before SQLite reads the
// statement: SQLite would blame the statement's syntax or a name in it, sending the user after
// a fault that is not there.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/OracleBuiltins.h"

namespace bm::db::dialect {

void refuseUnofferedFeatures(const std::vector<Token> &tokens) {
    const auto next = [&](std::size_t i) { return significantFrom(tokens, i + 1); };
    const auto isAt = [&](std::size_t i, std::string_view word) {
        return i < tokens.size() && tokens[i].is(word);
    };
    std::size_t previous = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.isTrivia())
            continue;
        const bool qualified = previous < tokens.size() && tokens[previous].isOp(".");
        const std::size_t after = next(i);
        const bool call = after < tokens.size() && tokens[after].isOp("(");
        if (t.kind == TokenKind::Word && !qualified) {
            const std::string name = upperAscii(t.text);
            if (call && isOracleBuiltinNotOffered(name))
                notOffered(name);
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
            if (name == "TABLE" && call && previous < tokens.size() &&
                (tokens[previous].is("FROM") || tokens[previous].is("JOIN") ||
                 tokens[previous].isOp(",")))
                notOffered("TABLE(collection)");
            // DBMS_RANDOM.VALUE, DBMS_LOB.GETLENGTH(…): Oracle's supplied packages.
            if ((name.starts_with("DBMS_") || name.starts_with("UTL_")) && name != "UTL_RAW" &&
                after < tokens.size() && tokens[after].isOp("."))
                notOffered("The " + name + " package");
        }
        previous = i;
    }
}

} // namespace bm::db::dialect
