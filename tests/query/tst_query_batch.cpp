// Cutting a run's text into statements and classing them.

#include "query/QueryBatch.h"

#include <QtTest>

class tst_query_batch : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a run's text with the statements Split_Queries must return, in order, as type
    // and text joined by a colon. Together the rows show that semicolons and slash lines end a
    // statement only outside literals, quoted names and comments, and that a block keeps the
    // semicolons inside it.
    void splitting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statements"); // each as "TYPE:text"
        QTest::newRow("one, no semicolon")
            << "SELECT 1 FROM DUAL" << QStringList{"SELECT:SELECT 1 FROM DUAL"};
        // Empty or blank text does not give an empty list. It gives one GENERAL statement with
        // empty text, so the run still has a statement to report.
        QTest::newRow("empty text") << "" << QStringList{"GENERAL:"};
        QTest::newRow("blanks only") << "   " << QStringList{"GENERAL:"};
        // The space after the semicolon is not kept at the head of the second statement. The
        // statement also needs no semicolon of its own to end.
        QTest::newRow("two, second unterminated")
            << "SELECT 1 FROM DUAL; select 2 from dual"
            << QStringList{"SELECT:SELECT 1 FROM DUAL", "SELECT:select 2 from dual"};
        QTest::newRow("two terminated")
            << "select 1 from dual; delete from t;"
            << QStringList{"SELECT:select 1 from dual", "GENERAL:delete from t"};
        // Blanks and a line comment after the last semicolon make no statement of their own.
        QTest::newRow("trailing blanks and comment dropped")
            << "delete from t;   -- done\n  " << QStringList{"GENERAL:delete from t"};
        // An empty piece between two semicolons is kept as its own GENERAL statement rather than
        // dropped.
        QTest::newRow("two semicolons in a row")
            << "delete from a;;delete from b;"
            << QStringList{"GENERAL:delete from a", "GENERAL:", "GENERAL:delete from b"};
        QTest::newRow("semicolon in a literal")
            << "insert into t values ('a;b'); select 'x;y' from dual"
            << QStringList{"GENERAL:insert into t values ('a;b')", "SELECT:select 'x;y' from dual"};
        // The doubled quote stays inside the literal, so the semicolon after it does not split.
        // Only the final semicolon ends the statement.
        QTest::newRow("doubled quote in a literal")
            << "select 'it''s; fine' from dual;"
            << QStringList{"SELECT:select 'it''s; fine' from dual"};
        QTest::newRow("quoted name")
            << "select \"a;b\" from t; commit"
            << QStringList{"SELECT:select \"a;b\" from t", "GENERAL:commit"};
        QTest::newRow("line comment")
            << "select 1 -- one; two\nfrom dual; commit"
            << QStringList{"SELECT:select 1 -- one; two\nfrom dual", "GENERAL:commit"};
        QTest::newRow("block comment")
            << "/* a; b */ select 1 from dual; commit"
            << QStringList{"SELECT:/* a; b */ select 1 from dual", "GENERAL:commit"};
        // The line break after the semicolon stays at the head of the second statement, unlike the
        // space in the rows above. The statement is still classed by its first word.
        QTest::newRow("leading line break")
            << "select 1 from dual;\nselect 2 from dual;"
            << QStringList{"SELECT:select 1 from dual", "SELECT:\nselect 2 from dual"};
        // A statement is classed SELECT when its first word is WITH or SELECT in any case, or when
        // it opens with a parenthesis. Leading tabs are allowed, but a word that only begins with
        // "select" is not enough.
        QTest::newRow("with") << "WITH x AS (SELECT 1 a FROM dual) SELECT a FROM x"
                              << QStringList{"SELECT:WITH x AS (SELECT 1 a FROM dual) SELECT a "
                                             "FROM x"};
        QTest::newRow("parenthesis") << "(select 1 from dual) union (select 2 from dual)"
                                     << QStringList{"SELECT:(select 1 from dual) union (select "
                                                    "2 from dual)"};
        QTest::newRow("tab and lower case")
            << "\tsElEcT 1 from dual" << QStringList{"SELECT:\tsElEcT 1 from dual"};
        QTest::newRow("selected is not select")
            << "selected_rows" << QStringList{"GENERAL:selected_rows"};
        // A lone slash on its own line ends a block and is itself dropped. The semicolons inside
        // the block do not split it, and its last END keeps its semicolon.
        QTest::newRow("plsql block with slash")
            << "BEGIN\n  x := 1;\n  y := 2;\nEND;\n/\nselect 1 from dual;"
            << QStringList{"GENERAL:BEGIN\n  x := 1;\n  y := 2;\nEND;",
                           "SELECT:select 1 from dual"};
        // Without a slash line, a block beginning with DECLARE runs to the end of the text with
        // its final semicolon kept.
        QTest::newRow("plsql block to the end")
            << "declare n number; begin n := 1; end;"
            << QStringList{"GENERAL:declare n number; begin n := 1; end;"};
        // Blanks around the slash still make it a slash line. The statement after it needs no
        // terminator.
        QTest::newRow("trigger with slash and spaces")
            << "CREATE OR REPLACE TRIGGER t AFTER INSERT ON e BEGIN UPDATE e SET a = 1; END;\n"
               "  /  \nCOMMIT"
            << QStringList{"GENERAL:CREATE OR REPLACE TRIGGER t AFTER INSERT ON e BEGIN UPDATE e "
                           "SET a = 1; END;",
                           "GENERAL:COMMIT"};
        QTest::newRow("package body") << "create package body p as x; end;\n/"
                                      << QStringList{"GENERAL:create package body p as x; end;"};
        // A slash line inside a literal does not end the block. Only the slash after the closing
        // quote does.
        QTest::newRow("slash inside a literal is no end")
            << "BEGIN x := '\n/\n'; END;\n/" << QStringList{"GENERAL:BEGIN x := '\n/\n'; END;"};
        QTest::newRow("letters beyond ASCII")
            << "select 'é;ü' from dual; select 'ß' \"Straße\" from dual"
            << QStringList{"SELECT:select 'é;ü' from dual",
                           "SELECT:select 'ß' \"Straße\" from dual"};
        QTest::newRow("slash line with CR LF")
            << "BEGIN\r\n  x := 1;\r\nEND;\r\n/\r\nCOMMIT"
            << QStringList{"GENERAL:BEGIN\r\n  x := 1;\r\nEND;", "GENERAL:COMMIT"};
        // A slash with more text on its line is division, not a terminator.
        QTest::newRow("division is no slash line")
            << "BEGIN\n  x := 4\n  / 2;\nEND;\n/"
            << QStringList{"GENERAL:BEGIN\n  x := 4\n  / 2;\nEND;"};
        // A slash that follows a comment on its line stays in the block. Only the final bare slash
        // ends the block.
        QTest::newRow("slash after a comment is no end")
            << "BEGIN NULL; END; -- x\n/* c */ /\n/"
            << QStringList{"GENERAL:BEGIN NULL; END; -- x\n/* c */ /"};
        QTest::newRow("non-ASCII text and a block on CRLF lines")
            << "SELECT 'Café' FROM dual;\r\nBEGIN x := 'é'; END;\r\n\r\n/\r\nSELECT 2 FROM dual"
            << QStringList{"SELECT:SELECT 'Café' FROM dual", "GENERAL:\r\nBEGIN x := 'é'; END;",
                           "SELECT:SELECT 2 FROM dual"};
        // Scripts written for SQL*Plus.
        QTest::newRow("SQL ended by a slash line")
            << "CREATE TABLE t (a NUMBER)\n/\nSELECT 1 FROM dual\n  /  \n"
            << QStringList{"GENERAL:CREATE TABLE t (a NUMBER)", "SELECT:SELECT 1 FROM dual"};
        // A slash line after an already terminated statement adds no further statement.
        QTest::newRow("slash after a semicolon runs nothing more")
            << "INSERT INTO t VALUES (1);\n/\nCOMMIT;"
            << QStringList{"GENERAL:INSERT INTO t VALUES (1)", "GENERAL:COMMIT"};
        // Command lines are classed SQLPLUS and end at the line's end, even with a semicolon
        // inside, as in PROMPT. SET TRANSACTION and a column named rem are read as SQL, and the
        // comment line yields nothing.
        QTest::newRow("SQL*Plus commands are lines of their own")
            << "REM the script\nSET ECHO ON\n-- a note\nPROMPT Creating; the table\nCREATE TABLE "
               "t (a NUMBER);\n@other.sql\nSET TRANSACTION READ ONLY;\nspool off\nSELECT rem "
               "FROM t;"
            << QStringList{"SQLPLUS:REM the script",
                           "SQLPLUS:SET ECHO ON",
                           "SQLPLUS:PROMPT Creating; the table",
                           "GENERAL:CREATE TABLE t (a NUMBER)",
                           "SQLPLUS:@other.sql",
                           "GENERAL:SET TRANSACTION READ ONLY",
                           "SQLPLUS:spool off",
                           "SELECT:SELECT rem FROM t"};
        // q and nq literals, in either case, take a bracket pair or a repeated character as the
        // delimiter. Semicolons and single quotes inside them do not split.
        QTest::newRow("alternative quoting is one literal")
            << "SELECT q'[it's; fine]' FROM dual; SELECT Q'{a;}' || nq'<b;>' || q'!c;!' FROM dual"
            << QStringList{"SELECT:SELECT q'[it's; fine]' FROM dual",
                           "SELECT:SELECT Q'{a;}' || nq'<b;>' || q'!c;!' FROM dual"};
        // A CREATE that is not a block ends at its semicolon like any statement.
        QTest::newRow("create table is no block")
            << "create table t (a number); create type_x; drop table t"
            << QStringList{"GENERAL:create table t (a number)", "GENERAL:create type_x",
                           "GENERAL:drop table t"};
    }
    // Besides type and text, every statement must be valid. Every statement that is not a SQLPLUS
    // command must also carry exactly the tokens that tokenize gives for its own text, matching in
    // kind, text and offset, and those tokens must cover that text.
    void splitting() {
        QFETCH(QString, text);
        QFETCH(QStringList, statements);
        const colQueries queries = Split_Queries(text);
        QStringList actual;
        for (const auto &query : queries) {
            actual << query->QueryType + ":" + query->QueryString;
            QVERIFY(query->QueryValid);
            if (query->QueryType == kSqlPlusCommand)
                continue; // never sent: no tokens
            // The tokens that travel with the statement are those the statement's own text
            // reads as, so that the engine can take them instead of reading it again.
            const std::string sent = query->QueryString.toStdString();
            const std::vector<bm::sql::Token> expected = bm::sql::tokenize(sent);
            QCOMPARE(query->Tokens.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                QCOMPARE(query->Tokens[i].kind, expected[i].kind);
                QCOMPARE(query->Tokens[i].text, expected[i].text);
                QCOMPARE(query->Tokens[i].offset, expected[i].offset);
            }
            QVERIFY(bm::sql::covers(query->Tokens, sent));
        }
        // The whole list is compared last, so a missing or extra statement shows as a list
        // difference after the per-statement checks have passed.
        QCOMPARE(actual, statements);
    }

    // Tokens that are not the text's are refused, whatever their source.
    void coveringTokens() {
        // covers turns false on a trailing blank, a changed letter or a dropped last token. An
        // empty token list covers the empty text.
        const std::string text = "SELECT 'é' FROM dual";
        std::vector<bm::sql::Token> tokens = bm::sql::tokenize(text);
        QVERIFY(bm::sql::covers(tokens, text));
        QVERIFY(!bm::sql::covers(tokens, text + " "));
        QVERIFY(!bm::sql::covers(tokens, "SELECT 'e' FROM dual"));
        tokens.pop_back();
        QVERIFY(!bm::sql::covers(tokens, text));
        QVERIFY(bm::sql::covers({}, ""));
    }

    // Item and Remove take either a 1-based position or the key given as Add's fourth argument.
    // After position 1 is removed, the former second entry moves up to position 1.
    void collection() {
        colQueries queries;
        queries.Add("SELECT", "a", true);
        queries.Add("GENERAL", "b", true, "k");
        QCOMPARE(queries.Count(), 2);
        QCOMPARE(queries.Item(1).QueryString, QString("a"));
        QCOMPARE(queries.Item("k").QueryString, QString("b"));
        queries.Remove(1);
        QCOMPARE(queries.Item(1).QueryType, QString("GENERAL"));
        queries.Remove("k");
        QCOMPARE(queries.Count(), 0);
    }
};

QTEST_MAIN(tst_query_batch)
#include "tst_query_batch.moc"
