#pragma once

// The pieces the dialect's rewriting works with: a statement's nesting levels read as items
// (tokens, and groups seen whole), the edits collected on them, and the rewrites of one level.

#include "db/embedded/OracleDialect.h"
#include "db/embedded/OracleNumber.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bm::db::dialect {

// One element of a nesting level: a token, or a whole group, (…) or CASE … END, seen as one.
struct Item {
    std::size_t first = 0, last = 0; // token range, inclusive
    const Token *token = nullptr;    // null for a group
    bool trivia() const { return token && token->isTrivia(); }
    bool isOp(std::string_view op) const { return token && token->isOp(op); }
    bool isName() const {
        return token && ((token->kind == TokenKind::Word && !isReservedWord(*token)) ||
                         token->kind == TokenKind::QuotedName);
    }
};

// For every token that opens a group, the index past the token that closes it (")" for "(",
// END for CASE), or the end of the statement when it is never closed; found in one pass.
struct Groups {
    std::vector<std::size_t> end; // 0 where the token opens no group
    std::vector<bool> closed;
};
Groups findGroups(const std::vector<Token> &t);
// The items of a list of tokens from from to to, split at its top-level commas (none for an
// empty list).
std::vector<std::vector<Token>> topLevelItems(const std::vector<Token> &tokens, std::size_t from,
                                              std::size_t to);
// The name of an aggregate function (the engine's own ordered ones too).
bool isAggregateName(const Token &t);
// A word's text in capitals, in the buffer (no copy on the heap); empty for a token that is no
// word or is longer than the buffer.
std::string_view upperWord(const Token &t, std::array<char, 32> &buffer);
// Whether the token is one of the words.
bool isAnyWord(const Token &t, std::initializer_list<std::string_view> words);
// Whether any of the words is among the tokens: a cheap look before a rewrite reads further.
bool mentionsWord(const std::vector<Token> &tokens, std::initializer_list<std::string_view> words);

std::size_t prevSignificant(const std::vector<Item> &items, std::size_t i);
std::size_t nextSignificant(const std::vector<Item> &items, std::size_t i);
// The first item of the operand that ends at item last.
std::size_t operandStart(const std::vector<Item> &items, std::size_t last);
// The last item of the operand that starts at item first.
std::size_t operandEnd(const std::vector<Item> &items, std::size_t first);

// Text to put before and after tokens, and tokens written differently; the statement is then
// written out once.
struct Insertions {
    std::map<std::size_t, std::string> before, after, replace;
};

// The tables a level's FROM (at item from) names: name [alias], separated by commas. Empty when
// FROM holds anything else (a join, an inline view), so that nothing is said about a column.
struct FromTable {
    std::string name;  // as written, maybe schema.table
    std::string alias; // upper case; the table's own name when it has none
};
std::vector<FromTable> fromTables(const std::vector<Item> &items, std::size_t from);
// The columns of those tables; empty also when one of them is not known to the schema.
std::vector<std::string> fromColumns(const std::vector<Item> &items, std::size_t from,
                                     const DialectContext &context);
[[noreturn]] void notOffered(const std::string &what);
// =, <>, !=, ^=, <, >, <= and >=.
bool isComparisonOperator(const Token &t);
// A call name( … keyword … ) starting at token name: its "(" and ")" and the keyword at its own
// depth (the first one); false when the call is not one, or the keyword is missing.
struct CallParts {
    std::size_t open = 0, close = 0, keyword = 0;
};
bool callWithKeyword(const std::vector<Token> &tokens, std::size_t name, std::string_view keyword,
                     CallParts &parts);
// Blanks in place of the tokens from `from` up to `to`, so that the indexes of those after
// them stay.
void blankTokens(std::vector<Token> &tokens, std::size_t from, std::size_t to);
// A call at token name: its "(" and ")"; false when no "(" follows or it is never closed.
bool callParentheses(const std::vector<Token> &tokens, std::size_t name, std::size_t &open,
                     std::size_t &close);
// The window of an analytic call whose ")" is at close: OVER ( … ), its "(" and ")"; false when
// there is none.
bool windowAfter(const std::vector<Token> &tokens, std::size_t close, std::size_t &windowOpen,
                 std::size_t &windowClose);
// A number literal's value, read as Oracle reads it.
OracleNumber literalNumber(const Token &token);
bool isWord(const Item &item, std::string_view word);
// The text of items first to last (inclusive), as written.
std::string itemText(const std::vector<Token> &tokens, const std::vector<Item> &items,
                     std::size_t first, std::size_t last);

// Refuses, saying they are not offered, the Oracle features the engine does not run and SQLite
// would take for bad syntax or unknown names: temporary tables, partitions, INTERVAL columns,
// functions such as XMLELEMENT or JSON_OBJECT, MATCH_RECOGNIZE, SAMPLE, flashback queries,
// TABLE(collection), supplied packages, PL/SQL in a WITH clause.
void refuseUnofferedFeatures(const std::vector<Token> &tokens);

// SELECT * over joins with USING or NATURAL written out in Oracle's order: the join columns
// first, once each, then each table's others.
void rewriteJoinStar(const std::vector<Token> &tokens, const std::vector<Item> &items,
                     const DialectContext &context, Insertions &edits);

// Refuses what Oracle's syntax does not allow though SQLite's does (names over 128 bytes, AS
// before a table's alias).
void checkOracleSyntax(const std::vector<Token> &tokens, bool engineStatement = false);
// Refuses SQLite's own syntax (%, LIMIT, INSERT OR REPLACE, IF NOT EXISTS, SELECT without
// FROM, …) with the error Oracle gives for it.
void checkSqliteSyntax(const std::vector<Token> &tokens);

