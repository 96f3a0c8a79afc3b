#pragma once

// A batch of statements: the text of a run cut into statements and classed as queries that
// return rows ("SELECT") or anything else ("GENERAL").

#include "common/KeyedList.h"
#include "sql/SqlTokenizer.h"

#include <QString>
#include <memory>
#include <vector>

class cQuery {
public:
    QString QueryType;
    QString QueryString;
    bool QueryValid = false;
    // The statement's tokens as the splitter read them (offsets into its UTF-8 text), for the
    // engine, which then does not read the statement again.
    std::vector<bm::sql::Token> Tokens;
};

class colQueries : public KeyedList<cQuery> {
public:
    colQueries() : KeyedList("colQueries") {}
    // Appends a statement, under the key when one is given.
    cQuery &Add(const QString &type, const QString &text, bool valid, const QString &key = {});
};

// The type of a line that is a SQL*Plus command (REM, PROMPT, SET …, SPOOL, WHENEVER, DEFINE,
// @file and the like): reported, never sent to the database.
inline const QString kSqlPlusCommand = QStringLiteral("SQLPLUS");

// Cuts the text into statements at semicolons outside string literals, quoted names and
// comments; a line holding only "/" also ends a statement, as in SQL*Plus, and SQL*Plus
// commands at a statement's start are lines of their own (kSqlPlusCommand). A PL/SQL block
// (DECLARE, BEGIN, CREATE [OR REPLACE] FUNCTION, PROCEDURE, PACKAGE [BODY], TRIGGER or TYPE [BODY])
// keeps its inner semicolons and ends at a line holding only
// "/" (not sent) or at the end of the text. Text after the last semicolon runs as the last
// statement when it holds more than white space and comments; a text with no semicolon is one
// statement, even when empty.
colQueries Split_Queries(const QString &text);

// "SELECT" when, after leading white space, comments and opening parentheses, the first word is
// SELECT or WITH (any letter case); otherwise "GENERAL".
QString Get_Query_Type(const QString &text);
