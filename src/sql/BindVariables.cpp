#include "sql/BindVariables.h"

#include <algorithm>

namespace bm::sql {

std::string bindKey(const std::string &name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    return key;
}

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
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() != 10 && text.size() != 19)
        return std::nullopt;
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (text[4] != '-' || text[7] != '-' || year < 1 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap))
        return std::nullopt;
    std::string written(text.substr(0, 10));
    if (text.size() == 10)
        return written + " 00:00:00";
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return std::string(text);
}

namespace {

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
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
            names.push_back(name.text);
        }
    }
    return names;
}

} // namespace bm::sql
