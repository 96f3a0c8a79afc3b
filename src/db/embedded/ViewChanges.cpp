#include "db/embedded/ViewChanges.h"

#include "db/embedded/EngineStatements.h"
#include "sql/SqlTokenizer.h"

#include <optional>
#include <sqlite3.h>
#include <vector>

namespace bm::db {

using namespace bm::sql;

namespace {

std::string triggerName(const char *kind, const std::string &view) {
    return quoteName("BM$VIEW_" + std::string(kind) + "_" + view);
}

// A simple view read from its CREATE statement: its table, its columns as the view names them
// with the table's column behind each, and its WHERE.
struct SimpleView {
    std::string table;
    std::vector<std::pair<std::string, std::string>> columns; // view column, table column
    std::vector<Token> where;                                 // the condition's tokens
    std::string tableAlias;
};

std::optional<SimpleView> readSimpleView(sqlite3 *db, const std::string &createSql) {
    std::vector<Token> t;
    for (Token &token : tokenize(createSql))
        if (!token.isTrivia())
            t.push_back(std::move(token));
    // CREATE VIEW name [(c, …)] AS SELECT items FROM table [alias] [WHERE …]
    std::size_t i = 0;
    while (i < t.size() && !t[i].is("VIEW"))
        ++i;
    i += 2;
    std::vector<std::string> listed;
    if (i < t.size() && t[i].isOp("(")) {
        const std::size_t close = closingParenthesis(t, i);
        for (std::size_t k = i + 1; k < close; ++k)
            if (!t[k].isOp(","))
                listed.push_back(storedName(t[k]));
        i = close + 1;
    }
    if (i + 1 >= t.size() || !t[i].is("AS") || !t[i + 1].is("SELECT"))
        return std::nullopt;
    i += 2;
    for (std::size_t k = i; k < t.size(); ++k)
        for (const char *word : {"DISTINCT", "UNIQUE", "GROUP", "HAVING", "UNION", "INTERSECT",
                                 "MINUS", "EXCEPT", "JOIN", "CONNECT", "SELECT"})
            if (t[k].is(word))
                return std::nullopt;
    // The select list: names, alias.name, with or without their own alias; or *.
    struct Item {
        std::string column, alias;
    };
    std::vector<Item> items;
    bool star = false;
    while (i < t.size() && !t[i].is("FROM")) {
        std::size_t k = i;
        Item item;
        if (t[k].isOp("*")) {
            star = true;
            ++k;
        } else {
            if (t[k].kind != TokenKind::Word && t[k].kind != TokenKind::QuotedName)
                return std::nullopt;
            if (k + 2 < t.size() && t[k + 1].isOp(".")) // alias.column
                k += 2;
            item.column = storedName(t[k]);
            ++k;
            if (k < t.size() && t[k].is("AS"))
                ++k;
            if (k < t.size() &&
                (t[k].kind == TokenKind::Word || t[k].kind == TokenKind::QuotedName) &&
                !t[k].is("FROM"))
                item.alias = storedName(t[k++]);
            items.push_back(item);
        }
        if (k < t.size() && t[k].isOp(","))
            ++k;
        else if (k < t.size() && !t[k].is("FROM"))
            return std::nullopt; // an expression: a virtual column
        i = k;
    }
    if (i + 1 >= t.size() ||
        (t[i + 1].kind != TokenKind::Word && t[i + 1].kind != TokenKind::QuotedName))
        return std::nullopt;
    SimpleView view;
    view.table = storedName(t[i + 1]);
    i += 2;
    if (i < t.size() && (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::QuotedName) &&
        !t[i].is("WHERE") && !t[i].is("ORDER"))
        view.tableAlias = storedName(t[i++]);
    if (i < t.size() && t[i].isOp(","))
        return std::nullopt; // more tables
    if (i < t.size() && t[i].is("WHERE")) {
        // Its columns as the table names them: "e.job" is JOB.
        for (++i; i < t.size() && !t[i].is("ORDER") && !t[i].isOp(";"); ++i) {
            const bool qualifier =
                (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::QuotedName) &&
                i + 1 < t.size() && t[i + 1].isOp(".") &&
                (upperAscii(storedName(t[i])) == upperAscii(view.tableAlias) ||
                 upperAscii(storedName(t[i])) == upperAscii(view.table));
            if (qualifier)
                ++i; // the "." goes with it
            else
                view.where.push_back(t[i]);
        }
    }
    if (star) {
        if (!items.empty())
            return std::nullopt;
        for (const std::string &column :
             queryColumn(db, "SELECT name FROM pragma_table_info(?1, 'main')", view.table))
            items.push_back({column, {}});
    }
    if (items.empty() || (!listed.empty() && listed.size() != items.size()))
        return std::nullopt;
    for (std::size_t k = 0; k < items.size(); ++k)
        view.columns.emplace_back(!listed.empty()           ? listed[k]
                                  : !items[k].alias.empty() ? items[k].alias
                                                            : items[k].column,
                                  items[k].column);
    return view;
}

// The view's WHERE as it reads a row: with no row given, the table's own; with NEW, the row an
// UPDATE makes, whose columns the view shows are NEW's and whose others are those of the
// table's row behind it (others: their names in the table, for that).
std::string conditionOn(const SimpleView &view, const char *row,
                        const std::vector<std::string> &others = {},
                        const std::string &behind = {}) {
    std::string text;
    for (std::size_t k = 0; k < view.where.size(); ++k) {
        const Token &t = view.where[k];
        std::string piece = t.text;
        if (row && (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) &&
            !(k > 0 && view.where[k - 1].isOp("."))) {
            const std::string name = upperAscii(storedName(t));
            bool shown = false;
            for (const auto &[viewColumn, tableColumn] : view.columns)
                if (upperAscii(tableColumn) == name) {
                    piece = std::string(row) + "." + quoteName(viewColumn);
                    shown = true;
                }
            if (!shown)
                for (const std::string &other : others)
                    if (upperAscii(other) == name)
                        piece = "(SELECT " + quoteName(other) + " FROM " + quoteName(view.table) +
                                " WHERE " + behind + ")";
        }
        if (!text.empty() && !t.isOp(".") && !(k > 0 && view.where[k - 1].isOp(".")))
            text += ' ';
        text += piece;
    }
    return text;
}

} // namespace

ViewChanges::ViewChanges(sqlite3 *db) : db_(db) {
    sqlite3_create_function(db_, "BM_VIEW_ROW", 0, SQLITE_UTF8, this, &ViewChanges::countRow,
                            nullptr, nullptr);
}

void ViewChanges::countRow(sqlite3_context *ctx, int, sqlite3_value **) {
    ++static_cast<ViewChanges *>(sqlite3_user_data(ctx))->counted_;
    sqlite3_result_null(ctx);
}

void ViewChanges::refresh(long long version) {
    if (version == schemaVersion_)
        return;
    std::map<std::string, std::string> now;
    for (std::vector<std::string> &row :
         queryRows(db_, "SELECT name, sql FROM main.sqlite_master WHERE type = 'view' AND name "
                        "NOT LIKE 'BM$%'"))
        now[row[0]] = std::move(row[1]);
    for (const auto &[name, sql] : views_)
        if (auto it = now.find(name); it == now.end() || it->second != sql)
            for (const char *kind : {"INSERT", "UPDATE", "DELETE"})
                runEngineSql(db_, "DROP TRIGGER IF EXISTS temp." + triggerName(kind, name));
    for (const auto &[name, sql] : now)
        if (auto it = views_.find(name); it == views_.end() || it->second != sql)
            install(name, sql);
    views_ = std::move(now);
    schemaVersion_ = version;
}

void ViewChanges::install(const std::string &viewName, const std::string &createSql) {
    if (createSql.find(kReadOnlyViewMark) != std::string::npos)
        return; // refused as Oracle refuses it
    const std::optional<SimpleView> view = readSimpleView(db_, createSql);
    if (!view)
        return;
    // (A trigger's statements name their tables unqualified, SQLite's rule; the file's table is
    // the one a name finds, the session's temporary objects having other names.)
    const std::string table = quoteName(view->table);
    const std::string on = "ON main." + quoteName(viewName) + " BEGIN ";
    std::string columns, values, sets, matches;
    for (const auto &[viewColumn, tableColumn] : view->columns) {
        const std::string separator = columns.empty() ? "" : ", ";
        columns += separator + quoteName(tableColumn);
        values += separator + "NEW." + quoteName(viewColumn);
        sets += separator + quoteName(tableColumn) + " = NEW." + quoteName(viewColumn);
        matches += " AND " + quoteName(tableColumn) + " IS OLD." + quoteName(viewColumn);
    }
    // The table's row behind a view row: one with its values that the view shows.
    const std::string where = view->where.empty() ? "1" : conditionOn(*view, nullptr);
    const std::string behind =
        "rowid = (SELECT rowid FROM " + table + " WHERE (" + where + ")" + matches + " LIMIT 1)";
    // WITH CHECK OPTION: a row the view would not show is refused, the one an INSERT made as
    // the table keeps it (its defaults and triggers had their say: the table's newest row), the
    // one an UPDATE makes before it is written.
    std::string insertCheck, updateCheck;
    if (createSql.find(kCheckOptionViewMark) != std::string::npos && !view->where.empty()) {
        const std::string refusal =
            "SELECT RAISE(ABORT, 'ORA-01402: view WITH CHECK OPTION where-clause violation')";
        insertCheck = refusal + " WHERE NOT EXISTS (SELECT 1 FROM " + table +
                      " WHERE rowid = (SELECT max(rowid) FROM " + table + ") AND coalesce((" +
                      where + "), 0)); ";
        const std::vector<std::string> tableColumns =
            queryColumn(db_, "SELECT name FROM pragma_table_info(?1, 'main')", view->table);
        updateCheck = refusal + " WHERE NOT coalesce((" +
                      conditionOn(*view, "NEW", tableColumns, behind) + "), 0); ";
    }
    try {
        makeTriggers(viewName, table, on, insertCheck, updateCheck, columns, values, sets, behind);
    } catch (const AppError &) {
        // A view whose WHERE the triggers cannot read (a column it does not show, say) takes
        // no changes, as any other view the engine cannot change through.
        for (const char *kind : {"INSERT", "UPDATE", "DELETE"})
            sqlite3_exec(db_,
                         ("DROP TRIGGER IF EXISTS temp." + triggerName(kind, viewName)).c_str(),
                         nullptr, nullptr, nullptr);
    }
}

void ViewChanges::makeTriggers(const std::string &viewName, const std::string &table,
                               const std::string &on, const std::string &insertCheck,
                               const std::string &updateCheck, const std::string &columns,
                               const std::string &values, const std::string &sets,
                               const std::string &behind) {
    runEngineSql(db_, "CREATE TEMP TRIGGER " + triggerName("INSERT", viewName) +
                          " INSTEAD OF INSERT " + on + "INSERT INTO " + table + " (" + columns +
                          ") VALUES (" + values + "); " + insertCheck +
                          "SELECT BM_VIEW_ROW(); END");
    runEngineSql(db_, "CREATE TEMP TRIGGER " + triggerName("UPDATE", viewName) +
                          " INSTEAD OF UPDATE " + on + updateCheck + "UPDATE " + table + " SET " +
                          sets + " WHERE " + behind + "; SELECT BM_VIEW_ROW(); END");
    runEngineSql(db_, "CREATE TEMP TRIGGER " + triggerName("DELETE", viewName) +
                          " INSTEAD OF DELETE " + on + "DELETE FROM " + table + " WHERE " + behind +
                          "; SELECT BM_VIEW_ROW(); END");
}

} // namespace bm::db