// CREATE TABLE and CREATE INDEX without the storage clauses Oracle's scripts carry
// (TABLESPACE, STORAGE (…), ORGANIZATION INDEX, USING INDEX …): they change nothing a query sees.
void stripPhysicalClauses(std::vector<Token> &tokens);
// A column's DEFAULT that is an expression (SYSDATE, USER, arithmetic) in parentheses, as
// SQLite takes one.
void parenthesiseDefaults(std::vector<Token> &tokens);

// INSERT and UPDATE of a table with identity columns: values drawn for the columns left out,
// ORA-32795 and ORA-32796 for GENERATED ALWAYS ones given or changed.
void rewriteIdentityColumns(std::vector<Token> &tokens, const DialectContext &context);

// expr IS [NOT] JSON: whether the text is a JSON document (null for a null).
void rewriteIsJson(std::vector<Token> &tokens);
// The session's own schema before a name (scott.emp) left out: the engine holds no other.
void rewriteOwnSchema(std::vector<Token> &tokens, const std::string &user);
// UPDATE t a SET a.c = … and DELETE FROM t a: the alias after AS, the columns set unqualified.
void rewriteDmlAliases(std::vector<Token> &tokens);
// source PIVOT (agg(expr) … FOR column IN (…)) as the source grouped, with conditional
// aggregates.
void rewritePivot(std::vector<Token> &tokens, const DialectContext &context);
// x op ANY | SOME | ALL (query or list) in SQLite's terms.
void rewriteQuantifiedComparisons(std::vector<Token> &tokens);
// Aggregates of aggregates over a GROUP BY (MAX(MIN(sal)) … GROUP BY deptno) as the inner
// aggregates in an inline view, aggregated outside it.
void rewriteNestedAggregates(std::vector<Token> &tokens);
// GROUP BY ROLLUP, CUBE and GROUPING SETS as one query per grouping set.
void rewriteGroupingSets(std::vector<Token> &tokens);
// LISTAGG … WITHIN GROUP (ORDER BY …) as the engine's BM_LISTAGG aggregate.
void rewriteListagg(std::vector<Token> &tokens);
// agg(expr) KEEP (DENSE_RANK FIRST | LAST ORDER BY …) as the engine's BM_KEEP aggregate.
void rewriteKeep(std::vector<Token> &tokens);
// RATIO_TO_REPORT(expr) OVER (…) as expr over its SUM in the window.
void rewriteRatioToReport(std::vector<Token> &tokens);
// LAG, LEAD, FIRST_VALUE, LAST_VALUE and NTH_VALUE with IGNORE NULLS (or FROM LAST) as the
// engine's window functions; RESPECT NULLS and FROM FIRST left out, being SQLite's answers.
void rewriteNullsTreatment(std::vector<Token> &tokens);
// INTERVAL '…' unit [TO unit] literals as the engine's BM_INTERVAL call.
void rewriteIntervalLiterals(std::vector<Token> &tokens);
// DUMP and STANDARD_HASH as the engine's own calls, given the value's Oracle type.
void rewriteValueDumps(std::vector<Token> &tokens, const DialectContext &context);
// LATERAL inline views and CROSS APPLY / OUTER APPLY as JSON arrays of the view's rows, made
// for each row before them and spread out again.
void rewriteLateralViews(std::vector<Token> &tokens, const DialectContext &context);
// Recursive WITH queries with Oracle's SEARCH and CYCLE clauses, and ORA-32044 for a cycle
// without one.
void rewriteRecursiveWith(std::vector<Token> &tokens);
// COALESCE and CASE whose results are of different type families: ORA-00932, as Oracle says
// when it reads the statement.
void checkResultTypes(const std::vector<Token> &tokens, const DialectContext &context);
// NVL of a table's column and a value of its type as SQLite's own COALESCE, which gives the
// same answer faster.
void rewriteNvlOfOneType(std::vector<Token> &tokens, const DialectContext &context);

// CAST to a number type rounds as Oracle's NUMBER does; done on the tokens.
// CAST to DATE or TIMESTAMP reads the value as TO_DATE and TO_TIMESTAMP do.
void rewriteNumberCasts(std::vector<Token> &tokens);

// A date-like text literal compared with a column is read as a date when the column holds one.
void rewriteImplicitDates(std::vector<Token> &tokens, const SessionFormats *formats);

// A subquery compared as one value fails with ORA-01427 when it gives more rows; done on the
// translated text when the statement's own tokens have such a subquery.
std::string guardScalarSubqueries(const std::vector<Token> &original, const std::string &sql);

// The rewrites of one level.
void rewriteMultiplication(const std::vector<Item> &items, Insertions &edits);
void rewriteAddition(const std::vector<Item> &items, Insertions &edits,
                     std::set<std::size_t> &concatenations);
void rewriteRowLimiting(const std::vector<Token> &tokens, const std::vector<Item> &items,
                        std::size_t insertAt, Insertions &edits);
// Oracle's (+) outer joins of every level, as LEFT JOINs; done on the tokens before the levels
// are read.
void rewriteOuterJoins(std::vector<Token> &tokens, const DialectContext *context);
void checkGrouping(const std::vector<Token> &tokens, const std::vector<Item> &items,
                   const DialectContext &context);
// A column compared with a literal converts as Oracle's types say (see DialectComparisons.cpp).
void rewriteTypedComparisons(const std::vector<Item> &items, const DialectContext &context,
                             Insertions &edits);
// A select-list alias used in the same query's WHERE: ORA-00904, as Oracle gives it.
void checkAliasesInWhere(const std::vector<Item> &items, const DialectContext &context);

} // namespace bm::db::dialect
