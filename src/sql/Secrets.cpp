/*
 * Masks passwords in a statement. A quick case-insensitive search for IDENTIFIED decides whether
 * to tokenize at all. Each word IDENTIFIED followed by BY then has its next significant token,
 * past an optional VALUES, replaced by kSecretMarker, and so has the token after a following
 * REPLACE; the tokens are then joined back.
 */
#include "sql/Secrets.h"

#include "sql/SqlTokenizer.h"

namespace bm::sql {

std::string withoutSecrets(std::string_view sql) {
    // Most statements name no secret: they are returned without being lexed twice.
    bool mentions = false;
    for (std::size_t at = 0; !mentions && at + 10 <= sql.size(); ++at)
        mentions =
            (sql[at] == 'I' || sql[at] == 'i') && upperAscii(sql.substr(at, 10)) == "IDENTIFIED";
    if (!mentions)
        return std::string(sql);
    std::vector<Token> tokens = tokenize(sql);
    // A semicolon or a position past the end is left alone, so "IDENTIFIED BY;" keeps its
    // terminator.
    const auto hide = [&](std::size_t i) {
        if (i < tokens.size() && !tokens[i].isOp(";"))
            tokens[i].text = kSecretMarker;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Only a Word token matches, so an IDENTIFIED inside a literal or comment that passed the
        // search above masks nothing.
        if (!tokens[i].is("IDENTIFIED"))
            continue;
        const std::size_t by = significantFrom(tokens, i + 1);
        if (by >= tokens.size() || !tokens[by].is("BY"))
            continue;
        std::size_t secret = significantFrom(tokens, by + 1);
        if (secret < tokens.size() && tokens[secret].is("VALUES"))
            secret = significantFrom(tokens, secret + 1);
        hide(secret);
        // ALTER USER … IDENTIFIED BY new REPLACE old: the old one too.
        const std::size_t replace = significantFrom(tokens, secret + 1);
        if (replace < tokens.size() && tokens[replace].is("REPLACE"))
            hide(significantFrom(tokens, replace + 1));
    }
    return joinTokens(tokens);
}

} // namespace bm::sql
