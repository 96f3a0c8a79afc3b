#pragma once

// What Oracle's SQL*Plus says after a statement that returns no rows: "1 row inserted.",
// "14 rows updated.", "Table created.", "PL/SQL procedure successfully completed." and so on.

#include "sql/SqlTokenizer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bm::sql {

// The feedback line for the statement (its tokens) that changed rows rows (-1: not known);
// empty when the statement has none (a query, say).
std::string statementFeedback(const std::vector<Token> &tokens, std::int64_t rows);

} // namespace bm::sql
