#pragma once

// Bind variables: the ":name" placeholders of a statement, whose values are sent beside the
// statement, never pasted into its text.

#include "sql/SqlTokenizer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm::sql {

// The statement's placeholders (":id", ":1"), each once (whatever its case) in the order they first
// appear, as written without the colon. Literals and comments hold none; a trigger's body names the
// rows it changes (:NEW, :OLD), not values to give, so a CREATE TRIGGER has none.
std::vector<std::string> bindNames(const std::vector<Token> &tokens);

// Oracle's bind names ignore case: the key a name is known by.
std::string bindKey(const std::string &name);

// A number as a bind variable takes it: [+-]digits[.digits][E[+-]digits], or .digits.
bool isBindNumber(std::string_view text);
// A date as a bind variable takes it, YYYY-MM-DD or YYYY-MM-DD HH24:MI:SS (a real day and
// time), written back in the second form; nothing for any other text.
std::optional<std::string> bindDate(std::string_view text);

} // namespace bm::sql
