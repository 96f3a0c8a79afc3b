/*
 * Reads the tokens of an Oracle MERGE into the statement texts of a MergePlan. A Reader walks the
 * significant tokens (trivia and semicolons skipped) with one cursor; it expects keywords, reads
 * names, aliases, parenthesised groups and clause text that runs up to a top-level keyword, and
 * refuses the statement with Oracle's error when the text does not fit. planMerge reads the
 * target, source and ON condition first, then each WHEN clause. From these it builds the UPDATE …
 * FROM, the DELETE text split around a ROWID bound, the double-match query and an INSERT … SELECT
 * guarded by NOT EXISTS. refuseUpdatedJoinColumns checks the SET targets against the ON names as
 * each WHEN MATCHED clause is read.
 */
#include "db/embedded/MergeStatement.h"

#include "db/embedded/EngineStatements.h"
#include "db/embedded/OracleDialect.h"

namespace bm::db {

using namespace bm::sql;

namespace {

// The significant tokens' places, and reading along them.
class Reader {
public:
    // at_ holds the indexes of the significant tokens, and k_ is a position in at_. tokens_ is a
    // reference, so the token vector must outlive the Reader.
    explicit Reader(const std::vector<Token> &tokens) : tokens_(tokens) {
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (!tokens[i].isTrivia() && !tokens[i].isOp(";"))
                at_.push_back(i);
    }
    bool done() const { return k_ >= at_.size(); }
    const Token &peek(std::size_t ahead = 0) const {
        // Past the end, peek returns one static empty Space token instead of reading out of range.
        static const Token none{TokenKind::Space, ""};
        return k_ + ahead < at_.size() ? tokens_[at_[k_ + ahead]] : none;
    }
    void expect(const char *word, const char *error) {
        // The cursor moves past the word only when it matches; otherwise the statement is refused
        // with the given error.
        if (!peek().is(word))
            refuseStatement(error);
        ++k_;
    }
    bool take(const char *word) {
        if (!peek().is(word))
            return false;
        ++k_;
        return true;
    }
    // [schema.]name as written.
    std::string name() {
        // "a.b" takes three tokens. A dot not followed by a name is left unread for the caller.
        if (!isNameToken(peek()))
            refuseStatement("ORA-00903: invalid table name");
        const std::size_t first = k_++;
        if (peek().isOp(".") && isNameToken(peek(1)))
            k_ += 2;
        return text(first, k_);
    }
    // An alias, when the next word is one and not the keyword that follows.
    std::string alias(const char *next) {
        // next keeps the following keyword from being read as an alias, as in "MERGE INTO t
        // USING", where USING would otherwise become t's alias.
        if (isNameToken(peek()) && !peek().is(next)) {
            return tokens_[at_[k_++]].text;
        }
        return {};
    }
    // ( … ) as written, with its parentheses.
    std::string group() {
        if (!peek().isOp("("))
            refuseStatement("ORA-00906: missing left parenthesis");
        const std::size_t first = k_;
        // Depth starts at 0 on the "(" itself, so the loop stops on its matching ")": for "(a (b)
        // c)" the depth runs 1, 2, 1, 0. The ++k_ below moves past that ")" so the text keeps both
        // parentheses.
        for (int depth = 0; k_ < at_.size(); ++k_) {
            depth += peek().isOp("(") ? 1 : peek().isOp(")") ? -1 : 0;
            if (depth == 0)
                break;
        }
        if (k_ >= at_.size())
            refuseStatement("ORA-00907: missing right parenthesis");
        ++k_;
        return text(first, k_);
    }
    // The text up to (not with) the first of the words at the top level, or the end.
    std::string until(std::initializer_list<const char *> words) {
        const std::size_t first = k_;
        for (int depth = 0; k_ < at_.size(); ++k_) {
            const Token &t = peek();
            // Stop words count only at depth 0, so a WHERE inside a subquery in SET does not end
            // the clause. The cursor is left on the stop word.
            if (depth == 0)
                for (const char *word : words)
                    if (t.is(word))
                        return text(first, k_);
            depth += t.isOp("(") ? 1 : t.isOp(")") ? -1 : 0;
        }
        return text(first, k_);
    }

private:
    std::string text(std::size_t from, std::size_t to) const {
        if (from >= to)
            return {};
        // from and to are positions in at_. Joining the raw tokens from the first to the last
        // significant one keeps the trivia between them.
        return joinTokens(tokens_, at_[from], at_[to - 1] + 1);
    }

