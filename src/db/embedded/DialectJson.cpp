// expr IS [NOT] JSON [STRICT | LAX] [WITH | WITHOUT UNIQUE KEYS], as CHECK constraints on
// JSON documents in VARCHAR2, CLOB and BLOB columns use it: true when the text is a JSON
// document, null for a null (so that a CHECK takes it, as Oracle's does). The document is read
// as standard JSON (Oracle's STRICT); LAX's looser forms are refused.

#include "db/embedded/DialectLevels.h"

namespace bm::db::dialect {

void rewriteIsJson(std::vector<Token> &tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].is("IS"))
            continue;
        std::size_t k = significantFrom(tokens, i + 1);
        const bool negated = k < tokens.size() && tokens[k].is("NOT");
        if (negated)
            k = significantFrom(tokens, k + 1);
        if (k >= tokens.size() || !tokens[k].is("JSON"))
            continue;
        std::size_t end = k + 1;
        // STRICT | LAX, WITH | WITHOUT UNIQUE KEYS: the words go with the test.
        for (std::size_t w = significantFrom(tokens, end); w < tokens.size();
             w = significantFrom(tokens, end)) {
            if (tokens[w].is("STRICT") || tokens[w].is("LAX") || tokens[w].is("WITH") ||
                tokens[w].is("WITHOUT") || tokens[w].is("UNIQUE") || tokens[w].is("KEYS"))
                end = w + 1;
            else
                break;
        }
        // The operand: a name (qualified or not), a literal or a bind variable before IS.
        std::size_t first = significantBefore(tokens, i);
        if (first >= tokens.size() || !(tokens[first].kind == TokenKind::Word ||
                                        tokens[first].kind == TokenKind::QuotedName ||
                                        tokens[first].kind == TokenKind::String))
            continue;
        while (first >= 2 && tokens[first - 1].isOp(".") &&
               (tokens[first - 2].kind == TokenKind::Word ||
                tokens[first - 2].kind == TokenKind::QuotedName))
            first -= 2;
        const std::string operand = joinTokens(tokens, first, i);
        const std::string test = "(CASE WHEN " + operand + " IS NULL THEN NULL ELSE " +
                                 (negated ? "NOT " : "") + "json_valid(CAST(" + operand +
                                 " AS TEXT)) END)";
        tokens[first] = {TokenKind::Word, test, tokens[first].offset};
        for (std::size_t b = first + 1; b < end; ++b)
            tokens[b] = {TokenKind::Space, ""};
        i = end - 1;
    }
}

} // namespace bm::db::dialect
