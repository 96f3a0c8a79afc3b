/*
 * Finds and replaces SQL*Plus substitution variables, &name or &&name, optionally ended by a dot.
 * It also reads the SET DEFINE and DEFINE commands that switch them and give their values.
 * eachReference scans the raw text character by character, so references inside literals and
 * comments are found too. Names are matched without regard to case through upperAscii.
 */
#include "sql/Substitution.h"

#include "sql/SqlTokenizer.h"

#include <algorithm>
#include <cctype>

namespace bm::sql {

namespace {

bool nameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// Calls found(start, end, name) for each reference: [start, end) is the text it takes.
template <typename Found> void eachReference(std::string_view text, Found &&found) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        std::size_t at = i + 1;
        if (at < text.size() && text[at] == '&')
            ++at;
        // An ampersand not followed by a letter or underscore, as in "a & b" or "&1", is no
        // reference and stays as text.
        if (at >= text.size() || !nameStart(text[at]))
            continue;
        std::size_t end = at;
        while (end < text.size() && nameChar(text[end]))
            ++end;
        const std::string name(text.substr(at, end - at));
        if (end < text.size() && text[end] == '.') // the name's end mark, not kept
            ++end;
        // With tab set to EMP, "&tab..col" yields the span "&tab." and becomes "EMP.col"; scanning
        // then resumes right after that span.
        found(i, end, name);
        i = end - 1;
    }
}

} // namespace

std::vector<std::string> substitutionNames(std::string_view text) {
    std::vector<std::string> names;
    std::vector<std::string> keys;
    eachReference(text, [&](std::size_t, std::size_t, const std::string &name) {
        const std::string key = upperAscii(name);
        // The first spelling is kept: "&x &X" lists only "x".
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
            names.push_back(name);
        }
    });
    return names;
}

std::string substitute(std::string_view text, const std::map<std::string, std::string> &values) {
    std::string out;
    std::size_t copied = 0;
    eachReference(text, [&](std::size_t start, std::size_t end, const std::string &name) {
        // values must be keyed by upper-cased names. A reference with no value is not replaced,
        // and its text goes out unchanged with the next copied span.
        const auto value = values.find(upperAscii(name));
        if (value == values.end())
            return;
        out.append(text.substr(copied, start - copied));
        out += value->second;
        copied = end;
    });
    out.append(text.substr(copied));
    return out;
}

DefineSetting defineSetting(std::string_view command) {
    std::vector<std::string> words;
    for (const Token &t : tokenize(command))
        if (!t.isTrivia())
            words.push_back(upperAscii(t.text));
    if (words.size() < 3 || words[0] != "SET" || (words[1] != "DEFINE" && words[1] != "DEF"))
        return DefineSetting::Unchanged;
    // Any third word other than OFF switches on, as in SET DEFINE ON or SET DEF '^'; fewer than
    // three words leave the setting unchanged.
    return words[2] == "OFF" ? DefineSetting::Off : DefineSetting::On;
}

std::optional<std::pair<std::string, std::string>> definedValue(std::string_view command) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto trim = [&](std::string_view text) {
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        return text;
    };
    std::string_view rest = trim(command);
    const std::size_t wordEnd = std::min(rest.find_first_of(" \t"), rest.size());
    const std::string word = upperAscii(rest.substr(0, wordEnd));
    if (word != "DEFINE" && word != "DEF")
        return std::nullopt;
    rest = trim(rest.substr(wordEnd));
    if (rest.empty() || !nameStart(rest.front()))
        return std::nullopt;
    std::size_t nameEnd = 0;
    while (nameEnd < rest.size() && nameChar(rest[nameEnd]))
        ++nameEnd;
    const std::string name = upperAscii(rest.substr(0, nameEnd));
    rest = trim(rest.substr(nameEnd));
    if (rest.empty() || rest.front() != '=')
        return std::nullopt;
    std::string_view value = trim(rest.substr(1));
    // Matching quotes around the value are removed, so DEFINE tab = 'EMP X' gives ("TAB", "EMP
    // X"); a missing name or "=" gives nothing.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::make_pair(name, std::string(value));
}

} // namespace bm::sql
