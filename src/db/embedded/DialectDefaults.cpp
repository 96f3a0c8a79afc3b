// A column's DEFAULT in CREATE and ALTER TABLE: Oracle takes an expression (SYSDATE, USER, a
// sequence's NEXTVAL, arithmetic); SQLite takes one only in parentheses. A default that is more
// than a literal becomes (BM_DEFAULT('text as written', expression)): its value is the
// expression's, and the dictionary shows the text as written, as Oracle's DATA_DEFAULT does.

#include "db/embedded/DialectLevels.h"

namespace bm::db::dialect {

namespace {

// The words that end a default: the column's constraints, and what follows a column.
bool endsDefault(const Token &t) {
    return isAnyWord(t, {"NOT", "NULL", "CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "REFERENCES",
                         "GENERATED", "COLLATE", "ENABLE", "DISABLE"});
}

} // namespace

void parenthesiseDefaults(std::vector<Token> &tokens) {
    if (!mentionsWord(tokens, {"DEFAULT"}))
        return;
    std::vector<Token> out;
    out.reserve(tokens.size() + 4);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        out.push_back(tokens[i]);
        if (!tokens[i].is("DEFAULT"))
            continue;
        const std::size_t first = significantFrom(tokens, i + 1);
        if (first >= tokens.size() || tokens[first].is("ON") || tokens[first].isOp("("))
            continue; // DEFAULT ON NULL …, or already in parentheses
        // The default's last token: before the words that end it, a comma or the ")" of the
        // column list, at its own depth.
        std::size_t last = first;
        for (std::size_t k = first, depth = 0; k < tokens.size(); ++k) {
            if (tokens[k].isTrivia())
                continue;
            if (tokens[k].isOp("("))
                ++depth;
            else if (tokens[k].isOp(")") && depth-- == 0)
                break;
            if (depth == 0 && k > first &&
                (tokens[k].isOp(",") || tokens[k].isOp(";") || endsDefault(tokens[k])))
                break;
            last = k;
        }
        const bool literal =
            first == last && (tokens[first].kind == TokenKind::String ||
                              tokens[first].kind == TokenKind::Number || tokens[first].is("NULL"));
        if (literal)
            continue;
        for (std::size_t k = i + 1; k < first; ++k)
            out.push_back(tokens[k]);
        const std::size_t at = tokens[first].offset;
        out.push_back({TokenKind::Operator, "(", at});
        out.push_back({TokenKind::Word, "BM_DEFAULT", at});
        out.push_back({TokenKind::Operator, "(", at});
        out.push_back({TokenKind::String, quoteString(joinTokens(tokens, first, last + 1)), at});
        out.push_back({TokenKind::Operator, ",", at});
        for (std::size_t k = first; k <= last; ++k)
            out.push_back(tokens[k]);
        out.push_back({TokenKind::Operator, ")", tokens[last].offset});
        out.push_back({TokenKind::Operator, ")", tokens[last].offset});
        i = last;
    }
    tokens = std::move(out);
}

} // namespace bm::db::dialect
