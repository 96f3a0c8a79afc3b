#pragma once

// Passwords inside statements: ALTER USER … IDENTIFIED BY secret [REPLACE old], CREATE USER,
// ALTER ROLE and CREATE DATABASE LINK … IDENTIFIED BY, IDENTIFIED BY VALUES 'hash'. The text
// kept in the history and the trace log has each replaced by a marker.

#include <string>
#include <string_view>

namespace bm::sql {

inline constexpr std::string_view kSecretMarker = "********";

// The statement with every secret replaced by kSecretMarker; the rest as written.
std::string withoutSecrets(std::string_view sql);

} // namespace bm::sql
