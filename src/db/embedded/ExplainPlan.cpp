/*
 * Answers EXPLAIN PLAN the way Oracle does: it reads the optional SET STATEMENT_ID and INTO
 * clauses, translates the statement after FOR and prepares it under SQLite's EXPLAIN QUERY PLAN.
 * It rebuilds SQLite's plan rows into a tree by their parent ids. PlanBuilder maps each level of
 * that tree to Oracle operations, using the schema read from sqlite_master to resolve aliases and
 * index names. estimate then fills in cost and cardinality from the leaves up, number assigns ids
 * depth-first, and every step becomes one row of the plan table, inserted under a savepoint.
 * providePlanTable supplies a temporary PLAN_TABLE when the file offers no writable one.
 */
#include "db/embedded/ExplainPlan.h"

#include "db/embedded/DialectLevels.h"
#include "db/embedded/PlanEstimates.h"
#include "db/embedded/SchemaParser.h"
#include "db/embedded/SchemaVersion.h"
#include "db/embedded/SessionRegistry.h"
#include "sql/AppError.h"

#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace bm::db {

namespace {

constexpr const char *kSource = "Brindlemark embedded engine";

// Every refusal in this file goes through here, so it always surfaces as a rejected statement
// carrying Oracle's wording.
[[noreturn]] void rejected(const std::string &message) {
    throw AppError(kErrStatementRejected, kSource, message);
}

// One step of SQLite's plan.
struct SqliteStep {
    // SQLite's own id for the plan row; explainPlan uses it to hang later rows under it by their
    // parent id.
    int id = 0;
    std::string detail;
    std::vector<std::unique_ptr<SqliteStep>> children;
};

// One step of the Oracle-style plan.
struct Step {
    Step() = default;
    Step(std::string operation, std::string options, std::string objectName, std::string objectType,
         std::vector<Step> children)
        : operation(std::move(operation)), options(std::move(options)),
          objectName(std::move(objectName)), objectType(std::move(objectType)),
          children(std::move(children)) {}

    // These four strings become the plan table's OPERATION, OPTIONS, OBJECT_NAME and OBJECT_TYPE
    // columns. An empty operation marks "no step": join returns one for an empty list, and wrap
    // and level leave such a step out.
    std::string operation, options, objectName, objectType;
    std::vector<Step> children;
    // Only table and index accesses set this; estimate looks up a row count only for steps where
    // it is non-empty.
    std::string table;        // the table whose rows the step reads, if any
    bool rangeSearch = false; // an index search comparing a range
    PlanFigures figures;
};

// All keys are upper-cased ASCII, so lookups ignore case while the values keep the names as
// stored.
struct SchemaInfo {
    std::map<std::string, std::string> objects;    // upper-case name -> stored name
    std::map<std::string, std::string> kinds;      // upper-case name -> table, view, index
    std::map<std::string, std::string> indexTable; // upper-case index -> its table
    std::map<std::string, std::string> tableSql;   // upper-case table -> CREATE statement
    std::map<std::string, std::string> aliases;    // upper-case alias -> stored name
};

// A NULL column reads as an empty string, so callers never see a null pointer.
std::string columnText(sqlite3_stmt *stmt, int i) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    return p ? p : "";
}

