#include "db/embedded/Synonyms.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/FunctionGuard.h"
#include "db/embedded/SchemaVersion.h"

#include <sqlite3.h>

namespace bm::db {

using namespace bm::sql;

namespace {

// The object a synonym's view names, from the mark in its text; null for any other view.
void synonymTargetFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const std::string sql = text ? text : "";
    const std::size_t mark = sql.find("/*BM$SYNONYM ");
    // The name starts after ` FOR "`, six characters, hence open + 6 below; a view without the
    // mark gives null.
    const std::size_t open = mark == std::string::npos ? mark : sql.find(" FOR \"", mark);
    if (open == std::string::npos) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string name;
    for (std::size_t i = open + 6; i < sql.size(); ++i) {
        if (sql[i] == '"') {
            // Within the quoted name a doubled quote stands for one quote and a lone quote ends
            // the name: FOR "A""B" yields A"B.
            if (i + 1 < sql.size() && sql[i + 1] == '"') {
                name += '"';
                ++i;
                continue;
            }
            break;
        }
        name += sql[i];
    }
    sqlite3_result_text(ctx, name.c_str(), -1, SQLITE_TRANSIENT);
}

// What a synonym's row of sqlite_master is: "private", "public", or empty for no synonym.
std::string synonymKind(sqlite3 *db, const std::string &name) {
    // Any table, index, trigger or ordinary view of that name, matched without case, counts as
    // 'object'; only the first row's kind is returned, and no row gives an empty string.
    const auto rows =
        queryColumn(db,
                    std::string("SELECT CASE WHEN m.type <> 'view' OR NOT (") + kIsSynonymView +
                        ") THEN 'object' WHEN " + kIsPublicSynonymView +
                        " THEN 'public' ELSE 'private' END FROM main.sqlite_master m WHERE "
                        "m.name = ?1 COLLATE NOCASE AND m.type IN ('table', 'view', 'index', "
                        "'trigger')",
                    name);
    return rows.empty() ? std::string() : rows.front();
}

} // namespace

void Synonyms::installViews() {
    // The function is registered on the connection before the views that call it are created.
    sqlite3_create_function(db_, "BM_SYNONYM_TARGET", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            nullptr, guarded<synonymTargetFunction>, nullptr, nullptr);
    const std::string owner = quoteString(owner_);
    const std::string rows =
        std::string(" FROM main.sqlite_master m WHERE m.type = 'view' AND ") + kIsSynonymView;
    // USER_SYNONYMS leaves public synonyms out; ALL_SYNONYMS lists both kinds, naming PUBLIC as
    // owner of the public ones, with the session's owner as TABLE_OWNER throughout.
    runEngineSql(db_, "CREATE TEMP VIEW USER_SYNONYMS AS SELECT m.name AS SYNONYM_NAME, " + owner +
                          " AS TABLE_OWNER, BM_SYNONYM_TARGET(m.sql) AS TABLE_NAME, NULL AS "
                          "DB_LINK, 0 AS ORIGIN_CON_ID" +
                          rows + " AND NOT " + kIsPublicSynonymView);
    runEngineSql(db_, std::string("CREATE TEMP VIEW ALL_SYNONYMS AS SELECT CASE WHEN ") +
                          kIsPublicSynonymView + " THEN 'PUBLIC' ELSE " + owner +
                          " END AS OWNER, m.name AS SYNONYM_NAME, " + owner +
                          " AS TABLE_OWNER, BM_SYNONYM_TARGET(m.sql) AS TABLE_NAME, NULL AS "
                          "DB_LINK, 0 AS ORIGIN_CON_ID" +
                          rows);
}

bool Synonyms::run(const std::vector<Token> &tokens) {
    // Only CREATE and DROP are read further (the INSERTs of a script are not).
    if (!startsWithWord(tokens, "CREATE") && !startsWithWord(tokens, "DROP"))
        return false;
    std::vector<const Token *> w;
    for (const Token &t : tokens)
        if (!t.isTrivia() && !t.isOp(";"))
            w.push_back(&t);
    // Fewer than three words cannot name a synonym, so the statement is not one of these.
    if (w.size() < 3)
        return false;
    // A synonym is no view to the user: DROP VIEW and CREATE OR REPLACE VIEW leave it be.
    if (w[0]->is("DROP") && w[1]->is("VIEW")) {
        // DROP VIEW on a synonym is refused as if no view of that name existed.
        const std::string held = synonymKind(db_, storedName(*w[2]));
        if (held == "private" || held == "public")
            refuseStatement("ORA-00942: table or view does not exist");
    }
    // In CREATE OR REPLACE VIEW the view's name is the fifth word, w[4].
    if (w[0]->is("CREATE") && w.size() > 4 && w[1]->is("OR") && w[3]->is("VIEW")) {
        const std::string held = synonymKind(db_, storedName(*w[4]));
        if (held == "private" || held == "public")
            refuseStatement("ORA-00955: name is already used by an existing object");
    }
    if (w[0]->is("CREATE")) {
        std::size_t i = 1;
        bool replace = false, isPublic = false;
        // The optional words are read in this order: OR REPLACE, then EDITIONABLE or
        // NONEDITIONABLE, then PUBLIC.
        if (i + 1 < w.size() && w[i]->is("OR") && w[i + 1]->is("REPLACE")) {
            replace = true;
            i += 2;
        }
        if (i < w.size() && (w[i]->is("EDITIONABLE") || w[i]->is("NONEDITIONABLE")))
            ++i;
        if (i < w.size() && w[i]->is("PUBLIC")) {
            isPublic = true;
            ++i;
        }
        if (i >= w.size() || !w[i]->is("SYNONYM"))
            return false;
        create(w, i + 1, replace, isPublic);
        return true;
    }
    if (w[0]->is("DROP")) {
        const bool isPublic = w[1]->is("PUBLIC");
        // w[2] exists because at least three words are present; DROP PUBLIC SYNONYM with no name
        // reaches drop at index 3 and is refused there.
        if (!w[isPublic ? 2 : 1]->is("SYNONYM"))
            return false;
        drop(w, isPublic ? 3 : 2, isPublic);
        return true;
    }
    return false;
}

