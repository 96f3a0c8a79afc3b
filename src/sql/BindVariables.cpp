/*
 * Helpers for bind placeholders in a token list. bindNames collects the distinct names that follow
 * a colon, compares them by bindKey, and returns none for a trigger. isBindNumber and bindDate
 * check whether a value's text reads as a number or as a date.
 */
#include "sql/BindVariables.h"

#include "sql/DateText.h"

#include <algorithm>

namespace bm::sql {

std::string bindKey(const std::string &name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) {
        // Only ASCII letters are uppercased and other bytes pass unchanged, so ":id" and ":ID"
        // share one key.
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    return key;
}

// Accepts an optional sign, then digits with an optional point (at least one digit in all), then
// an optional exponent that has digits of its own. "-.5", "3." and "1e-7" pass; ".", "1e" and " 1"
// fail.
bool isBindNumber(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

std::optional<std::string> bindDate(std::string_view text) {
    const auto date = readDateText(text, false);
    if (!date)
        return std::nullopt;
    // Text read as a date alone gets " 00:00:00" appended; text that already has a time is
    // returned as given.
    return date->hasTime ? std::string(text) : std::string(text) + " 00:00:00";
}

namespace {

// Only the first five non-trivia tokens are looked at, so the trigger test holds for "CREATE OR
// REPLACE TRIGGER".
bool isTrigger(const std::vector<Token> &tokens) {
    std::vector<const Token *> words;
    for (const Token &t : tokens) {
        if (t.isTrivia())
            continue;
        words.push_back(&t);
        if (words.size() == 5)
            break;
    }
    if (words.empty() || !words[0]->is("CREATE"))
        return false;
    for (const Token *word : words)
        if (word->is("TRIGGER"))
            return true;
    return false;
}

} // namespace

std::vector<std::string> bindNames(const std::vector<Token> &tokens) {
    std::vector<std::string> names, keys;
    if (isTrigger(tokens))
        return names;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token &colon = tokens[i], &name = tokens[i + 1];
        // The name follows the colon at once: ":id", ":1".
        const bool placeholder = colon.isOp(":") && name.offset == colon.offset + 1 &&
                                 (name.kind == TokenKind::Word || name.kind == TokenKind::Number);
        if (!placeholder)
            continue;
        const std::string key = bindKey(name.text);
        // The first spelling is kept, in order of first appearance: ":Id … :ID … :x" gives Id, x.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
            names.push_back(name.text);
        }
    }
    return names;
}

} // namespace bm::sql