// When the prepare fails, stmt stays null, the loop is skipped and the result has no objects and
// therefore no aliases.
SchemaInfo readSchema(sqlite3 *db, const std::vector<Token> &tokens) {
    SchemaInfo info;
    std::string viewSql;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_master", -1, &stmt,
                       nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string type = columnText(stmt, 0), name = columnText(stmt, 1);
        const std::string upper = upperAscii(name);
        info.objects[upper] = name;
        info.kinds[upper] = type;
        if (type == "index")
            info.indexTable[upper] = columnText(stmt, 2);
        if (type == "table")
            info.tableSql[upper] = columnText(stmt, 3);
        // The views' CREATE statements are joined with newlines so they can be tokenized as one
        // text.
        if (type == "view")
            viewSql += columnText(stmt, 3) + "\n";
    }
    sqlite3_finalize(stmt);
    // Aliases: a known table or view followed by [AS] a name that is not a keyword, in the
    // statement or in the views it may read (the plan names the tables inside them).
    const std::vector<Token> viewTokens = tokenize(viewSql);
    std::vector<const Token *> words;
    for (const auto *list : {&tokens, &viewTokens})
        for (const Token &t : *list)
            if (!t.isTrivia())
                words.push_back(&t);
    // For example, "FROM emp e" records aliases["E"] = "emp", and "emp AS x" records X the same
    // way. Only names found in sqlite_master start a match.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const auto known = info.objects.find(upperAscii(words[i]->text));
        // An index name is not a row source, so nothing after it is taken as an alias.
        if (known == info.objects.end() || info.kinds[known->first] == "index")
            continue;
        std::size_t a = i + 1;
        // AS is skipped only when a word follows it; otherwise AS itself is tested below and
        // rejected.
        if (words[a]->is("AS") && a + 1 < words.size())
            ++a;
        // Join keywords and LIMIT can follow a table name directly, so they are refused by name in
        // addition to the reserved words.
        if (words[a]->kind == TokenKind::Word && !isReservedWord(*words[a]) &&
            !words[a]->is("LEFT") && !words[a]->is("INNER") && !words[a]->is("CROSS") &&
            !words[a]->is("NATURAL") && !words[a]->is("OUTER") && !words[a]->is("FULL") &&
            !words[a]->is("RIGHT") && !words[a]->is("LIMIT"))
            info.aliases[upperAscii(words[a]->text)] = known->second;
    }
    return info;
}

// An alias wins over an object of the same name; a name found in neither map comes back unchanged,
// e.g. a CTE name SQLite reports.
std::string resolveTable(const SchemaInfo &info, const std::string &name) {
    const std::string upper = upperAscii(name);
    if (auto a = info.aliases.find(upper); a != info.aliases.end())
        return a->second;
    if (auto o = info.objects.find(upper); o != info.objects.end())
        return o->second;
    return name;
}

// An index's name as the dictionary shows it, and whether it is unique.
std::pair<std::string, bool> describeIndex(sqlite3 *db, const SchemaInfo &info,
                                           const std::string &index) {
    // An index missing from sqlite_master comes back under its own name and counts as not unique.
    const std::string upper = upperAscii(index);
    const auto table = info.indexTable.find(upper);
    if (table == info.indexTable.end())
        return {index, false};
    // The table's CREATE statement, or an empty text when it is unknown, lets oracleIndexName
    // choose the name the dictionary shows.
    const auto sql = info.tableSql.find(upperAscii(table->second));
    const std::string name =
        oracleIndexName(table->second, sql == info.tableSql.end() ? "" : sql->second, index);
    bool unique = false;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT \"unique\" FROM pragma_index_list(?) WHERE name = ?", -1,
                           &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table->second.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, index.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            unique = sqlite3_column_int(stmt, 0) != 0;
    }
    sqlite3_finalize(stmt);
    return {name, unique};
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test.
bool startsWith(const std::string &text, const char *prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Returns the zero-based n-th space-separated word. word("SEARCH t USING INDEX i (a=?)", 1) gives
// "t"; with too few spaces it gives an empty string. For the last word the second find returns
// npos, and substr then takes the rest of the text.
std::string word(const std::string &text, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        pos = text.find(' ', pos);
        if (pos == std::string::npos)
            return {};
        ++pos;
    }
    return text.substr(pos, text.find(' ', pos) - pos);
}

// How the statement's own query block gathers its rows: by GROUP BY, or into one row by
// aggregates alone. SQLite's plan says so only when it sorts to group.
struct QueryShape {
    bool grouped = false, aggregated = false;
};