void Synonyms::create(const std::vector<const Token *> &w, std::size_t i, bool replace,
                      bool isPublic) {
    // [schema.]name FOR [schema.]object[@link]
    const auto qualifiedName = [&](std::size_t &at) {
        if (at >= w.size() ||
            (w[at]->kind != TokenKind::Word && w[at]->kind != TokenKind::QuotedName))
            refuseStatement("ORA-01741: illegal zero-length identifier");
        std::string name = storedName(*w[at++]);
        // A qualifier counts only when a word follows the dot; it must name the session's owner,
        // or be PUBLIC for a public synonym.
        if (at + 1 < w.size() && w[at]->isOp(".")) {
            if (upperAscii(name) != owner_ && !(isPublic && name == "PUBLIC"))
                refuseStatement("The embedded engine holds the schema of " + owner_ +
                                " alone: a synonym can be made there only, for its own "
                                "objects.");
            name = storedName(*w[at + 1]);
            at += 2;
        }
        return name;
    };
    const std::string name = qualifiedName(i);
    if (i >= w.size() || !w[i]->is("FOR"))
        refuseStatement("ORA-00905: missing keyword");
    ++i;
    const std::string target = qualifiedName(i);
    if (i < w.size() && w[i]->isOp("@"))
        refuseStatement("ORA-02019: connection description for remote database not found");
    if (i < w.size())
        refuseStatement("ORA-00933: SQL command not properly ended");
    // BM$SEQUENCES exists only once a sequence has been made, so its presence is checked before it
    // is queried.
    if (mainTableExists(db_, "BM$SEQUENCES") &&
        !queryColumn(db_, "SELECT 1 FROM main.\"BM$SEQUENCES\" WHERE SEQUENCE_NAME = ?1", target)
             .empty())
        refuseStatement("The embedded engine makes synonyms for tables and views; " + target +
                        " is a sequence: name it by its own name.");

    // Refusals go from the name being held by a real object, to a synonym of the other kind, to an
    // existing synonym without OR REPLACE, to a synonym naming itself.
    const std::string held = synonymKind(db_, name);
    if (held == "object")
        refuseStatement(isPublic ? "The embedded engine keeps public synonyms beside the "
                                   "schema's own objects, and " +
                                       name + " is already the name of one of them."
                                 : "ORA-00955: name is already used by an existing object");
    if (!held.empty() && (held == "public") != isPublic)
        refuseStatement("The embedded engine keeps public and private synonyms under one set of "
                        "names, and " +
                        name + " is already a " + held + " synonym.");
    if (!held.empty() && !replace)
        refuseStatement("ORA-00955: name is already used by an existing object");
    if (upperAscii(target) == upperAscii(name))
        refuseStatement("ORA-01471: cannot create a synonym with same name as object");
    // The old view is dropped first, because CREATE VIEW on an existing name fails.
    if (!held.empty())
        runEngineSql(db_, "DROP VIEW main." + quoteName(name));
    runEngineSql(db_,
                 "CREATE VIEW main." + quoteName(name) + " AS /*BM$SYNONYM " +
                     (isPublic ? "PUBLIC " : "") + "FOR " + quoteName(target) +
                     "*/ SELECT * FROM " + quoteName(target),
                 kErrStatementRejected);
}

void Synonyms::drop(const std::vector<const Token *> &w, std::size_t i, bool isPublic) {
    if (i >= w.size())
        refuseStatement("ORA-01741: illegal zero-length identifier");
    std::string name = storedName(*w[i++]);
    // A schema qualifier is skipped here without being checked against the owner, unlike in
    // create.
    if (i + 1 < w.size() && w[i]->isOp(".")) {
        name = storedName(*w[i + 1]);
        i += 2;
    }
    // FORCE is accepted and has no effect.
    if (i < w.size() && w[i]->is("FORCE"))
        ++i;
    if (i < w.size())
        refuseStatement("ORA-00933: SQL command not properly ended");
    const std::string held = synonymKind(db_, name);
    // The kind must match: DROP SYNONYM on a public synonym, or DROP PUBLIC SYNONYM on a private
    // one or on a table, is refused as not existing.
    if (held != (isPublic ? "public" : "private"))
        refuseStatement(isPublic ? "ORA-01432: public synonym to be dropped does not exist"
                                 : "ORA-01434: private synonym to be dropped does not exist");
    runEngineSql(db_, "DROP VIEW main." + quoteName(name));
}

} // namespace bm::db
