// DUMP and STANDARD_HASH show or digest a value's bytes, which depend on its Oracle type: a
// DATE column and a computed date differ, a text literal is a CHAR. The statement shows the
// type where the value alone cannot, so the calls become the engine's own with the type as
// their second argument.

#include "db/embedded/DialectLevels.h"
#include "db/embedded/EngineStatements.h"
#include "db/embedded/ExpressionTypes.h"

#include <optional>

namespace bm::db::dialect {

void rewriteValueDumps(std::vector<Token> &tokens, const DialectContext &context) {
    if (!mentionsWord(tokens, {"DUMP", "STANDARD_HASH"}))
        return;
    std::optional<KnownColumns> known;
    // From the last call to the first, so that what is inserted leaves the earlier places be.
    for (std::size_t i = tokens.size(); i-- > 0;) {
        const bool dump = tokens[i].is("DUMP");
        if (!dump && !tokens[i].is("STANDARD_HASH"))
            continue;
        const std::size_t before = significantBefore(tokens, i);
        std::size_t open = 0, close = 0;
        if ((before < tokens.size() && tokens[before].isOp(".")) ||
            !callParentheses(tokens, i, open, close))
            continue;
        const auto arguments = topLevelItems(tokens, open + 1, close);
        if (arguments.empty() || arguments.size() > (dump ? 4u : 2u))
            refuseStatement("ORA-00909: invalid number of arguments");
        if (!known)
            known = context.declaredTypesOf ? knownColumns(tokens, context) : KnownColumns{};
        const int type = typeCodeOf(arguments[0], *known);
        if (type == kNotDumpedType)
            notOffered(std::string(dump ? "DUMP" : "STANDARD_HASH") +
                       " of a timestamp, an interval or a binary floating-point value");
        if (type == kLobType)
            refuseStatement("ORA-00932: inconsistent datatypes: expected - got LOB");
        // The place after the first argument: its comma, or the closing parenthesis.
        std::size_t after = open + 1;
        for (int depth = 0; after < close; ++after) {
            depth += tokens[after].isOp("(") ? 1 : tokens[after].isOp(")") ? -1 : 0;
            if (depth == 0 && tokens[after].isOp(","))
                break;
        }
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(after),
                      {Token{TokenKind::Operator, ",", tokens[after].offset},
                       Token{TokenKind::Number, std::to_string(type), tokens[after].offset}});
        tokens[i].text = dump ? "BM_DUMP" : "BM_STANDARD_HASH";
    }
}

} // namespace bm::db::dialect
