// Passwords in statements are replaced by a marker before the history or the trace keeps them.

#include "sql/Secrets.h"

#include <QtTest>

// A data-driven test: each row gives a statement and the exact text withoutSecrets must return for
// it.
class tst_secrets : public QObject {
    Q_OBJECT
private slots:
    void passwordsAreHidden_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("kept");
        QTest::newRow("alter user") << "ALTER USER scott IDENTIFIED BY Hunter2Secret"
                                    << "ALTER USER scott IDENTIFIED BY ********";
        // IDENTIFIED and BY may be split by a comment and written in any case, and a quoted
        // password that holds a space is masked as one whole.
        QTest::newRow("quoted, small letters, comment")
            << "create user u identified /* new */ by \"Pa ss\" default tablespace users;"
            << "create user u identified /* new */ by ******** default tablespace users;";
        // The old password after REPLACE is masked as well.
        QTest::newRow("replace the old one")
            << "ALTER USER scott IDENTIFIED BY newpw REPLACE oldpw"
            << "ALTER USER scott IDENTIFIED BY ******** REPLACE ********";
        // VALUES is kept and only the literal after it is masked.
        QTest::newRow("values") << "ALTER USER scott IDENTIFIED BY VALUES 'S:ABCDEF'"
                                << "ALTER USER scott IDENTIFIED BY VALUES ********";
        QTest::newRow("database link")
            << "CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY pw USING 'orcl'"
            << "CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY ******** USING 'orcl'";
        // Inside a literal the words are plain text, so nothing is masked.
        QTest::newRow("no secret") << "SELECT 'IDENTIFIED BY x' FROM dual"
                                   << "SELECT 'IDENTIFIED BY x' FROM dual";
        // Without BY there is no password, and the statement is kept unchanged.
        QTest::newRow("externally") << "CREATE USER u IDENTIFIED EXTERNALLY"
                                    << "CREATE USER u IDENTIFIED EXTERNALLY";
    }
    void passwordsAreHidden() {
        QFETCH(QString, statement);
        QFETCH(QString, kept);
        // In every row the marker is eight asterisks, whatever the length of the password it
        // replaces.
        QCOMPARE(QString::fromStdString(bm::sql::withoutSecrets(statement.toStdString())), kept);
    }
};

QTEST_MAIN(tst_secrets)
#include "tst_secrets.moc"
