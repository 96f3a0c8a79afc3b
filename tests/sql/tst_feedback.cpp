// What follows "Query Complete" for a statement without rows: SQL*Plus's feedback line.

#include "sql/Feedback.h"

#include <QtTest>

// A data-driven test: QtTest runs feedback once for each row that feedback_data adds, fetching the
// row's columns by name.
class tst_feedback : public QObject {
    Q_OBJECT
private slots:
    void feedback_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("line");
        // The count picks singular or plural: 1 gives "row", while 14 and 0 both give "rows".
        QTest::newRow("one row") << "INSERT INTO t VALUES (1)" << qint64(1) << "1 row inserted.";
        QTest::newRow("many rows") << "update emp set sal = sal" << qint64(14)
                                   << "14 rows updated.";
        QTest::newRow("no rows") << "DELETE FROM t WHERE 1 = 0" << qint64(0) << "0 rows deleted.";
        // Leading line and block comments are skipped before the verb is read, and a lower-case
        // DELETE without FROM still gives "deleted".
        QTest::newRow("after a comment") << "-- tidy\n/* x */ delete t" << qint64(2)
                                         << "2 rows deleted.";
        QTest::newRow("merge") << "MERGE INTO t USING s ON (t.a = s.a) WHEN MATCHED THEN UPDATE "
                                  "SET b = 1"
                               << qint64(3) << "3 rows merged.";
        // For DDL the line names the object and what was done to it, with no count.
        QTest::newRow("table") << "CREATE TABLE t (a NUMBER)" << qint64(0) << "Table created.";
        // Words between the verb and the object, such as GLOBAL TEMPORARY, UNIQUE, OR REPLACE
        // FORCE and PUBLIC, do not change the object named.
        QTest::newRow("temporary table") << "create global temporary table t (a number)"
                                         << qint64(0) << "Table created.";
        QTest::newRow("unique index") << "CREATE UNIQUE INDEX i ON t (a)" << qint64(0)
                                      << "Index created.";
        QTest::newRow("view, replaced") << "CREATE OR REPLACE FORCE VIEW v AS SELECT 1 x FROM dual"
                                        << qint64(0) << "View created.";
        QTest::newRow("dropped") << "DROP SEQUENCE s" << qint64(0) << "Sequence dropped.";
        QTest::newRow("altered") << "ALTER TABLE t ADD (b NUMBER)" << qint64(0)
                                 << "Table altered.";
        QTest::newRow("public synonym") << "CREATE PUBLIC SYNONYM s FOR t" << qint64(0)
                                        << "Synonym created.";
        QTest::newRow("truncate") << "TRUNCATE TABLE t" << qint64(0) << "Table truncated.";
        QTest::newRow("commit") << "COMMIT" << qint64(0) << "Commit complete.";
        QTest::newRow("rollback") << "rollback" << qint64(0) << "Rollback complete.";
        QTest::newRow("grant") << "GRANT SELECT ON t TO u" << qint64(0) << "Grant succeeded.";
        // A PL/SQL block gets the procedure line however little it does.
        QTest::newRow("anonymous block") << "BEGIN NULL; END;" << qint64(0)
                                         << "PL/SQL procedure successfully completed.";
        QTest::newRow("procedure") << "CREATE OR REPLACE PROCEDURE p AS BEGIN NULL; END;"
                                   << qint64(0) << "Procedure created.";
        QTest::newRow("package body") << "CREATE PACKAGE BODY p AS END;" << qint64(0)
                                      << "Package body created.";
        // No feedback line is an empty result, both for a query and for text with no statement.
        QTest::newRow("a query has none") << "SELECT 1 FROM dual" << qint64(0) << "";
        QTest::newRow("nothing") << "" << qint64(0) << "";
    }
    void feedback() {
        QFETCH(QString, statement);
        QFETCH(qint64, rows);
        QFETCH(QString, line);
        // The statement is tokenized first, so statementFeedback works from tokens rather than raw
        // text.
        QCOMPARE(QString::fromStdString(
                     bm::sql::statementFeedback(bm::sql::tokenize(statement.toStdString()), rows)),
                 line);
    }
};

QTEST_MAIN(tst_feedback)
#include "tst_feedback.moc"
