#pragma once

// What bind variables mean on any engine: each kind of value reaches the statement as a value
// (never as text pasted into it), and a placeholder without a value fails with ORA-01008.

#include "RecordsetCells.h"
#include "db/core/Session.h"
#include "sql/SqlTokenizer.h"

#include <QtTest>

inline QString boundQuery(bm::db::Session &session, const std::string &sql,
                          const bm::db::BindValues &binds) {
    const auto cursor = session.open(sql, bm::sql::tokenize(sql), binds);
    return recordsetCells(*bm::db::fetchAll(*cursor, 0));
}

inline void checkBindVariables(bm::db::Session &session) {
    using Kind = bm::db::BindValue::Kind;
    const std::string byNumber = "SELECT ename FROM emp WHERE empno = :id";
    QCOMPARE(boundQuery(session, byNumber, {{"id", Kind::Number, "7839"}}), QString("KING"));
    QCOMPARE(boundQuery(session, byNumber, {{"ID", Kind::Text, "7788"}}), QString("SCOTT"));
    // A quote in a value is part of the value: nothing is pasted into the statement.
    QCOMPARE(boundQuery(session, "SELECT COUNT(*) FROM emp WHERE ename = :n",
                        {{"n", Kind::Text, "KING' OR 'x' = 'x"}}),
             QString("0"));
    QCOMPARE(boundQuery(session, "SELECT COUNT(*) FROM emp WHERE hiredate >= :d",
                        {{"d", Kind::Date, "1987-01-01"}}),
             QString("2"));
    QCOMPARE(boundQuery(session, "SELECT NVL(:c, 'none') FROM dual", {{"c", Kind::Null, ""}}),
             QString("none"));
    // One value serves each use of its name; the same name in another case is the same.
    QCOMPARE(boundQuery(session, "SELECT :x + :X AS s FROM dual", {{"x", Kind::Number, "21"}}),
             QString("42"));
    try {
        boundQuery(session, "SELECT ename FROM emp WHERE empno = :id AND deptno = :dept",
                   {{"id", Kind::Number, "7839"}});
        QFAIL("a placeholder without a value ran");
    } catch (const bm::AppError &e) {
        QCOMPARE(QString::fromStdString(e.description()),
                 QString("ORA-01008: not all variables bound"));
    }
    // A change takes its values the same way.
    const std::string update = "UPDATE dept SET loc = :loc WHERE deptno = :no";
    QCOMPARE(session.execute(update, bm::sql::tokenize(update),
                             {{"loc", Kind::Text, "BOUND"}, {"no", Kind::Number, "40"}}),
             std::int64_t(1));
    QCOMPARE(boundQuery(session, "SELECT loc FROM dept WHERE deptno = 40", {}), QString("BOUND"));
    session.execute("UPDATE dept SET loc = 'BOSTON' WHERE deptno = 40");
}
