#pragma once

// What the dialect can be sure of about an expression's type when it reads a statement:
// literals, conversion functions, and the columns of the tables the statement names.

#include "db/embedded/OracleDialect.h"

#include <map>
#include <string>
#include <vector>

namespace bm::db::dialect {

enum class Family { Unknown, Number, Character, Datetime };

const char *familyName(Family f);
Family familyOfDeclared(const std::string &declared);

// The statement's tables by alias (and name), with their columns' declared types; and, for a
// column named without an alias, its type (and family) when every table that has it agrees.
struct KnownColumns {
    struct Column {
        std::string declared; // empty when the tables that have it disagree
        Family family = Family::Unknown;
    };
    std::map<std::string, std::map<std::string, std::string>> byAlias;
    std::map<std::string, Column> unqualified;
    bool unqualifiedSure = true;

    // The declared type of a column; empty when it is not sure.
    std::string declared(const std::string &qualifier, const std::string &name) const;
    Family of(const std::string &qualifier, const std::string &name) const;
};
KnownColumns knownColumns(const std::vector<Token> &t, const DialectContext &context);

// The family of an expression's tokens, when it is sure.
Family familyOf(std::vector<Token> e, const KnownColumns &known);

// Oracle's code for the type of an expression's value (DUMP's Typ): 1 VARCHAR2, 96 CHAR,
// 2 NUMBER, 12 a DATE column, 13 a computed date, 23 RAW; with kNationalType added for the
// national character types. kUnknownType when the statement does not make it sure;
// kNotDumpedType for types whose bytes the engine does not keep as Oracle does (timestamps,
// intervals, binary floating point), kLobType for LOBs.
inline constexpr int kUnknownType = 0, kNotDumpedType = -1, kLobType = -2, kNationalType = 1000;
int typeCodeOf(std::vector<Token> e, const KnownColumns &known);

} // namespace bm::db::dialect