// Only tokens at parenthesis depth 0 count, so subqueries don't change the shape. previous holds
// the last significant token's index, with tokens.size() meaning none yet. "SELECT COUNT(*) FROM
// t" is aggregated; "SELECT SUM(x) OVER () FROM t" is not; a set operator returns an empty shape.
QueryShape queryShape(const std::vector<Token> &tokens) {
    QueryShape shape;
    int depth = 0;
    bool inSelectList = false;
    std::size_t previous = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.isTrivia())
            continue;
        // The depth test runs before the increment, so it sees the call's own level, not the
        // inside of its parentheses.
        if (t.isOp("(")) {
            // An aggregate's call, unless OVER follows it (an analytic function).
            if (depth == 0 && inSelectList && previous < tokens.size() &&
                dialect::isAggregateName(tokens[previous])) {
                const std::size_t after =
                    significantFrom(tokens, closingParenthesis(tokens, i) + 1);
                if (!(after < tokens.size() && tokens[after].is("OVER")))
                    shape.aggregated = true;
            }
            ++depth;
        } else if (t.isOp(")")) {
            --depth;
        } else if (depth == 0) {
            // SELECT and FROM at depth 0 bracket the select list, where aggregate calls are looked
            // for.
            if (t.is("SELECT"))
                inSelectList = true;
            else if (t.is("FROM"))
                inSelectList = false;
            else if (t.is("BY") && previous < tokens.size() && tokens[previous].is("GROUP"))
                shape.grouped = true;
            else if (t.is("UNION") || t.is("INTERSECT") || t.is("MINUS") || t.is("EXCEPT"))
                return {}; // each block has its own shape
        }
        previous = i;
    }
    return shape;
}

class PlanBuilder {
public:
    PlanBuilder(sqlite3 *db, const SchemaInfo &info, QueryShape shape = {})
        : db_(db), info_(info), shape_(shape) {}

    // The Oracle steps for one level of SQLite's plan (the children of one step).
    std::vector<Step> level(const std::vector<std::unique_ptr<SqliteStep>> &steps) {
        // Only the first call, on the root's children, is the statement's own level. Recursive
        // calls made inside the loop find the flag already cleared, so their shapes never get the
        // GROUP BY NOSORT or AGGREGATE wrapper.
        const bool top = topPending_;
        topPending_ = false;
        std::vector<Step> accesses, subqueries;
        bool orderBy = false, groupBy = false, distinct = false;
        for (const auto &s : steps) {
            const std::string &d = s->detail;
            // Temp b-tree rows become flags rather than steps, so each kind of sort appears at
            // most once per level.
            if (startsWith(d, "USE TEMP B-TREE FOR")) {
                orderBy = orderBy || d.find("ORDER BY") != std::string::npos;
                groupBy = groupBy || d.find("GROUP BY") != std::string::npos;
                distinct = distinct || d.find("DISTINCT") != std::string::npos;
            } else if (d.find("SUBQUERY") != std::string::npos && !startsWith(d, "LEFT-MOST")) {
                Step sub = join(level(s->children));
                subqueries.push_back(std::move(sub));
            } else if (startsWith(d, "BLOOM FILTER")) {
                continue;
            } else {
                accesses.push_back(step(*s));
            }
        }
        // The remaining row sources are joined in the order SQLite listed them.
        Step tree = join(std::move(accesses));
        // The FILTER step's first child is the access tree when there is one, followed by each
        // subquery's tree.
        if (!subqueries.empty()) {
            Step filter{"FILTER", "", "", "", {}};
            if (!tree.operation.empty())
                filter.children.push_back(std::move(tree));
            for (Step &sub : subqueries)
                filter.children.push_back(std::move(sub));
            tree = std::move(filter);
        }
        // The sorts nest with grouping innermost, then UNIQUE, then ORDER BY outermost. If SQLite
        // reports temp b-trees for both GROUP BY and ORDER BY, the result is SORT ORDER BY over
        // SORT GROUP BY over the access. NOSORT marks a grouped query where SQLite needed no sort.
        if (groupBy)
            tree = wrap("SORT", "GROUP BY", std::move(tree));
        else if (top && shape_.grouped) // grouped in the order an index reads the rows
            tree = wrap("SORT", "GROUP BY NOSORT", std::move(tree));
        else if (top && shape_.aggregated)
            tree = wrap("SORT", "AGGREGATE", std::move(tree));
        if (distinct)
            tree = wrap("SORT", "UNIQUE", std::move(tree));
        if (orderBy)
            tree = wrap("SORT", "ORDER BY", std::move(tree));
        // An empty level gives no steps, so callers append nothing.
        std::vector<Step> result;
        if (!tree.operation.empty())
            result.push_back(std::move(tree));
        return result;
    }

private:
    // A sort over an empty child becomes a step with no children.
    static Step wrap(const char *operation, const char *options, Step child) {
        Step parent{operation, options, "", "", {}};
        if (!child.operation.empty())
            parent.children.push_back(std::move(child));
        return parent;
    }

