#pragma once

// Text as the engine keeps it (UTF-8, the database character set AL32UTF8) split into Oracle's
// units: characters for LENGTH, SUBSTR and INSTR; bytes for LENGTHB, SUBSTRB and INSTRB.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace bm::db {

// The length of the character whose first byte is lead (a stray byte counts as one).
inline std::size_t utf8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

inline std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len =
            std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        chars.push_back(text.substr(i, len));
        i += len;
    }
    return chars;
}

inline std::vector<std::string_view> bytesOf(std::string_view text) {
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes.push_back(text.substr(i, 1));
    return bytes;
}

// Appends the character's UTF-8 bytes.
inline void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Whether the bytes are exactly one well-formed UTF-8 character.
inline bool isOneCharacter(std::string_view bytes) {
    if (bytes.empty() || utf8Length(static_cast<unsigned char>(bytes[0])) != bytes.size() ||
        (bytes.size() > 1 && static_cast<unsigned char>(bytes[0]) < 0xC2))
        return false;
    for (std::size_t k = 1; k < bytes.size(); ++k)
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80)
            return false;
    return true;
}

// Units of either kind.
template <bool Bytes> std::vector<std::string_view> unitsOf(std::string_view text) {
    return Bytes ? bytesOf(text) : characters(text);
}

} // namespace bm::db
