#pragma once

// Rows changed through a simple view, as Oracle allows: a view of one table's columns, with or
// without a WHERE, and no DISTINCT, grouping, join or set operator. The session gives each such
// view temporary INSTEAD OF triggers that change the table's row behind each view row; a view
// WITH CHECK OPTION refuses a row its WHERE would not show (ORA-01402). A read-only view, and
// any other, take no changes (ORA-42399, ORA-01732). The triggers live in the session only:
// the file is not changed.

#include <cstdint>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace bm::db {

class ViewChanges {
public:
    explicit ViewChanges(sqlite3 *db);

    // Brings the triggers in line with the views when the schema version changed.
    void refresh(long long schemaVersion);

    // The view rows the running statement changed (SQLite counts none for a view).
    void startCounting() { counted_ = 0; }
    std::int64_t counted() const { return counted_; }

private:
    void install(const std::string &view, const std::string &createSql);
    void makeTriggers(const std::string &view, const std::string &table, const std::string &on,
                      const std::string &insertCheck, const std::string &updateCheck,
                      const std::string &columns, const std::string &values,
                      const std::string &sets, const std::string &behind);
    static void countRow(sqlite3_context *ctx, int, sqlite3_value **);

    sqlite3 *db_;
    long long schemaVersion_ = -1;
    std::map<std::string, std::string> views_; // view name -> its CREATE statement
    std::int64_t counted_ = 0;
};

// Marks kept at the end of a view's definition, where the file keeps its text.
inline constexpr const char *kReadOnlyViewMark = "/* WITH READ ONLY */";
inline constexpr const char *kCheckOptionViewMark = "/* WITH CHECK OPTION */";

} // namespace bm::db
