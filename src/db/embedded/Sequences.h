#pragma once

// Oracle's sequences on the embedded engine: CREATE and DROP SEQUENCE, name.NEXTVAL and
// name.CURRVAL, and the USER_SEQUENCES view. They are kept in the table BM$SEQUENCES of the
// database file, made when the first sequence is created; CURRVAL belongs to the session.

#include "sql/SqlTokenizer.h"

#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace bm::db {

// Statements are read with the program's lexer.
using namespace bm::sql;

class Sequences {
public:
    // owner: the session's user, as the ALL_SEQUENCES view names it.
    Sequences(sqlite3 *db, std::string owner);
    Sequences(const Sequences &) = delete;
    Sequences &operator=(const Sequences &) = delete;

    // The USER_SEQUENCES view, over the table when there is one.
    void installView();
    // Runs CREATE SEQUENCE or DROP SEQUENCE; false for any other statement.
    bool run(const std::vector<Token> &tokens);

    long long nextValue(const std::string &name);
    // A sequence named count times in one statement, NEXTVAL at least once: every reference
    // in one row gives the same value, the sequence moving on once a row, whichever reference
    // the row reads first. site tells the references apart; a reference read a second time
    // starts the next row.
    long long valueForRow(const std::string &name, int site, int count);
    // A statement begins: no row of one is under way.
    void newStatement() { rows_.clear(); }
    // The sequence goes on from next by increment (an identity column's options changed).
    void restart(const std::string &name, long long next, long long increment);
    long long currentValue(const std::string &name) const;

private:
    bool tableExists() const;

    sqlite3 *db_;
    std::string owner_;
    std::map<std::string, long long> current_;
    std::map<std::string, std::vector<bool>> rows_; // the references a row has read, by sequence
};

// name.NEXTVAL and name.CURRVAL as the calls that answer them; where a statement names a
// sequence's NEXTVAL, each of its references to that sequence reads the row's one value.
void rewriteSequenceReferences(std::vector<Token> &tokens);

} // namespace bm::db