    const std::vector<Token> &tokens_;
    std::vector<std::size_t> at_;
    std::size_t k_ = 0;
};

// Oracle refuses to set a column the ON condition reads (the match would change under it).
void refuseUpdatedJoinColumns(const std::string &set, const std::string &on) {
    // Every word or quoted name in ON is collected, including qualifiers and keywords, each
    // normalised through storedName.
    std::vector<std::string> read;
    for (const Token &t : tokenize(on))
        if (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName)
            read.push_back(storedName(t));
    const std::vector<Token> assignments = tokenize(set);
    // target is true at the start and after each top-level comma, and last keeps the final name
    // seen before "=". For "t.a = s.a, b = 1" the names checked are "a" and then "b", so a
    // qualifier is not compared.
    bool target = true;
    int depth = 0;
    std::string last; // the last name of the target so far
    for (const Token &t : assignments) {
        if (t.isTrivia())
            continue;
        if (t.isOp("("))
            ++depth;
        else if (t.isOp(")"))
            --depth;
        if (depth == 0 && t.isOp(",")) {
            target = true;
        } else if (depth == 0 && t.isOp("=")) {
            for (const std::string &name : read)
                if (target && name == last)
                    refuseStatement("ORA-38104: Columns referenced in the ON Clause cannot be "
                                    "updated: \"" +
                                    last + "\"");
            target = false;
        } else if (target && (t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName)) {
            last = storedName(t);
        }
    }
}

} // namespace

bool planMerge(const std::vector<Token> &tokens, MergePlan &plan) {
    Reader r(tokens);
    // Any other statement returns false, and the plan is left untouched.
    if (!r.take("MERGE"))
        return false;
    r.expect("INTO", "ORA-00925: missing INTO keyword");
    plan.target = r.name();
    const std::string targetAlias = r.alias("USING");
    r.expect("USING", "ORA-00969: missing ON keyword");
    // A source that starts with "(" is a subquery and is read whole, with its parentheses.
    const bool query = r.peek().isOp("(");
    const std::string source = query ? r.group() : r.name();
    std::string sourceAlias = r.alias("ON");
    if (sourceAlias.empty() && query)
        sourceAlias = "BM$SOURCE";
    r.expect("ON", "ORA-00969: missing ON keyword");
    // ON must be parenthesised. The text keeps its parentheses and is reused below.
    const std::string on = r.group();

    const std::string t = plan.target + (targetAlias.empty() ? "" : " " + targetAlias);
    const std::string s = source + (sourceAlias.empty() ? "" : " " + sourceAlias);
    // These flags allow each kind of WHEN clause only once; a repeated kind is refused.
    bool matched = false, notMatched = false;
    while (!r.done()) {
        r.expect("WHEN", "ORA-00905: missing keyword");
        const bool no = r.take("NOT");
        r.expect("MATCHED", "ORA-00905: missing keyword");
        r.expect("THEN", "ORA-00905: missing keyword");
        if (!no) {
            if (matched)
                refuseStatement("ORA-00905: missing keyword");
            matched = true;
            r.expect("UPDATE", "ORA-00905: missing keyword");
            r.expect("SET", "ORA-00971: missing SET keyword");
            const std::string set = r.until({"WHERE", "DELETE", "WHEN"});
            refuseUpdatedJoinColumns(set, on);
            // The condition inside the ON parentheses, ANDed with the update's WHERE: ON (t.id =
            // s.id) … WHERE s.x > 0 gives "(t.id = s.id) AND (s.x > 0)".
            std::string where = "(" + on.substr(1, on.size() - 2) + ")";
            if (r.take("WHERE"))
                where += " AND (" + r.until({"DELETE", "WHEN"}) + ")";
            plan.update = "UPDATE " + t + " SET " + set + " FROM " + s + " WHERE " + where;
            if (r.take("DELETE")) {
                r.expect("WHERE", "ORA-00905: missing keyword");
                const std::string gone = r.until({"WHEN"});
                const std::string row = targetAlias.empty() ? plan.target : targetAlias;
                // The text ends at "ROWID <= " so that the session can put the bound between
                // deleteBefore and deleteAfter. ROWID is qualified by the alias when there is one.
                plan.deleteBefore = "DELETE FROM " + t + " WHERE " + row + ".ROWID <= ";
                // Only target rows that some source row matches under the update condition and the
                // DELETE WHERE are deleted.
                plan.deleteAfter =
                    " AND EXISTS (SELECT 1 FROM " + s + " WHERE " + where + " AND (" + gone + "))";
            }
            // Any row this query returns is a target ROWID met by more than one source row. It is
            // built only for WHEN MATCHED.
            plan.doubleMatch = "SELECT COUNT(*) FROM " + t + " JOIN " + s + " ON " + on +
                               " GROUP BY " + (targetAlias.empty() ? plan.target : targetAlias) +
                               ".ROWID HAVING COUNT(*) > 1";
        } else {
            if (notMatched)
                refuseStatement("ORA-00905: missing keyword");
            notMatched = true;
            r.expect("INSERT", "ORA-00905: missing keyword");
            // The columns, a qualifier before one dropped (INSERT (t.a, t.b) …).
            std::string columns;
            // Each name followed by a dot is blanked together with the dot, keeping the offsets,
            // so "(t.a, t.b)" joins back as "(a, b)". In "s.t.a" both qualifiers go.
            if (r.peek().isOp("(")) {
                std::vector<Token> list = tokenize(r.group());
                for (std::size_t k = 0; k + 2 < list.size(); ++k) {
                    const std::size_t dot = significantFrom(list, k + 1);
                    if (isNameToken(list[k]) && dot < list.size() && list[dot].isOp("."))
                        for (std::size_t gone = k; gone <= dot; ++gone)
                            list[gone] = {TokenKind::Space, "", list[gone].offset};
                }
                columns = joinTokens(list);
            }
            r.expect("VALUES", "ORA-00926: missing VALUES keyword");
            const std::string values = r.group();
            // The ON condition is tested inside the subquery against target rows, with the source
            // row taken from the outer FROM. A source row is inserted only when no target row
            // matches it.
            std::string where = "NOT EXISTS (SELECT 1 FROM " + t + " WHERE " + on + ")";
            if (r.take("WHERE"))
                where += " AND (" + r.until({"WHEN"}) + ")";
            // The VALUES parentheses are stripped so that the values become the select list. The
            // target is written without its alias.
            plan.insert = "INSERT INTO " + plan.target + " " + columns + " SELECT " +
                          values.substr(1, values.size() - 2) + " FROM " + s + " WHERE " + where;
        }
    }
    // A MERGE with no WHEN clause at all is refused.
    if (!matched && !notMatched)
        refuseStatement("ORA-00905: missing keyword");
    return true;
}

} // namespace bm::db