    // Several row sources at one level are joined, first to last, by nested loops.
    static Step join(std::vector<Step> steps) {
        if (steps.empty())
            return {};
        Step tree = std::move(steps[0]);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            Step loops{"NESTED LOOPS", "", "", "", {}};
            loops.children.push_back(std::move(tree));
            loops.children.push_back(std::move(steps[i]));
            tree = std::move(loops);
        }
        return tree;
    }

    // Views, and names not in the schema such as subquery names, become VIEW steps with table left
    // empty. Only real tables are counted by estimate.
    Step tableAccess(const std::string &table, const char *options) {
        const std::string name = resolveTable(info_, table);
        const auto kind = info_.kinds.find(upperAscii(name));
        if (kind != info_.kinds.end() && kind->second == "view")
            return {"VIEW", "", name, "VIEW", {}};
        if (kind == info_.kinds.end())
            return {"VIEW", "", name, "", {}};
        Step access{"TABLE ACCESS", options, name, "TABLE", {}};
        access.table = name;
        return access;
    }

    // Only the text after the last '(' is checked. For "SEARCH t USING INDEX t_ab (a=? AND b>?)",
    // the '>' makes it a RANGE SCAN even on a unique index. A unique index with equalities alone
    // gives UNIQUE SCAN, and a SCAN is a FULL SCAN.
    Step indexAccess(const std::string &index, bool search, const std::string &detail) {
        const auto [name, unique] = describeIndex(db_, info_, index);
        std::string options = "FULL SCAN";
        bool ranges = false;
        if (search) {
            // Unique scan when every key column is compared for equality.
            const auto open = detail.rfind('(');
            const std::string keys = open == std::string::npos ? "" : detail.substr(open);
            ranges = keys.find('>') != std::string::npos || keys.find('<') != std::string::npos;
            options = unique && !ranges ? "UNIQUE SCAN" : "RANGE SCAN";
        }
        const auto table = info_.indexTable.find(upperAscii(index));
        Step access{"INDEX", options, name, unique ? "INDEX (UNIQUE)" : "INDEX", {}};
        // The index's table is recorded so estimate sizes the step by that table's rows.
        access.table = table == info_.indexTable.end() ? std::string() : table->second;
        access.rangeSearch = ranges;
        return access;
    }

    Step step(const SqliteStep &s) {
        const std::string &d = s.detail;
        const bool scan = startsWith(d, "SCAN "), search = startsWith(d, "SEARCH ");
        // SQLite's constant-row scans, as for a SELECT without FROM, map to FAST DUAL.
        if (d == "SCAN CONSTANT ROW" || (scan && d.find("CONSTANT ROWS") != std::string::npos))
            return {"FAST DUAL", "", "", "", {}};
        if (scan || search) {
            // The table is the second word: "SCAN t" or "SEARCH t USING ...".
            const std::string table = word(d, 1);
            const auto covering = d.find(" USING COVERING INDEX ");
            const auto byIndex = d.find(" USING INDEX ");
            // The covering clause reads "USING COVERING INDEX name", so the name is word 3. The
            // index answers alone, with no table access.
            if (covering != std::string::npos)
                return indexAccess(word(d.substr(covering + 1), 3), search, d);
            // "USING INDEX name" puts the name at word 2. The table is read BY INDEX ROWID, with
            // the index step as its child.
            if (byIndex != std::string::npos) {
                Step access = tableAccess(table, "BY INDEX ROWID");
                access.children.push_back(indexAccess(word(d.substr(byIndex + 1), 2), search, d));
                return access;
            }
            // A lookup by the rowid alias needs no index, so it maps to TABLE ACCESS BY ROWID.
            if (d.find("INTEGER PRIMARY KEY") != std::string::npos)
                return tableAccess(table, "BY ROWID");
            Step access = tableAccess(table, "FULL");
            for (Step &child : level(s.children))
                access.children.push_back(std::move(child));
            return access;
        }
        // The view is named by the second word of SQLite's detail, and its children are the plan
        // of the inner query.
        if (startsWith(d, "CO-ROUTINE ") || startsWith(d, "MATERIALIZE ")) {
            Step view{"VIEW", "", word(d, 1), "", level(s.children)};
            return view;
        }
        // Each part's steps are flattened under one step. It stays UNION-ALL unless a part is
        // INTERSECT or EXCEPT, and the last such part decides. A "UNION USING" part, a distinct
        // union, wraps the whole in SORT UNIQUE.
        if (d == "COMPOUND QUERY") {
            Step compound{"UNION-ALL", "", "", "", {}};
            bool distinctUnion = false;
            for (const auto &part : s.children) {
                const std::string &pd = part->detail;
                if (startsWith(pd, "UNION USING"))
                    distinctUnion = true;
                else if (startsWith(pd, "INTERSECT"))
                    compound.operation = "INTERSECTION";
                else if (startsWith(pd, "EXCEPT"))
                    compound.operation = "MINUS";
                for (Step &child : level(part->children))
                    compound.children.push_back(std::move(child));
            }
            return distinctUnion ? wrap("SORT", "UNIQUE", std::move(compound)) : compound;
        }
        // Each index of an OR lookup contributes its steps to one CONCATENATION step.
        if (d == "MULTI-INDEX OR") {
            Step concatenation{"CONCATENATION", "", "", "", {}};
            for (const auto &part : s.children)
                for (Step &child : level(part->children))
                    concatenation.children.push_back(std::move(child));
            return concatenation;
        }
        // Any other step keeps SQLite's own wording, upper case, within the column's width.
        Step other{upperAscii(d).substr(0, 30), "", "", "", level(s.children)};
        return other;
    }

    sqlite3 *db_;
    const SchemaInfo &info_;
    QueryShape shape_;
    bool topPending_ = true; // the next level read is the statement's own
};

