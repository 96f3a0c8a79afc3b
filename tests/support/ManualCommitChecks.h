#pragma once

// What manual commit means on any engine, checked through two sessions of one database: the
// first changes, the second sees only what is committed. Each engine's test calls it with its
// own way of logging on.

#include "RecordsetCells.h"
#include "db/core/Session.h"

#include <QtTest>
#include <functional>
#include <memory>

inline void checkManualCommit(const std::function<std::unique_ptr<bm::db::Session>()> &logOn) {
    const auto me = logOn();
    const auto other = logOn();
    const auto loc = [](bm::db::Session &session) {
        return recordsetCells(*session.query("SELECT loc FROM dept WHERE deptno = 10", 0));
    };
    const auto uncommitted = [&] { return me->hasUncommittedChanges(); };

    // Autocommit, the default: a change is everyone's at once.
    QVERIFY(me->autoCommit());
    me->execute("UPDATE dept SET loc = 'AUTO' WHERE deptno = 10");
    QVERIFY(!uncommitted());
    QCOMPARE(loc(*other), QString("AUTO"));

    // Manual: the change is the session's own until committed; rollback undoes it.
    me->setAutoCommit(false);
    QCOMPARE(me->execute("UPDATE dept SET loc = 'MINE' WHERE deptno = 10"), std::int64_t(1));
    QVERIFY(uncommitted());
    QCOMPARE(loc(*me), QString("MINE"));
    QCOMPARE(loc(*other), QString("AUTO"));
    me->rollback();
    QVERIFY(!uncommitted());
    QCOMPARE(loc(*me), QString("AUTO"));

    // COMMIT and ROLLBACK WORK typed as statements do what they say.
    me->execute("UPDATE dept SET loc = 'TYPED' WHERE deptno = 10");
    me->execute("COMMIT");
    QVERIFY(!uncommitted());
    QCOMPARE(loc(*other), QString("TYPED"));
    me->execute("DELETE FROM emp WHERE deptno = 10");
    me->execute("ROLLBACK WORK");
    QCOMPARE(recordsetCells(*me->query("SELECT COUNT(*) FROM emp WHERE deptno = 10", 0)),
             QString("3"));

    // DDL commits what waits, as Oracle does.
    me->execute("UPDATE dept SET loc = 'BEFORE DDL' WHERE deptno = 10");
    me->execute("CREATE TABLE tx_probe (n NUMBER)");
    QVERIFY(!uncommitted());
    QCOMPARE(loc(*other), QString("BEFORE DDL"));
    me->execute("DROP TABLE tx_probe");

    // A failed statement changes nothing: alone it leaves nothing waiting; after a change the
    // change stays, waiting.
    QVERIFY_THROWS_EXCEPTION(bm::AppError,
                             me->execute("INSERT INTO dept VALUES (10, 'DUP', 'DUP')"));
    QVERIFY(!uncommitted());
    me->execute("UPDATE dept SET loc = 'KEPT' WHERE deptno = 10");
    QVERIFY_THROWS_EXCEPTION(bm::AppError,
                             me->execute("INSERT INTO dept VALUES (10, 'DUP', 'DUP')"));
    QVERIFY(uncommitted());
    QCOMPARE(loc(*me), QString("KEPT"));

    // Back to autocommit: what waits is committed.
    me->setAutoCommit(true);
    QVERIFY(!uncommitted());
    QCOMPARE(loc(*other), QString("KEPT"));
    me->execute("UPDATE dept SET loc = 'NEW YORK' WHERE deptno = 10");
}
