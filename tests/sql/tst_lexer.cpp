// The shared SQL lexer: tokens with their places, and the state a text leaves open for the text
// after it (an editor's next line).

#include "sql/BindVariables.h"
#include "sql/SqlTokenizer.h"

#include <QtTest>

using namespace bm::sql;

// Lets LexState be a QTest data column and a QCOMPARE operand.
Q_DECLARE_METATYPE(LexState)

namespace {

// The tokens as "kind:text" and the state at the end.
QStringList lex(const std::string &text, LexState start, LexState &end) {
    // Indexed by the TokenKind value, so the names must stay in the enum's order.
    static const char *const kinds[] = {"word",     "name",  "string", "number",
                                        "operator", "space", "comment"};
    QStringList out;
    // The lexer starts at offset 0 in the state given, so the text can go on with a construct
    // opened by an earlier text.
    Lexer lexer(text, 0, start);
    std::size_t expected = 0;
    for (Lexeme l; lexer.next(l);) {
        // Each lexeme must begin where the previous one ended; any skipped character turns the
        // whole result into the single item "gap", so lost text fails the comparison.
        if (l.offset != expected)
            return {"gap"};
        expected = l.offset + l.length;
        out << QString(kinds[static_cast<int>(l.kind)]) + ":" +
                   QString::fromStdString(text.substr(l.offset, l.length));
    }
    // Read only after next has returned false, once the whole text has been consumed.
    end = lexer.state();
    return out;
}

} // namespace

class tst_lexer : public QObject {
    Q_OBJECT
private slots:
    // The placeholders a statement asks values for: each once whatever its case, none in
    // literals, comments, PL/SQL assignments or a trigger's :NEW and :OLD.
    void bindNames_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        // ":id" and ":ID" count as one name, kept in the spelling first seen, and ":1" shows that
        // a number serves as a name too.
        QTest::newRow("names and numbers")
            << "SELECT * FROM emp WHERE empno = :id OR deptno = :1 OR mgr = :ID"
            << QStringList{"id", "1"};
        QTest::newRow("literal and comments")
            << "SELECT ':a' FROM dual -- :b\n/* :c */ WHERE x = :d" << QStringList{"d"};
        QTest::newRow("assignment") << "BEGIN x := 1; END;" << QStringList{};
        // A colon followed by a space starts no placeholder.
        QTest::newRow("a colon apart") << "SELECT a : b FROM t" << QStringList{};
        QTest::newRow("trigger")
            << "CREATE OR REPLACE TRIGGER t BEFORE INSERT ON emp FOR EACH ROW BEGIN :NEW.sal := "
               ":OLD.sal; END;"
            << QStringList{};
    }
    void bindNames() {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QStringList found;
        // bindNames works on tokens, so literals and comments are already separate tokens it can
        // pass over.
        for (const std::string &name : bm::sql::bindNames(bm::sql::tokenize(sql.toStdString())))
            found << QString::fromStdString(name);
        QCOMPARE(found, names);
    }

    void statesAcrossTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LexState>("start");
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<LexState>("end");
        // "<=" comes out as one operator token, and no space token appears because the text holds
        // none.
        QTest::newRow("plain") << "a<=1" << LexState::Normal
                               << QStringList{"word:a", "operator:<=", "number:1"}
                               << LexState::Normal;
        QTest::newRow("comment left open")
            << "x /* a" << LexState::Normal << QStringList{"word:x", "space: ", "comment:/* a"}
            << LexState::BlockComment;
        QTest::newRow("comment closed")
            << "b */ y" << LexState::BlockComment
            << QStringList{"comment:b */", "space: ", "word:y"} << LexState::Normal;
        QTest::newRow("comment goes on") << "still" << LexState::BlockComment
                                         << QStringList{"comment:still"} << LexState::BlockComment;
        // A doubled quote inside a literal stays part of it, and the literal still open at the end
        // leaves String for the next text.
        QTest::newRow("literal left open")
            << "'it''s" << LexState::Normal << QStringList{"string:'it''s"} << LexState::String;
        // Starting in String, the text up to the first lone quote closes the literal begun
        // earlier.
        QTest::newRow("literal closed")
            << "x'' y' z" << LexState::String << QStringList{"string:x'' y'", "space: ", "word:z"}
            << LexState::Normal;
        QTest::newRow("quoted name open")
            << "\"a b" << LexState::Normal << QStringList{"name:\"a b"} << LexState::QuotedName;
        QTest::newRow("quoted name closed")
            << "c\"." << LexState::QuotedName << QStringList{"name:c\"", "operator:."}
            << LexState::Normal;
        // A line comment ends with its text, so the state goes back to Normal even though the
        // comment holds a quote.
        QTest::newRow("line comment ends with its line")
            << "-- x '" << LexState::Normal << QStringList{"comment:-- x '"} << LexState::Normal;
        QTest::newRow("empty text keeps nothing open")
            << "" << LexState::Normal << QStringList{} << LexState::Normal;
    }
    // An alternative quote left open is taken up again with its own delimiter: the state
    // handed from one line to the next carries it.
    void alternativeQuoteResumed() {
        // resume and savedState deal in an int rather than LexState, which carries the alternative
        // quote's delimiter; space lexemes are left out of the result.
        const auto read = [](const std::string &text, int &state) {
            QStringList kinds;
            Lexer lexer = Lexer::resume(text, state);
            for (Lexeme l; lexer.next(l);)
                if (l.kind != TokenKind::Space)
                    kinds << QString::fromStdString(text.substr(l.offset, l.length));
            state = lexer.savedState();
            return kinds;
        };
        // 0 means nothing is left open, as the checks after each closed quote show.
        int state = 0;
        QCOMPARE(read("x q'<a>'", state), QStringList({"x", "q'<a>'"}));
        QCOMPARE(state, 0);
        // An nq' quote opened with "<" is closed only by ">'", so the apostrophe in "it's" does
        // not end it and the state becomes non-zero.
        QCOMPARE(read("nq'<it's", state), QStringList({"nq'<it's"}));
        QVERIFY(state != 0);
        // Still inside the "<" quote, "]'", "''" and ")'" close nothing, so the whole line is one
        // lexeme.
        QCOMPARE(read("]' ; '' )'", state), QStringList({"]' ; '' )'"}));
        // ">'" closes the quote, the state returns to 0, and y is read as an ordinary word.
        QCOMPARE(read(">' y", state), QStringList({">'", "y"}));
        QCOMPARE(state, 0);
        // The prefix may be upper case, and a delimiter such as "!" closes itself.
        QCOMPARE(read("Q'!a!'", state), QStringList({"Q'!a!'"}));
    }

    void statesAcrossTexts() {
        QFETCH(QString, text);
        QFETCH(LexState, start);
        QFETCH(QStringList, tokens);
        QFETCH(LexState, end);
        // Set before the call because lex returns early on a gap without writing its end state.
        LexState actual = LexState::Normal;
        QCOMPARE(lex(text.toStdString(), start, actual), tokens);
        QCOMPARE(actual, end);
    }
};

QTEST_MAIN(tst_lexer)
#include "tst_lexer.moc"