// Fills in each step's cost and cardinality, those under it first.
void estimate(sqlite3 *db, Step &step, std::map<std::string, double> &tableRows) {
    std::vector<PlanFigures> children;
    for (Step &child : step.children) {
        estimate(db, child, tableRows);
        children.push_back(child.figures);
    }
    double rows = 0;
    if (!step.table.empty()) {
        const auto known = tableRows.find(step.table);
        rows = known != tableRows.end()
                   ? known->second
                   : (tableRows[step.table] = estimatedTableRows(db, step.table));
    }
    step.figures = estimateStep(step.operation, step.options, rows, children, step.rangeSearch);
}

struct PlanRow {
    int id, parentId, position;
    // Points into the Step tree, which must outlive the rows; in explainPlan that tree is the
    // local top.
    const Step *step;
};

// Numbers the steps in pre-order: ids are vector positions, so the root is 0, and sibling
// positions start at 1. Root R with child A, and A with children B and C, gives R0, A1 (parent 0,
// position 1), B2 (parent 1, position 1), C3 (parent 1, position 2).
void number(const Step &step, int parentId, int position, std::vector<PlanRow> &rows) {
    const int id = static_cast<int>(rows.size());
    rows.push_back({id, parentId, position, &step});
    int childPosition = 0;
    for (const Step &child : step.children)
        number(child, id, ++childPosition, rows);
}

