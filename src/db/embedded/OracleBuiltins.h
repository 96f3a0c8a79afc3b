#pragma once

// Oracle's built-in SQL functions that the embedded engine does not offer. A call of one is
// refused by saying so, not with ORA-00904, which would blame a correct statement.

#include <string_view>

namespace bm::db {

bool isOracleBuiltinNotOffered(std::string_view upperName);

} // namespace bm::db
