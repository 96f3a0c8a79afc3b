#pragma once

// Bytes as upper-case hexadecimal, two digits a byte: how Oracle writes a RAW as text, and how
// the program shows RAW and BLOB values.

#include <cstddef>
#include <string>

namespace bm::sql {

inline void appendHex(std::string &out, const unsigned char *bytes, std::size_t n) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const std::size_t at = out.size();
    out.resize(at + 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out[at + 2 * i] = digits[bytes[i] >> 4];
        out[at + 2 * i + 1] = digits[bytes[i] & 0x0F];
    }
}

} // namespace bm::sql