// Both main and temp are searched, without regard to case, so the temporary PLAN_TABLE made by
// providePlanTable is found too.
bool tableExists(sqlite3 *db, const std::string &name) {
    sqlite3_stmt *stmt = nullptr;
    bool exists = false;
    if (sqlite3_prepare_v2(db,
                           "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ? "
                           "COLLATE NOCASE UNION ALL SELECT 1 FROM temp.sqlite_master WHERE "
                           "type = 'table' AND name = ? COLLATE NOCASE",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        exists = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    return exists;
}

} // namespace

// Only the first two significant tokens are read; with fewer than two the answer is false.
bool isExplainPlan(const std::vector<Token> &tokens) {
    std::vector<const Token *> first;
    for (const Token &t : tokens) {
        if (!t.isTrivia())
            first.push_back(&t);
        if (first.size() == 2)
            break;
    }
    return first.size() == 2 && first[0]->is("EXPLAIN") && first[1]->is("PLAN");
}

// at holds the indexes of significant tokens. k starts at 2, past EXPLAIN PLAN, and SET
// STATEMENT_ID must come before INTO. Returns the number of plan rows inserted.
int explainPlan(sqlite3 *db, const std::vector<Token> &tokens, const DialectContext &context) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].isTrivia())
            at.push_back(i);
    std::size_t k = 2;
    std::optional<std::string> statementId;
    std::string table = "PLAN_TABLE";
    bool into = false;
    if (k + 3 < at.size() && tokens[at[k]].is("SET") && tokens[at[k + 1]].is("STATEMENT_ID") &&
        tokens[at[k + 2]].isOp("=") && tokens[at[k + 3]].kind == TokenKind::String) {
        statementId = unquote(tokens[at[k + 3]]);
        k += 4;
    }
    if (k + 1 < at.size() && tokens[at[k]].is("INTO")) {
        table = unquote(tokens[at[k + 1]]);
        into = true;
        k += 2;
    }
    if (k >= at.size() || !tokens[at[k]].is("FOR"))
        rejected("ORA-00905: missing keyword");
    // The message depends on whether INTO named the table or the default PLAN_TABLE was meant.
    if (!tableExists(db, table))
        rejected(into ? "ORA-02404: specified plan table not found"
                      : "ORA-02402: PLAN_TABLE not found");

    // Everything after FOR, trivia included, is the statement explained.
    const std::vector<Token> inner(tokens.begin() + static_cast<std::ptrdiff_t>(at[k]) + 1,
                                   tokens.end());
    std::string kind = "SELECT";
    std::string target;
    // The first significant word other than "(" decides the kind, and WITH counts as SELECT. The
    // next word, after any INTO or FROM, is the target: "DELETE FROM emp" gives DELETE and emp.
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i].isTrivia() || inner[i].isOp("("))
            continue;
        kind = upperAscii(inner[i].text);
        if (kind == "WITH")
            kind = "SELECT";
        // The changed table of INSERT INTO t, UPDATE t, DELETE [FROM] t.
        for (std::size_t j = i + 1; j < inner.size(); ++j) {
            if (inner[j].isTrivia() || inner[j].is("INTO") || inner[j].is("FROM"))
                continue;
            target = unquote(inner[j]);
            break;
        }
        break;
    }

    sqlite3_stmt *stmt = nullptr;
    const std::string translated = translateStatement(inner, context);
    // A statement SQLite can't prepare is refused with SQLite's own message.
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + translated).c_str(), -1, &stmt, nullptr) !=
        SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        rejected(message);
    }
    SqliteStep root;
    // Rows give id, parent id and detail in columns 0, 1 and 3. Parent 0, or a parent not yet
    // seen, hangs the row under the root.
    std::map<int, SqliteStep *> byId{{0, &root}};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto step = std::make_unique<SqliteStep>();
        step->id = sqlite3_column_int(stmt, 0);
        step->detail = columnText(stmt, 3);
        SqliteStep *parent =
            byId.count(sqlite3_column_int(stmt, 1)) ? byId[sqlite3_column_int(stmt, 1)] : &root;
        byId[step->id] = step.get();
        parent->children.push_back(std::move(step));
    }
    sqlite3_finalize(stmt);

    // The schema is read after the plan, and aliases are taken from the explained statement alone,
    // without EXPLAIN PLAN.
    const SchemaInfo info = readSchema(db, inner);
    // The grouping and aggregate wrappers apply only to queries.
    PlanBuilder builder(db, info, kind == "SELECT" ? queryShape(inner) : QueryShape{});
    Step top{kind + " STATEMENT", "", "", "", builder.level(root.children)};
    // For DML, the whole plan moves under one step naming the changed table: UPDATE, DELETE or,
    // for INSERT, LOAD TABLE CONVENTIONAL.
    if (kind == "UPDATE" || kind == "DELETE" || kind == "INSERT") {
        Step change{kind == "INSERT" ? "LOAD TABLE CONVENTIONAL" : kind, "",
                    resolveTable(info, target), "", std::move(top.children)};
        top.children.clear();
        top.children.push_back(std::move(change));
    }
    std::map<std::string, double> tableRows;
    estimate(db, top, tableRows);
    std::vector<PlanRow> rows;
    // A parent id of -1 marks the root, bound below as a NULL PARENT_ID.
    number(top, -1, 0, rows);

    const std::string insert =
        "INSERT INTO " + quoteName(table) +
        " (statement_id, timestamp, operation, options, object_owner, object_name, object_type, "
        "optimizer, id, parent_id, position, cost, cardinality) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // A plan table lacking any of these columns fails to prepare, and that is reported as
    // ORA-02403.
    if (sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        rejected("ORA-02403: plan table does not have correct format");
    }
    const std::string now = currentDateTime();
    // Empty texts are stored as NULL, as the plan table shows missing options or names.
    auto bindText = [&](int i, const std::string &v) {
        if (v.empty())
            sqlite3_bind_null(stmt, i);
        else
            sqlite3_bind_text(stmt, i, v.c_str(), -1, SQLITE_TRANSIENT);
    };
    // The savepoint lets a failed insert undo the rows already written, so the plan table never
    // keeps part of a plan.
    sqlite3_exec(db, "SAVEPOINT bm_explain", nullptr, nullptr, nullptr);
    for (const PlanRow &row : rows) {
        const Step &s = *row.step;
        statementId ? bindText(1, *statementId) : (void)sqlite3_bind_null(stmt, 1);
        bindText(2, now);
        bindText(3, s.operation);
        bindText(4, s.options);
        // The owner is filled in only for steps naming an object, and it is always the session's
        // user in upper case.
        bindText(5, s.objectName.empty() ? "" : upperAscii(context.userName));
        bindText(6, s.objectName);
        bindText(7, s.objectType);
        // Only the root row carries the optimizer mode, and only the root has a NULL position.
        bindText(8, row.id == 0 ? "ALL_ROWS" : "");
        sqlite3_bind_int(stmt, 9, row.id);
        row.parentId < 0 ? sqlite3_bind_null(stmt, 10) : sqlite3_bind_int(stmt, 10, row.parentId);
        row.id == 0 ? sqlite3_bind_null(stmt, 11) : sqlite3_bind_int(stmt, 11, row.position);
        // Cost and cardinality are truncated to whole numbers.
        sqlite3_bind_int64(stmt, 12, static_cast<sqlite3_int64>(s.figures.cost));
        sqlite3_bind_int64(stmt, 13, static_cast<sqlite3_int64>(s.figures.rows));
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            const std::string message = sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
            sqlite3_exec(db, "ROLLBACK TO bm_explain; RELEASE bm_explain", nullptr, nullptr,
                         nullptr);
            rejected(message);
        }
        // All thirteen parameters are bound again on every pass, so the reset need not clear
        // bindings.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "RELEASE bm_explain", nullptr, nullptr, nullptr);
    return static_cast<int>(rows.size());
}

