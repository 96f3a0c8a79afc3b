#pragma once

// SQL*Plus's substitution variables in scripts: &name and &&name (a "." may end the name, as in
// &prefix.suffix) stand for text the user gives before the statement runs. As in SQL*Plus they
// are found anywhere in a statement, inside string literals too ('&name' is the usual form);
// SET DEFINE OFF in a script turns them off for what follows.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bm::sql {

// The names a statement's text uses, each once (names are the same in any letter case), in the
// order they first come.
std::vector<std::string> substitutionNames(std::string_view text);

// The text with each &name (and &&name) replaced by its value, looked up by the name in capital
// letters; a name without a value is left as it stands.
std::string substitute(std::string_view text, const std::map<std::string, std::string> &values);

// Whether a SQL*Plus command turns substitution off (SET DEFINE OFF) or on (SET DEFINE ON, or a
// prefix character, SET DEFINE &); nothing for any other command.
enum class DefineSetting { Unchanged, Off, On };
DefineSetting defineSetting(std::string_view command);

// DEFINE name = text, a script's own value for a substitution variable: the name in capital
// letters and the text (its quotes taken off); nothing for any other command.
std::optional<std::pair<std::string, std::string>> definedValue(std::string_view command);

} // namespace bm::sql