// A PLAN_TABLE in the file is used when the file is writable. When it is missing, or the file is
// read-only, a temporary one is created, and IF NOT EXISTS makes repeated calls harmless.
void providePlanTable(sqlite3 *db) {
    const bool exists = mainTableExists(db, "PLAN_TABLE");
    // One in the file is used, unless the file cannot be written.
    if (exists && sqlite3_db_readonly(db, "main") != 1)
        return;
    sqlite3_exec(db,
                 "CREATE TEMP TABLE IF NOT EXISTS PLAN_TABLE (STATEMENT_ID VARCHAR2(30), "
                 "TIMESTAMP DATE, REMARKS VARCHAR2(80), OPERATION VARCHAR2(30), OPTIONS "
                 "VARCHAR2(30), OBJECT_NODE VARCHAR2(128), OBJECT_OWNER VARCHAR2(30), "
                 "OBJECT_NAME VARCHAR2(30), OBJECT_INSTANCE NUMERIC, OBJECT_TYPE VARCHAR2(30), "
                 "OPTIMIZER VARCHAR2(255), SEARCH_COLUMNS NUMBER, ID NUMERIC, PARENT_ID NUMERIC, "
                 "POSITION NUMERIC, COST NUMERIC, CARDINALITY NUMERIC, BYTES NUMERIC, OTHER_TAG "
                 "VARCHAR2(255), PARTITION_START VARCHAR2(255), PARTITION_STOP VARCHAR2(255), "
                 "PARTITION_ID NUMERIC, OTHER LONG, DISTRIBUTION VARCHAR2(30))",
                 nullptr, nullptr, nullptr);
}

} // namespace bm::db
