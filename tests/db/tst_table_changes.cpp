// Changing tables on the embedded engine as Oracle's scripts do: ALTER TABLE, RENAME, TRUNCATE,
// DROP TABLE … CASCADE CONSTRAINTS, storage clauses and lengths in characters. Each case runs
// its statements on a fresh sample database and compares what Oracle answers: rows checked when
// a constraint is added, constraints enforced afterwards, the dictionary, and a failed change
// leaving the table as it was.

#include "SampleSession.h"
#include "sql/AppError.h"

#include <QtTest>
#include <sqlite3.h>

using namespace bm::db;

class tst_table_changes : public QObject {
    Q_OBJECT
    TestEnvironment env;
    // Owned by the test object: init makes a new session for every test function and every data
    // row, and cleanup destroys it, so no case sees the tables, rows or session settings another
    // case left behind.
    std::unique_ptr<EmbeddedSession> session;

    // The cells of a query, the count of a statement's rows, or "error: " and the message.
    QString answer(const QString &sql) {
        // Only text that begins with SELECT after trimming goes to query and is flattened into
        // cells. Everything else goes to execute, whose number is the row count, and the
        // expectations below read 0 for DDL. As the expected strings show, cells are written with
        // commas between columns, bars between rows and (null) for a null, and no rows give an
        // empty string.
        try {
            return sql.trimmed().startsWith("SELECT", Qt::CaseInsensitive)
                       ? recordsetCells(*session->query(sql.toStdString(), 0))
                       : QString::number(session->execute(sql.toStdString()));
        } catch (const bm::AppError &e) {
            // Only bm::AppError becomes text. Any other exception propagates out of answer and
            // ends the running test function.
            return "error: " + QString::fromStdString(e.description());
        }
    }

private slots:
    // QtTest calls init before each test function and before each row of a data-driven one, so
    // every case starts from the sample plus the two tables built here.
    void init() {
        // The session must exist before the loop, since answer uses it. Each answer is cut to six
        // characters: a successful INSERT must read 1 and every other statement 0, and an error,
        // whose text begins with "error:", matches neither.
        session = freshSampleSession(env, "changes.db");
        // A parent and a child without keys, rows in both; the child has an orphan (30).
        for (const char *sql :
             {"CREATE TABLE regions (region_id NUMBER CONSTRAINT region_id_nn NOT NULL, "
              "region_name VARCHAR2(25))",
              "INSERT INTO regions VALUES (1, 'Europe')", "INSERT INTO regions VALUES (2, 'Asia')",
              "CREATE TABLE countries (country_id CHAR(2), country_name VARCHAR2(40), region_id "
              "NUMBER, population NUMBER(10))",
              "INSERT INTO countries VALUES ('IT', 'Italy', 1, 59000000)",
              "INSERT INTO countries VALUES ('JP', 'Japan', 2, NULL)",
              "INSERT INTO countries VALUES ('XX', 'Nowhere', 30, 1)",
              "INSERT INTO countries VALUES ('FR', 'France', 1, 67000000)",
              "CREATE INDEX countries_name_ix ON countries (country_name)"})
            QCOMPARE(answer(sql).left(6), QString(sql).startsWith("INSERT") ? "1" : "0");
    }
    // Runs after each test function or data row; resetting the pointer ends the session before
    // init makes the next one on the same file name.
    void cleanup() { session.reset(); }

    // Adding a constraint checks the rows there are, with Oracle's error; a refused change
    // leaves the table, its rows and its index as they were.
    void addingConstraints_data() {
        // These column names are the ones QFETCH reads in addingConstraints. Each row gives a
        // statement and the exact answer expected of it, message text included.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("said");
        // (The sample's DEPT has the departments 10 to 40: regions 1 and 2 are no department.)
        QTest::newRow("foreign key with orphans")
            << "ALTER TABLE countries ADD CONSTRAINT countr_dept_fk FOREIGN KEY (region_id) "
               "REFERENCES dept (deptno)"
            << "error: ORA-02298: cannot validate (SCOTT.COUNTR_DEPT_FK) - parent keys not found";
        // regions has only a NOT NULL on region_id and no unique or primary key, so there is
        // nothing for the foreign key to name, orphans or not.
        QTest::newRow("foreign key to no key")
            << "ALTER TABLE countries ADD CONSTRAINT countr_reg_fk FOREIGN KEY (region_id) "
               "REFERENCES regions (region_id)"
            << "error: ORA-02270: no matching unique or primary key for this column-list";
        // region_id holds 1 for both Italy and France, so the key would repeat.
        QTest::newRow("primary key over duplicates")
            << "ALTER TABLE countries ADD CONSTRAINT countr_pk PRIMARY KEY (region_id)"
            << "error: ORA-02437: cannot validate (SCOTT.COUNTR_PK) - primary key violated";
        // population is NULL for Japan. A primary key needs its column NOT NULL, so the error is
        // the one for making a column mandatory, not a key violation.
        QTest::newRow("primary key over nulls")
            << "ALTER TABLE countries ADD PRIMARY KEY (population)"
            << "error: ORA-01449: column contains NULL values; cannot alter to NOT NULL";
        // This is the same repeated region 1 as the primary-key row, reported with the unique-key
        // error instead.
        QTest::newRow("unique over duplicates")
            << "ALTER TABLE countries ADD (CONSTRAINT reg_uk UNIQUE (region_id))"
            << "error: ORA-02299: cannot validate (SCOTT.REG_UK) - duplicate keys found";
        // Nowhere has population 1, below 1000. Japan's NULL makes the condition unknown, which a
        // check lets pass.
        QTest::newRow("check the rows break")
            << "ALTER TABLE countries ADD CONSTRAINT pop_ck CHECK (population > 1000)"
            << "error: ORA-02293: cannot validate (SCOTT.POP_CK) - check constraint violated";
        // The constraint has no name, so the expected message carries the schema with nothing
        // after the dot. The next row gives the same error with the name.
        QTest::newRow("not null over nulls")
            << "ALTER TABLE countries MODIFY (population NOT NULL)"
            << "error: ORA-02296: cannot enable (SCOTT.) - null values found";
        // Naming the NOT NULL puts POP_NN into the message. Otherwise this is the same NULL in
        // Japan's row.
        QTest::newRow("named not null over nulls")
            << "ALTER TABLE countries MODIFY population CONSTRAINT pop_nn NOT NULL"
            << "error: ORA-02296: cannot enable (SCOTT.POP_NN) - null values found";
        // Four rows exist and the new column has no default, so each row would get a NULL in a NOT
        // NULL column.
        QTest::newRow("mandatory column on rows")
            << "ALTER TABLE countries ADD (capital VARCHAR2(20) NOT NULL)"
            << "error: ORA-01758: table must be empty to add mandatory (NOT NULL) column";
        // VARCHAR2(5) would cut France (6 characters) and Nowhere (7). Italy and Japan would fit,
        // but one value too long is enough for the refusal.
        QTest::newRow("shorter than a value")
            << "ALTER TABLE countries MODIFY (country_name VARCHAR2(5))"
            << "error: ORA-01441: cannot decrease column length because some value is too big";
        // population has values in three rows, so its type cannot change while any row holds one.
        QTest::newRow("another type on a filled column")
            << "ALTER TABLE countries MODIFY (population VARCHAR2(20))"
            << "error: ORA-01439: column to be modified must be empty to change datatype";
        // The largest populations have eight digits and would fit NUMBER(8). The refusal comes
        // from lowering precision from 10 on a column that is not empty, not from any value.
        QTest::newRow("fewer digits on a filled column")
            << "ALTER TABLE countries MODIFY (population NUMBER(8))"
            << "error: ORA-01440: column to be modified must be empty to decrease precision or "
               "scale";
        // regions has no key yet, so the error comes from asking for two primary keys in one ADD.
        QTest::newRow("second primary key")
            << "ALTER TABLE regions ADD (CONSTRAINT a_pk PRIMARY KEY (region_id), CONSTRAINT "
               "b_pk PRIMARY KEY (region_name))"
            << "error: ORA-02260: table can have only one primary key";
        // region_name is already a column of regions, whatever type the ADD asks for.
        QTest::newRow("column there already") << "ALTER TABLE regions ADD (region_name NUMBER)"
                                              << "error: ORA-01430: column being added already "
                                                 "exists in table";
        // Every statement in this list is expected to fail, so each drives the checks that a
        // refused change left everything in place.
        QTest::newRow("a table that is not there")
            << "ALTER TABLE nowhere ADD (x NUMBER)"
            << "error: ORA-00942: table or view does not exist";
    }
    void addingConstraints() {
        QFETCH(QString, statement);
        QFETCH(QString, said);
        // Both tables are read before the statement so a refused change can be compared with them
        // afterwards, row by row.
        const QString before = answer("SELECT * FROM countries ORDER BY country_id");
        const QString regionsBefore = answer("SELECT * FROM regions ORDER BY region_id");
        // The whole answer is compared, so the ORA code and every word of the message must match.
        const QString result = answer(statement);
        QCOMPARE(result, said);
        // Every row of the data table expects an error, so this branch runs for each of them. Its
        // checks are what shows that a refused ALTER changed nothing.
        if (result.startsWith("error")) {
            QCOMPARE(answer("SELECT * FROM countries ORDER BY country_id"), before);
            QCOMPARE(answer("SELECT * FROM regions ORDER BY region_id"), regionsBefore);
            // The index from init must survive and be the only index on COUNTRIES, since the
            // answer must be that single cell.
            QCOMPARE(answer("SELECT index_name FROM user_indexes WHERE table_name = 'COUNTRIES'"),
                     QString("COUNTRIES_NAME_IX"));
            // COUNTRIES starts with no constraints, because the NOT NULL in init belongs to
            // regions. Any count above zero means a refused change left a constraint behind.
            QCOMPARE(answer("SELECT COUNT(*) FROM user_constraints WHERE table_name = "
                            "'COUNTRIES'"),
                     QString("0"));
        }
    }

    // Once added, constraints are enforced and shown in the dictionary as Oracle shows them.
    void constraintsAddedAreEnforced() {
        // The orphan with region 30 is removed first; otherwise adding the foreign key below would
        // fail validation against regions 1 and 2.
        QCOMPARE(answer("DELETE FROM countries WHERE country_id = 'XX'"), QString("1"));
        // The USING INDEX TABLESPACE and ENABLE clauses are accepted. This key is what the foreign
        // key references and what the duplicate insert further down runs into.
        QCOMPARE(answer("ALTER TABLE regions ADD (CONSTRAINT reg_id_pk PRIMARY KEY (region_id) "
                        "USING INDEX TABLESPACE users ENABLE)"),
                 QString("0"));
        // The ON DELETE CASCADE given here is what the delete of region 2 further down relies on.
        QCOMPARE(answer("ALTER TABLE countries ADD CONSTRAINT countr_reg_fk FOREIGN KEY "
                        "(region_id) REFERENCES regions (region_id) ON DELETE CASCADE"),
                 QString("0"));
        QCOMPARE(answer("ALTER TABLE countries ADD CONSTRAINT name_ck CHECK (country_name <> "
                        "'Atlantis')"),
                 QString("0"));
        // The row that was deleted as an orphan is now refused, since region 30 is not in regions.
        QCOMPARE(answer("INSERT INTO countries VALUES ('XX', 'Nowhere', 30, 1)"),
                 QString("error: ORA-02291: integrity constraint violated - parent key not found"));
        // Atlantis passes the foreign key with region 1, so it fails on name_ck alone, and the
        // message names it with the schema.
        QCOMPARE(answer("INSERT INTO countries VALUES ('AT', 'Atlantis', 1, 1)"),
                 QString("error: ORA-02290: check constraint (SCOTT.NAME_CK) violated"));
        // Region 1 exists already. Only the first 16 characters, "error: " and the code, are
        // compared, so the rest of the message is not pinned.
        QCOMPARE(answer("INSERT INTO regions VALUES (1, 'Again')").left(16),
                 QString("error: ORA-00001"));
        // Ordered by name: the foreign key shows the key of regions it references and its CASCADE
        // rule, and the check shows (null) for both. Only constraints on COUNTRIES are listed, so
        // REG_ID_PK appears only as the one referenced.
        QCOMPARE(answer("SELECT constraint_name, constraint_type, r_constraint_name, delete_rule "
                        "FROM user_constraints WHERE table_name = 'COUNTRIES' ORDER BY 1"),
                 QString("COUNTR_REG_FK,R,REG_ID_PK,CASCADE|NAME_CK,C,(null),(null)"));
        // The cascade works: the region goes with its countries.
        QCOMPARE(answer("DELETE FROM regions WHERE region_id = 2"), QString("1"));
        // The 1 above counts the region row only. Japan, region 2's single country, went with it,
        // leaving France and Italy.
        QCOMPARE(answer("SELECT country_id FROM countries ORDER BY 1"), QString("FR|IT"));
        // The index made before the change is still there.
        QCOMPARE(answer("SELECT index_name FROM user_indexes WHERE table_name = 'COUNTRIES'"),
                 QString("COUNTRIES_NAME_IX"));
    }

    // Columns added, changed, renamed and dropped.
    void columnChanges() {
        // Existing rows are filled with the default 0 for area, while founded has no default and
        // stays NULL.
        QCOMPARE(answer("ALTER TABLE countries ADD (area NUMBER DEFAULT 0, founded DATE)"),
                 QString("0"));
        // The new columns answer as area 0 and founded (null) in Italy's row.
        QCOMPARE(answer("SELECT area, founded FROM countries WHERE country_id = 'IT'"),
                 QString("0,(null)"));
        // NOT NULL can be added because every country has a name. The new default 5 applies only
        // to rows inserted from now on.
        QCOMPARE(answer("ALTER TABLE countries MODIFY (country_name VARCHAR2(60) NOT NULL, "
                        "area DEFAULT 5)"),
                 QString("0"));
        // France keeps the 0 it was given when the column was added; the changed default does not
        // rewrite it.
        QCOMPARE(answer("SELECT area FROM countries WHERE country_id = 'FR'"), QString("0"));
        // Only two columns are named, so area takes the new default 5, and region_id and
        // population are NULL.
        QCOMPARE(answer("INSERT INTO countries (country_id, country_name) VALUES ('DE', "
                        "'Germany')"),
                 QString("1"));
        QCOMPARE(answer("SELECT area FROM countries WHERE country_id = 'DE'"), QString("5"));
        // data_length follows the new size 60, and nullable N shows the NOT NULL just added.
        QCOMPARE(answer("SELECT data_length, nullable FROM user_tab_columns WHERE table_name = "
                        "'COUNTRIES' AND column_name = 'COUNTRY_NAME'"),
                 QString("60,N"));
        // To lengths in characters: the values fit, so the column changes.
        QCOMPARE(answer("ALTER TABLE countries MODIFY (country_name VARCHAR2(8 CHAR))"),
                 QString("0"));
        // char_used C marks a length counted in characters, and char_length is the 8 asked for.
        QCOMPARE(answer("SELECT char_used, char_length FROM user_tab_columns WHERE table_name = "
                        "'COUNTRIES' AND column_name = 'COUNTRY_NAME'"),
                 QString("C,8"));
        // Renaming the column should carry the index with it, which the user_ind_columns query
        // below checks.
        QCOMPARE(answer("ALTER TABLE countries RENAME COLUMN country_name TO name"), QString("0"));
        QCOMPARE(answer("SELECT name FROM countries WHERE country_id = 'IT'"), QString("Italy"));
        // countries_name_ix now lists the column under its new name, NAME.
        QCOMPARE(answer("SELECT column_name FROM user_ind_columns WHERE index_name = "
                        "'COUNTRIES_NAME_IX'"),
                 QString("NAME"));
        QCOMPARE(answer("ALTER TABLE countries DROP COLUMN founded"), QString("0"));
        // founded is gone, so naming it is an invalid identifier, shown in capitals in quotes.
        QCOMPARE(answer("SELECT founded FROM countries"),
                 QString("error: ORA-00904: \"FOUNDED\": invalid identifier"));
        // A column in a key of several columns stays; an index on a dropped one goes.
        QCOMPARE(answer("ALTER TABLE countries ADD CONSTRAINT two_uk UNIQUE (country_id, area)"),
                 QString("0"));
        // two_uk covers country_id and area, so area cannot be dropped alone while that key
        // stands.
        QCOMPARE(answer("ALTER TABLE countries DROP COLUMN area"),
                 QString("error: ORA-12991: column is referenced in a multi-column constraint"));
        // CASCADE CONSTRAINTS drops two_uk along with the column, as the count below confirms.
        QCOMPARE(answer("ALTER TABLE countries DROP COLUMN area CASCADE CONSTRAINTS"),
                 QString("0"));
        QCOMPARE(answer("SELECT COUNT(*) FROM user_constraints WHERE constraint_name = 'TWO_UK'"),
                 QString("0"));
        // area is added back only so it can be dropped together with name in one DROP list.
        QCOMPARE(answer("ALTER TABLE countries ADD (area NUMBER)"), QString("0"));
        QCOMPARE(answer("ALTER TABLE countries DROP (name, area)"), QString("0"));
        // The name index goes with the name column, leaving COUNTRIES without any index.
        QCOMPARE(answer("SELECT COUNT(*) FROM user_indexes WHERE table_name = 'COUNTRIES'"),
                 QString("0"));
        // Left are country_id, region_id and population, in that order: founded, area and name
        // (once country_name) are gone.
        QCOMPARE(answer("SELECT * FROM countries WHERE country_id = 'IT'"),
                 QString("IT,1,59000000"));
        // As with ORA-00001 above, only the code is compared.
        QCOMPARE(answer("ALTER TABLE countries DROP CONSTRAINT nothing_here").left(16),
                 QString("error: ORA-02443"));
    }

    // Tables renamed, emptied and dropped, with the foreign keys that name them.
    void renamingTruncatingAndDropping() {
        // The orphan goes so that c_fk can be validated when it is added.
        QCOMPARE(answer("DELETE FROM countries WHERE country_id = 'XX'"), QString("1"));
        QCOMPARE(answer("ALTER TABLE regions ADD CONSTRAINT reg_pk PRIMARY KEY (region_id)"),
                 QString("0"));
        // REFERENCES regions without a column list takes the primary key reg_pk just added.
        QCOMPARE(answer("ALTER TABLE countries ADD CONSTRAINT c_fk FOREIGN KEY (region_id) "
                        "REFERENCES regions"),
                 QString("0"));
        // The four refusals that follow all come from c_fk naming the key of regions: truncating,
        // dropping the table, dropping the key and dropping its column.
        QCOMPARE(answer("TRUNCATE TABLE regions"),
                 QString("error: ORA-02266: unique/primary keys in table referenced by enabled "
                         "foreign keys"));
        QCOMPARE(answer("DROP TABLE regions"),
                 QString("error: ORA-02449: unique/primary keys in table referenced by foreign "
                         "keys"));
        QCOMPARE(answer("ALTER TABLE regions DROP PRIMARY KEY"),
                 QString("error: ORA-02273: this unique/primary key is referenced by some foreign "
                         "keys"));
        QCOMPARE(answer("ALTER TABLE regions DROP COLUMN region_id"),
                 QString("error: ORA-12992: cannot drop parent key column"));
        // RENAME keeps the table and its key, so c_fk still refers to it under the name areas.
        QCOMPARE(answer("RENAME regions TO areas"), QString("0"));
        // Region 40 is neither of the two rows, so the foreign key, now pointing at areas, still
        // refuses it; only the code is compared.
        QCOMPARE(answer("INSERT INTO countries VALUES ('YY', 'Elsewhere', 40, 1)").left(16),
                 QString("error: ORA-02291"));
        // CASCADE CONSTRAINTS drops c_fk with the parent, and PURGE is accepted.
        QCOMPARE(answer("DROP TABLE areas CASCADE CONSTRAINTS PURGE"), QString("0"));
        // With c_fk gone, the same insert succeeds.
        QCOMPARE(answer("INSERT INTO countries VALUES ('YY', 'Elsewhere', 40, 1)"), QString("1"));
        // TRUNCATE answers 0 like other DDL, not the four rows it removes.
        QCOMPARE(answer("TRUNCATE TABLE countries"), QString("0"));
        QCOMPARE(answer("SELECT COUNT(*) FROM countries"), QString("0"));
        // This is the ALTER TABLE form of renaming, beside the RENAME statement used above. The
        // query after it shows that only the new name is listed.
        QCOMPARE(answer("ALTER TABLE countries RENAME TO lands"), QString("0"));
        QCOMPARE(answer("SELECT table_name FROM user_tables WHERE table_name IN ('COUNTRIES', "
                        "'LANDS')"),
                 QString("LANDS"));
        // emp is a table of the sample, so the name is already used.
        QCOMPARE(answer("RENAME lands TO emp"),
                 QString("error: ORA-00955: name is already used by an existing object"));
    }

    // What Oracle's scripts write around a table that changes nothing a query sees, and lengths
    // in characters.
    void storageClausesAndCharacterLengths() {
        // The index organization, tablespaces, PCTFREE, STORAGE and NOLOGGING are taken without
        // changing any answer below. The lengths in CHAR and BYTE are what the checks look at.
        QCOMPARE(answer("CREATE TABLE jobs (job_id VARCHAR2(10 CHAR) CONSTRAINT job_id_pk "
                        "PRIMARY KEY USING INDEX TABLESPACE users, job_title VARCHAR2(3 CHAR) "
                        "NOT NULL, code CHAR(2 BYTE)) ORGANIZATION INDEX TABLESPACE users "
                        "PCTFREE 10 STORAGE (INITIAL 64K NEXT 1M) NOLOGGING"),
                 QString("0"));
        // The three accented letters are three characters, so they fit VARCHAR2(3 CHAR), although
        // toStdString encodes them in UTF-8 as more than three bytes.
        QCOMPARE(answer("INSERT INTO jobs VALUES ('A', 'äöü', 'x')"), QString("1"));
        // Four characters exceed the maximum of 3. The message counts characters, so "actual" is
        // 4, not the byte count.
        QCOMPARE(answer("INSERT INTO jobs VALUES ('B', 'äöüß', 'y')"),
                 QString("error: ORA-12899: value too large for column \"SCOTT\".\"JOBS\"."
                         "\"JOB_TITLE\" (actual: 4, maximum: 3)"));
        // CHAR(2 BYTE) pads the one-letter value with a blank to two bytes.
        QCOMPARE(answer("SELECT code FROM jobs"), QString("x "));
        // For the CHAR-measured columns data_length is four bytes per character: 10 gives 40 and 3
        // gives 12. The BYTE column shows 2 and 2 with char_used B.
        QCOMPARE(answer("SELECT column_name, data_type, data_length, char_length, char_used FROM "
                        "user_tab_columns WHERE table_name = 'JOBS' ORDER BY column_id"),
                 QString("JOB_ID,VARCHAR2,40,10,C|JOB_TITLE,VARCHAR2,12,3,C|CODE,CHAR,2,2,B"));
        // The index is unique over UPPER(job_title). DESC, TABLESPACE and COMPUTE STATISTICS are
        // accepted.
        QCOMPARE(answer("CREATE UNIQUE INDEX jobs_title_ix ON jobs (UPPER(job_title) DESC) "
                        "TABLESPACE users COMPUTE STATISTICS"),
                 QString("0"));
        // The capitals have the same UPPER as the stored lowercase title, so the unique index
        // rejects the row although the text differs; only the code is compared.
        QCOMPARE(answer("INSERT INTO jobs VALUES ('C', 'ÄÖÜ', 'z')").left(16),
                 QString("error: ORA-00001"));
    }

    // Comments, kept in the file and shown by the dictionary.
    void comments() {
        QCOMPARE(answer("COMMENT ON TABLE regions IS 'Regions of the world'"), QString("0"));
        // The comment may contain a comma; the answer below shows it inside the cell.
        QCOMPARE(answer("COMMENT ON COLUMN regions.region_name IS 'Its name, in English'"),
                 QString("0"));
        // A column named with the schema before its table is accepted too.
        QCOMPARE(answer("COMMENT ON COLUMN scott.regions.region_id IS 'Key'"), QString("0"));
        // Regions are listed with table_type TABLE and the table comment just set.
        QCOMPARE(answer("SELECT table_type, comments FROM user_tab_comments WHERE table_name = "
                        "'REGIONS'"),
                 QString("TABLE,Regions of the world"));
        // Both column comments, ordered by column name. The comma inside the second one is part of
        // its cell.
        QCOMPARE(answer("SELECT column_name, comments FROM user_col_comments WHERE table_name = "
                        "'REGIONS' ORDER BY 1"),
                 QString("REGION_ID,Key|REGION_NAME,Its name, in English"));
        // all_tab_comments adds the owner, and a table never commented shows (null).
        QCOMPARE(answer("SELECT owner, comments FROM all_tab_comments WHERE table_name = "
                        "'COUNTRIES'"),
                 QString("SCOTT,(null)"));
        // Setting the comment to '' clears it, so the dictionary then shows (null).
        QCOMPARE(answer("COMMENT ON TABLE regions IS ''"), QString("0"));
        QCOMPARE(answer("SELECT comments FROM user_tab_comments WHERE table_name = 'REGIONS'"),
                 QString("(null)"));
        // A table that does not exist is ORA-00942. A column that does not exist is ORA-00904,
        // with its name in capitals.
        QCOMPARE(answer("COMMENT ON TABLE nowhere IS 'x'"),
                 QString("error: ORA-00942: table or view does not exist"));
        QCOMPARE(answer("COMMENT ON COLUMN regions.nothing IS 'x'"),
                 QString("error: ORA-00904: \"NOTHING\": invalid identifier"));
    }

    // What scripts say to the session: taken where it changes no answer here, done where the
    // engine does it, refused with the reason where it would change answers.
    void sessionStatements_data() {
        // These are the same two columns as addingConstraints_data, read by sessionStatements.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("said");
        // Locking a table that exists answers 0, and NOWAIT is accepted.
        QTest::newRow("locking a table") << "LOCK TABLE regions IN EXCLUSIVE MODE NOWAIT"
                                         << "0";
        QTest::newRow("locking no table") << "LOCK TABLE nowhere IN SHARE MODE"
                                          << "error: ORA-00942: table or view does not exist";
        // The engine's own format and another format both answer 0.
        QTest::newRow("the engine's own date format")
            << "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"
            << "0";
        QTest::newRow("another date format") << "ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-RR'"
                                             << "0";
        // XYZ is no date element, so the format is refused.
        QTest::newRow("a date format Oracle refuses")
            << "ALTER SESSION SET NLS_DATE_FORMAT = 'DD-XYZ-YYYY'"
            << "error: ORA-01821: date format not recognized";
        // The decimal and group characters must differ, so two commas are refused.
        QTest::newRow("numeric characters alike")
            << "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',,'"
            << "error: ORA-12705: Cannot access NLS data files or invalid environment specified";
        // This answer is the engine's own message, not an ORA error: the timestamp format stays
        // fixed.
        QTest::newRow("a timestamp format")
            << "ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'DD-MON-RR HH.MI.SSXFF AM'"
            << "error: The embedded engine shows timestamps as YYYY-MM-DD HH24:MI:SS.FF; "
               "NLS_TIMESTAMP_FORMAT cannot be changed here (it is set where the program logs on "
               "to an Oracle database).";
        // Two settings are given in one ALTER SESSION, and both are accepted.
        QTest::newRow("planning settings")
            << "ALTER SESSION SET OPTIMIZER_MODE = ALL_ROWS STATISTICS_LEVEL = ALL"
            << "0";
        // Naming the user's own schema is allowed. Any other schema is refused with the engine's
        // message in the next row.
        QTest::newRow("own schema") << "ALTER SESSION SET CURRENT_SCHEMA = scott"
                                    << "0";
        QTest::newRow("another schema")
            << "ALTER SESSION SET CURRENT_SCHEMA = hr"
            << "error: The embedded engine holds the schema of SCOTT alone; CURRENT_SCHEMA "
               "cannot be changed here (it is set where the program logs on to an Oracle "
               "database).";
        QTest::newRow("no such setting") << "ALTER SESSION SET NOTHING_AT_ALL = 1"
                                         << "error: ORA-02248: invalid option for ALTER SESSION";
        // This text starts with SELECT, so answer sends it to query. The FOR UPDATE OF … NOWAIT
        // clause changes nothing in the row returned.
        QTest::newRow("for update") << "SELECT region_name FROM regions WHERE region_id = 1 FOR "
                                       "UPDATE OF region_name NOWAIT"
                                    << "Europe";
    }
    // There is one comparison per data row. Since init rebuilds everything, a lock or setting from
    // one row never carries into the next.
    void sessionStatements() {
        QFETCH(QString, statement);
        QFETCH(QString, said);
        QCOMPARE(answer(statement), said);
    }

    // The session's date format and numeric characters are those of TO_CHAR, TO_DATE and
    // TO_NUMBER without a format, and of text taken for a date or a number.
    void sessionFormats() {
        // Each step is a statement and its expected answer, run in order on one session, so a
        // setting made by one step holds for the later ones until it is changed. The first step
        // shows that, before the formats change, the text finds no hire date and answers with an
        // empty string rather than an error.
        const QStringList steps[] = {
            {"SELECT ename FROM emp WHERE hiredate = '17.11.1981'", ""},
            {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY' NLS_NUMERIC_CHARACTERS = ',.'", "0"},
            {"SELECT ename FROM emp WHERE hiredate = '17.11.1981'", "KING"},
            {"SELECT TO_CHAR(hiredate) FROM emp WHERE ename = 'KING'", "17.11.1981"},
            {"SELECT TO_CHAR(TO_DATE('03.12.1981'), 'YYYY-MM-DD') FROM dual", "1981-12-03"},
            {"CREATE TABLE days (d DATE)", "0"},
            {"INSERT INTO days VALUES ('24.12.2026')", "1"},
            {"SELECT TO_CHAR(d, 'YYYY-MM-DD HH24:MI') FROM days", "2026-12-24 00:00"},
            {"SELECT TO_CHAR(1.5), 'x' || 0.25 FROM dual", "1,5,x,25"},
            {"SELECT TO_NUMBER('2,25') * 2 FROM dual", "4.5"},
            {"SELECT TO_NUMBER('2.25') FROM dual", "error: ORA-01722: invalid number"},
            {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'", "0"},
            {"SELECT TO_CHAR(1.5) FROM dual", "1.5"},
            {"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'", "0"},
            {"SELECT TO_CHAR(hiredate) FROM emp WHERE ename = 'KING'", "1981-11-17 00:00:00"},
        };
        // Worked through with ',.': TO_CHAR(1.5) gives 1,5 and 'x' || 0.25 gives x,25, so the two
        // cells read 1,5,x,25 with commas inside values. TO_NUMBER('2,25') times 2 is a number,
        // not text, and shows as 4.5 with a dot, while '2.25' is refused.
        for (const QStringList &step : steps)
            QCOMPARE(answer(step[0]), step[1]);
    }

    // A read-only transaction takes no change until it ends.
    void readOnlyTransaction() {
        QCOMPARE(answer("SET TRANSACTION READ ONLY"), QString("0"));
        // Inside the read-only transaction the insert is refused, and the count below stays at the
        // two rows from init.
        QCOMPARE(answer("INSERT INTO regions VALUES (3, 'Africa')"),
                 QString("error: ORA-01456: may not perform insert/delete/update operation inside "
                         "a READ ONLY transaction"));
        QCOMPARE(answer("SELECT COUNT(*) FROM regions"), QString("2"));
        // COMMIT ends the read-only transaction, so the same insert then succeeds.
        QCOMPARE(answer("COMMIT"), QString("0"));
        QCOMPARE(answer("INSERT INTO regions VALUES (3, 'Africa')"), QString("1"));
        // With autocommit off, the DELETE opens a transaction, so a SET TRANSACTION after it is no
        // longer the first statement.
        session->setAutoCommit(false);
        QCOMPARE(answer("DELETE FROM regions WHERE region_id = 3"), QString("1"));
        QCOMPARE(answer("SET TRANSACTION READ ONLY"),
                 QString("error: ORA-01453: SET TRANSACTION must be first statement of "
                         "transaction"));
        // The rollback undoes the delete, and autocommit is switched back on before cleanup.
        session->rollback();
        session->setAutoCommit(true);
    }

    // The ALL_ views: the user's own objects with their owner, as tools read them.
    void allViews() {
        // reg_pk and the sequence give all_constraints, all_cons_columns and all_sequences
        // something of the user's own to list.
        QCOMPARE(answer("ALTER TABLE regions ADD CONSTRAINT reg_pk PRIMARY KEY (region_id)"),
                 QString("0"));
        QCOMPARE(answer("CREATE SEQUENCE regions_seq START WITH 10"), QString("0"));
        QCOMPARE(answer("SELECT owner, table_name FROM all_tables WHERE table_name = 'REGIONS'"),
                 QString("SCOTT,REGIONS"));
        QCOMPARE(answer("SELECT owner, column_name FROM all_tab_columns WHERE table_name = "
                        "'REGIONS' ORDER BY column_id"),
                 QString("SCOTT,REGION_ID|SCOTT,REGION_NAME"));
        QCOMPARE(answer("SELECT owner, constraint_name, constraint_type FROM all_constraints "
                        "WHERE table_name = 'REGIONS' ORDER BY 2"),
                 QString("SCOTT,REGION_ID_NN,C|SCOTT,REG_PK,P"));
        QCOMPARE(answer("SELECT owner, column_name FROM all_cons_columns WHERE constraint_name = "
                        "'REG_PK'"),
                 QString("SCOTT,REGION_ID"));
        // last_number is still 10, the START WITH value, since nothing has drawn from the
        // sequence.
        QCOMPARE(answer("SELECT sequence_owner, sequence_name, last_number FROM all_sequences"),
                 QString("SCOTT,REGIONS_SEQ,10"));
        // countries, made in init, is listed with its owner and the type TABLE.
        QCOMPARE(answer("SELECT owner, object_type FROM all_objects WHERE object_name = "
                        "'COUNTRIES'"),
                 QString("SCOTT,TABLE"));
    }

    // Views made and replaced as Oracle's scripts make them; a replacement that fails keeps the
    // view as it was; no rows change through a view.
    void views() {
        QCOMPARE(answer("CREATE OR REPLACE VIEW region_v AS SELECT region_id, region_name FROM "
                        "regions WITH READ ONLY"),
                 QString("0"));
        QCOMPARE(answer("SELECT region_name FROM region_v WHERE region_id = 1"), QString("Europe"));
        // WITH READ ONLY refuses even a plain delete, with the engine answering ORA-42399.
        QCOMPARE(answer("DELETE FROM region_v"),
                 QString("error: ORA-42399: cannot perform a DML operation on a read-only view"));
        // The column list renames the view's columns to id and name, NOFORCE and EDITIONABLE are
        // accepted, and the WHERE keeps region 2 only.
        QCOMPARE(answer("CREATE OR REPLACE NOFORCE EDITIONABLE VIEW region_v (id, name) AS SELECT "
                        "region_id, region_name FROM regions WHERE region_id > 1 WITH CHECK "
                        "OPTION CONSTRAINT region_v_ck"),
                 QString("0"));
        QCOMPARE(answer("SELECT id, name FROM region_v"), QString("2,Asia"));
        // Any ORA error is enough here. What matters is the next query, which shows the view
        // answering exactly as before.
        QVERIFY(answer("CREATE OR REPLACE VIEW region_v AS SELECT nothing FROM regions")
                    .startsWith("error: ORA-"));
        QCOMPARE(answer("SELECT id, name FROM region_v"), QString("2,Asia"));
        // Without OR REPLACE, an existing view's name counts as used.
        QCOMPARE(answer("CREATE VIEW region_v AS SELECT 1 x FROM dual"),
                 QString("error: ORA-00955: name is already used by an existing object"));
        // OR REPLACE replaces only a view; regions is a table, so its name counts as used.
        QCOMPARE(answer("CREATE OR REPLACE VIEW regions AS SELECT 1 x FROM dual"),
                 QString("error: ORA-00955: name is already used by an existing object"));
        // region_v is still listed after the failed attempts.
        QCOMPARE(answer("SELECT view_name FROM user_views WHERE view_name = 'REGION_V'"),
                 QString("REGION_V"));
    }

    // Rows change through a simple view, the count as Oracle gives it; WITH CHECK OPTION
    // refuses a row the view would not show; a view of DISTINCT rows takes no change.
    void changesThroughViews() {
        // The view shows no job column, so a row inserted through it gets job NULL and cannot meet
        // job = 'CLERK'.
        QCOMPARE(answer("CREATE VIEW clerks (no, name, pay, dept) AS SELECT e.empno, e.ename, "
                        "e.sal, e.deptno FROM emp e WHERE e.job = 'CLERK' WITH CHECK OPTION"),
                 QString("0"));
        QCOMPARE(answer("CREATE VIEW rich AS SELECT empno, ename, sal, job FROM emp WHERE sal > "
                        "2000"),
                 QString("0"));
        // Two clerks work in department 20, each raised by 100. The 2 is the number of rows
        // updated through the view.
        QCOMPARE(answer("UPDATE clerks SET pay = pay + 100 WHERE dept = 20"), QString("2"));
        QCOMPARE(answer("SELECT ename, sal FROM emp WHERE job = 'CLERK' AND deptno = 20 ORDER BY "
                        "ename"),
                 QString("ADAMS,1200|SMITH,900"));
        // Department 10 is acceptable; the row fails the check option only because its job is
        // NULL.
        QCOMPARE(answer("INSERT INTO clerks (no, name, pay, dept) VALUES (9001, 'NEW', 900, 10)"),
                 QString("error: ORA-01402: view WITH CHECK OPTION where-clause violation"));
        // Without CHECK OPTION a row may leave the view.
        QCOMPARE(answer("UPDATE rich SET sal = 1000 WHERE ename = 'FORD'"), QString("1"));
        // After the update the row no longer has sal above 2000, so the view no longer shows it.
        QCOMPARE(answer("SELECT COUNT(*) FROM rich WHERE ename = 'FORD'"), QString("0"));
        // This row does meet sal > 2000. The insert fills only the four columns the view shows.
        QCOMPARE(answer("INSERT INTO rich (empno, ename, sal, job) VALUES (9002, 'rich', 5000, "
                        "'CLERK')"),
                 QString("1"));
        // deptno is NULL because the view has no such column to fill.
        QCOMPARE(answer("SELECT ename, deptno FROM emp WHERE empno = 9002"),
                 QString("RICH,(null)")); // the table's own trigger made the name capitals
        QCOMPARE(answer("DELETE FROM rich WHERE empno = 9002"), QString("1"));
        // Deleting through the view removed the row from emp, so the count is back to what it was
        // before the insert.
        QCOMPARE(answer("SELECT COUNT(*) FROM emp"), QString("14"));
        QCOMPARE(answer("CREATE VIEW jobs_v AS SELECT DISTINCT job FROM emp"), QString("0"));
        // DISTINCT rows stand for no single table row, so the delete is refused with ORA-01732.
        QCOMPARE(answer("DELETE FROM jobs_v"),
                 QString("error: ORA-01732: data manipulation operation not legal on this view"));
    }

    // Identity columns: values from a sequence of their own, as Oracle draws them.
    void identityColumns() {
        // The identity starts at 100 and steps by 10.
        QCOMPARE(answer("CREATE TABLE orders (order_id NUMBER GENERATED ALWAYS AS IDENTITY "
                        "(START WITH 100 INCREMENT BY 10) CONSTRAINT orders_pk PRIMARY KEY, "
                        "customer VARCHAR2(20), status VARCHAR2(10))"),
                 QString("0"));
        QCOMPARE(answer("INSERT INTO orders (customer) VALUES ('ann')"), QString("1"));
        // The three employees of department 10 are inserted in name order and draw 110, 120 and
        // 130 after the 100 taken by the first order.
        QCOMPARE(answer("INSERT INTO orders (customer, status) SELECT ename, 'NEW' FROM emp "
                        "WHERE deptno = 10 ORDER BY ename"),
                 QString("3"));
        // GENERATED ALWAYS refuses any given value, and the next statement shows that an explicit
        // NULL counts as one.
        QCOMPARE(answer("INSERT INTO orders (order_id, customer) VALUES (5, 'bob')"),
                 QString("error: ORA-32795: cannot insert into a generated always identity "
                         "column"));
        QCOMPARE(answer("INSERT INTO orders VALUES (NULL, 'bob', NULL)"),
                 QString("error: ORA-32795: cannot insert into a generated always identity "
                         "column"));
        // The whole UPDATE is refused, so status stays as it was in every row.
        QCOMPARE(answer("UPDATE orders SET status = 'OLD', order_id = 1"),
                 QString("error: ORA-32796: cannot update a generated always identity column"));
        // These are the four rows in key order, with the values traced above.
        QCOMPARE(answer("SELECT order_id, customer FROM orders ORDER BY order_id"),
                 QString("100,ann|110,CLARK|120,KING|130,MILLER"));
        // With BY DEFAULT ON NULL, a NULL or an omitted value takes the next number, and a given
        // value is kept.
        QCOMPARE(answer("CREATE TABLE items (item_id NUMBER GENERATED BY DEFAULT ON NULL AS "
                        "IDENTITY, name VARCHAR2(10))"),
                 QString("0"));
        for (const char *insert :
             {"INSERT INTO items VALUES (NULL, 'a')", "INSERT INTO items VALUES (50, 'b')",
              "INSERT INTO items (name) VALUES ('c')"})
            QCOMPARE(answer(insert), QString("1"));
        // Ordered by name: a got 1 from its NULL, b kept 50 without moving the sequence, and c got
        // 2.
        QCOMPARE(answer("SELECT item_id, name FROM items ORDER BY name"), QString("1,a|50,b|2,c"));
        // Both identity columns are listed with their generation, ordered by table name.
        QCOMPARE(answer("SELECT table_name, column_name, generation_type FROM "
                        "user_tab_identity_cols ORDER BY 1"),
                 QString("ITEMS,ITEM_ID,BY DEFAULT|ORDERS,ORDER_ID,ALWAYS"));
        // ON NULL makes item_id NOT NULL (nullable N), with identity and default-on-null both YES.
        // The name column shows Y, NO, NO.
        QCOMPARE(answer("SELECT nullable, identity_column, default_on_null FROM user_tab_columns "
                        "WHERE table_name = 'ITEMS' ORDER BY column_id"),
                 QString("N,YES,YES|Y,NO,NO"));
        // Rows loaded with their own keys, then the column goes on past them (Oracle's
        // START WITH LIMIT VALUE); the generation may change with it.
        QCOMPARE(answer("INSERT INTO items VALUES (70, 'd')"), QString("1"));
        // START WITH LIMIT VALUE continues after the highest key, 70, so with INCREMENT BY 5 the
        // next value drawn is 75. The generation becomes BY DEFAULT without ON NULL.
        QCOMPARE(answer("ALTER TABLE items MODIFY item_id GENERATED BY DEFAULT AS IDENTITY "
                        "(START WITH LIMIT VALUE INCREMENT BY 5)"),
                 QString("0"));
        QCOMPARE(answer("INSERT INTO items (name) VALUES ('e')"), QString("1"));
        QCOMPARE(answer("SELECT item_id FROM items WHERE name = 'e'"), QString("75"));
        // Without ON NULL an explicit NULL is no longer replaced, and the column is still NOT
        // NULL, so the insert is refused.
        QCOMPARE(
            answer("INSERT INTO items VALUES (NULL, 'f')"),
            QString("error: ORA-01400: cannot insert NULL into (\"SCOTT\".\"ITEMS\".\"ITEM_ID\")"));
        // Restarting at 1000 gives the next order that key. The earlier keys stop at 130, so 1000
        // becomes the maximum.
        QCOMPARE(answer("ALTER TABLE orders MODIFY (order_id GENERATED ALWAYS AS IDENTITY (START "
                        "WITH 1000))"),
                 QString("0"));
        QCOMPARE(answer("INSERT INTO orders (customer) VALUES ('cy')"), QString("1"));
        QCOMPARE(answer("SELECT MAX(order_id) FROM orders"), QString("1000"));
        // customer is a plain column, so it cannot be turned into an identity by MODIFY.
        QCOMPARE(answer("ALTER TABLE orders MODIFY customer GENERATED ALWAYS AS IDENTITY"),
                 QString("error: ORA-30673: column to be modified is not an identity column"));
        // LIMIT VALUE is accepted only in ALTER TABLE, never when the table is made.
        QCOMPARE(answer("CREATE TABLE t2 (id NUMBER GENERATED AS IDENTITY (START WITH LIMIT "
                        "VALUE))"),
                 QString("error: ORA-30674: identity column LIMIT VALUE option only allowed for "
                         "ALTER TABLE"));
        QCOMPARE(answer("DROP TABLE orders"), QString("0"));
        // After the drop, no sequence whose name begins with ISEQ$$_ORDERS is left.
        QCOMPARE(answer("SELECT COUNT(*) FROM user_sequences WHERE sequence_name LIKE "
                        "'ISEQ$$_ORDERS%'"),
                 QString("0"));
    }

    // A disabled constraint is not enforced and shows as DISABLED; enabling it checks the rows.
    void disablingAndEnabling() {
        // Answers a constraint's status and validated flags as one "status,validated" string,
        // looked up by the name in capitals.
        const auto status = [&](const char *name) {
            return answer(QString("SELECT status, validated FROM user_constraints WHERE "
                                  "constraint_name = '%1'")
                              .arg(name));
        };
        // Every population is above 0 or NULL, so the check validates when it is added.
        QCOMPARE(answer("ALTER TABLE countries ADD CONSTRAINT pop_ck CHECK (population > 0)"),
                 QString("0"));
        QCOMPARE(answer("ALTER TABLE countries DISABLE CONSTRAINT pop_ck"), QString("0"));
        QCOMPARE(status("POP_CK"), QString("DISABLED,NOT VALIDATED"));
        // While the check is disabled, the negative population is taken.
        QCOMPARE(answer("INSERT INTO countries VALUES ('ZZ', 'Minus', 1, -5)"), QString("1"));
        // Validation meets the -5 row and fails, and the constraint stays as it was: disabled and
        // not validated.
        QCOMPARE(answer("ALTER TABLE countries ENABLE VALIDATE CONSTRAINT pop_ck"),
                 QString("error: ORA-02293: cannot validate (SCOTT.POP_CK) - check constraint "
                         "violated"));
        QCOMPARE(status("POP_CK"), QString("DISABLED,NOT VALIDATED"));
        QCOMPARE(answer("DELETE FROM countries WHERE country_id = 'ZZ'"), QString("1"));
        // With that row gone, MODIFY CONSTRAINT … ENABLE checks the rows, and the status below
        // reads enabled and validated.
        QCOMPARE(answer("ALTER TABLE countries MODIFY CONSTRAINT pop_ck ENABLE"), QString("0"));
        QCOMPARE(status("POP_CK"), QString("ENABLED,VALIDATED"));
        QCOMPARE(answer("INSERT INTO countries VALUES ('ZZ', 'Minus', 1, -5)"),
                 QString("error: ORA-02290: check constraint (SCOTT.POP_CK) violated"));
        // An unknown name gives different codes for disable and enable, with the name in capitals
        // and no schema.
        QCOMPARE(answer("ALTER TABLE countries DISABLE CONSTRAINT nothing"),
                 QString("error: ORA-02431: cannot disable constraint (NOTHING) - no such "
                         "constraint"));
        QCOMPARE(answer("ALTER TABLE countries ENABLE CONSTRAINT nothing"),
                 QString("error: ORA-02430: cannot enable constraint (NOTHING) - no such "
                         "constraint"));
        // A key other tables name stays enabled; a foreign key comes and goes.
        QCOMPARE(answer("DELETE FROM countries WHERE country_id = 'XX'"), QString("1"));
        // The orphan was removed just above so that c_fk can be validated when added.
        QCOMPARE(answer("ALTER TABLE regions ADD CONSTRAINT reg_pk PRIMARY KEY (region_id)"),
                 QString("0"));
        QCOMPARE(answer("ALTER TABLE countries ADD CONSTRAINT c_fk FOREIGN KEY (region_id) "
                        "REFERENCES regions"),
                 QString("0"));
        // reg_pk cannot be disabled while c_fk refers to it, but c_fk itself can be.
        QCOMPARE(answer("ALTER TABLE regions DISABLE CONSTRAINT reg_pk"),
                 QString("error: ORA-02297: cannot disable constraint (SCOTT.REG_PK) - "
                         "dependencies exist"));
        QCOMPARE(answer("ALTER TABLE countries DISABLE CONSTRAINT c_fk"), QString("0"));
        // With c_fk disabled, the orphan with region 30 goes in, so enabling it afterwards fails
        // validation.
        QCOMPARE(answer("INSERT INTO countries VALUES ('XX', 'Nowhere', 30, 1)"), QString("1"));
        QCOMPARE(answer("ALTER TABLE countries ENABLE CONSTRAINT c_fk"),
                 QString("error: ORA-02298: cannot validate (SCOTT.C_FK) - parent keys not found"));
        // A disabled constraint can still be dropped, and then the dictionary no longer lists it.
        QCOMPARE(answer("ALTER TABLE countries DROP CONSTRAINT c_fk"), QString("0"));
        QCOMPARE(answer("SELECT COUNT(*) FROM user_constraints WHERE constraint_name = 'C_FK'"),
                 QString("0"));
        // A NOT NULL written with its column.
        QCOMPARE(answer("ALTER TABLE regions DISABLE CONSTRAINT region_id_nn"), QString("0"));
        // reg_pk is still enabled, since disabling it was refused above, and it covers region_id.
        // So even with REGION_ID_NN disabled, a row without a key is refused; only the code is
        // compared.
        QCOMPARE(answer("INSERT INTO regions (region_name) VALUES ('None')").left(16),
                 QString("error: ORA-01400"));
    }

    // JSON documents checked with IS JSON, in a BLOB and in text; a null passes, as in Oracle.
    void jsonChecks() {
        // The body column is a BLOB checked with IS JSON, so the documents below go in as raw
        // bytes through UTL_RAW.CAST_TO_RAW.
        QCOMPARE(answer("CREATE TABLE docs (id NUMBER PRIMARY KEY, body BLOB CONSTRAINT "
                        "body_json CHECK (body IS JSON), note VARCHAR2(100))"),
                 QString("0"));
        QCOMPARE(answer("INSERT INTO docs VALUES (1, UTL_RAW.CAST_TO_RAW('{\"a\": [1, 2]}'), "
                        "'{\"b\": true}')"),
                 QString("1"));
        // A NULL body passes the check.
        QCOMPARE(answer("INSERT INTO docs VALUES (2, NULL, 'plain')"), QString("1"));
        // {oops is not JSON, so body_json refuses the row.
        QCOMPARE(answer("INSERT INTO docs VALUES (3, UTL_RAW.CAST_TO_RAW('{oops'), NULL)"),
                 QString("error: ORA-02290: check constraint (SCOTT.BODY_JSON) violated"));
        // Only row 1 has JSON in note. Row 2's plain text is not JSON, and row 2 is the only one
        // that answers the next query.
        QCOMPARE(answer("SELECT id FROM docs WHERE note IS JSON"), QString("1"));
        QCOMPARE(answer("SELECT d.id FROM docs d WHERE d.note IS NOT JSON STRICT"), QString("2"));
    }

    // A check without a name is named in its error as the dictionary names it.
    void unnamedCheckInErrors() {
        QCOMPARE(answer("CREATE TABLE ckt (a NUMBER CHECK (a > 0), b VARCHAR2(10) CHECK (b IS "
                        "JSON))"),
                 QString("0"));
        // The generated names are looked up through search_condition, not written out, and are
        // then expected inside the error messages.
        const QString onA =
            answer("SELECT constraint_name FROM user_constraints WHERE table_name = 'CKT' AND "
                   "search_condition LIKE 'A%'");
        const QString onB =
            answer("SELECT constraint_name FROM user_constraints WHERE table_name = 'CKT' AND "
                   "search_condition LIKE '%B%'");
        // Both checks get a generated name beginning with SYS_C, and the two names differ.
        QVERIFY(onA.startsWith("SYS_C") && onB.startsWith("SYS_C") && onA != onB);
        const QStringList both{onA, onB};
        // -1 breaks the check on a, while the NULL for b passes its check.
        QCOMPARE(answer("INSERT INTO ckt VALUES (-1, NULL)"),
                 "error: ORA-02290: check constraint (SCOTT." + both[0] + ") violated");
        // a = 1 passes, and text is not JSON, so the check on b is the one named.
        QCOMPARE(answer("INSERT INTO ckt VALUES (1, 'text')"),
                 "error: ORA-02290: check constraint (SCOTT." + both[1] + ") violated");
    }

    // A table whose foreign key names no key of its parent is not made.
    void foreignKeyToNoKey() {
        // regions has no unique or primary key on region_id in the fresh sample, so the column
        // reference has nothing to match.
        QCOMPARE(answer("CREATE TABLE towns (name VARCHAR2(20), region_id NUMBER REFERENCES "
                        "regions (region_id))"),
                 QString("error: ORA-02270: no matching unique or primary key for this "
                         "column-list"));
        // The failed CREATE leaves no table behind.
        QCOMPARE(answer("SELECT COUNT(*) FROM user_tables WHERE table_name = 'TOWNS'"),
                 QString("0"));
        // REFERENCES dept without a column list is accepted for the sample's dept.
        QCOMPARE(answer("CREATE TABLE towns (name VARCHAR2(20), deptno NUMBER REFERENCES dept)"),
                 QString("0"));
    }

    // A check constraint's columns are those its condition names, written beside the columns or
    // apart; the engine's own tables have no constraints to show.
    void checkConstraintColumns() {
        // qty_ck is written beside its column, and value_ck is written apart at the end of the
        // list.
        QCOMPARE(answer("CREATE TABLE stock (qty NUMBER CONSTRAINT qty_ck CHECK (qty >= 0), "
                        "price NUMBER, CONSTRAINT value_ck CHECK (price * qty < 1000000 OR "
                        "price IS NULL))"),
                 QString("0"));
        // position is (null) for check columns. value_ck lists both columns its condition names,
        // ordered by column name.
        QCOMPARE(answer("SELECT constraint_name, column_name, position FROM user_cons_columns "
                        "WHERE table_name = 'STOCK' ORDER BY 1, 2"),
                 QString("QTY_CK,QTY,(null)|VALUE_CK,PRICE,(null)|VALUE_CK,QTY,(null)"));
        // Tables whose names start with BM$, such as the BM$OBJECT_TIMES written in objectTimes,
        // list no constraints.
        QCOMPARE(answer("SELECT COUNT(*) FROM user_constraints WHERE table_name LIKE 'BM$%'"),
                 QString("0"));
    }

    // The user's own schema may be named before a table in every statement the engine reads
    // itself, as Oracle's scripts name it.
    void ownSchemaInDefinitions() {
        // The steps run in order. TRUNCATE is given the schema in capitals, and the key and
        // comment survive it and are still listed.
        const QStringList steps[] = {
            {"CREATE TABLE scott.notes (id NUMBER, body VARCHAR2(20))", "0"},
            {"ALTER TABLE scott.notes ADD CONSTRAINT notes_pk PRIMARY KEY (id)", "0"},
            {"COMMENT ON TABLE scott.notes IS 'Notes'", "0"},
            {"INSERT INTO scott.notes VALUES (1, 'a')", "1"},
            {"LOCK TABLE scott.notes IN EXCLUSIVE MODE", "0"},
            {"TRUNCATE TABLE SCOTT.notes", "0"},
            {"SELECT COUNT(*) FROM user_constraints WHERE constraint_name = 'NOTES_PK'", "1"},
            {"SELECT comments FROM user_tab_comments WHERE table_name = 'NOTES'", "Notes"},
            {"DROP TABLE scott.notes", "0"},
            {"SELECT COUNT(*) FROM user_tables WHERE table_name = 'NOTES'", "0"},
        };
        // Each step's answer must match exactly, and the steps share one session.
        for (const QStringList &step : steps)
            QCOMPARE(answer(step[0]), step[1]);
    }

    // What the engine keeps of a table beside it (comments, identity columns) follows it when it
    // or a column is renamed, and goes when it is dropped.
    void renamedTableKeepsItsRecords() {
        // The table is renamed, then its column, then the table again by RENAME. The identity
        // keeps drawing (first value 1), the comments follow the new names, and dropping the table
        // clears its comments, so a new table of the same name starts with none.
        const QStringList steps[] = {
            {"CREATE TABLE notes (note_id NUMBER GENERATED ALWAYS AS IDENTITY, body VARCHAR2(20))",
             "0"},
            {"COMMENT ON TABLE notes IS 'Short notes'", "0"},
            {"COMMENT ON COLUMN notes.body IS 'The text'", "0"},
            {"ALTER TABLE notes RENAME TO memos", "0"},
            {"ALTER TABLE memos RENAME COLUMN body TO text", "0"},
            {"INSERT INTO memos (text) VALUES ('first')", "1"},
            {"INSERT INTO memos VALUES (7, 'second')",
             "error: ORA-32795: cannot insert into a generated always identity column"},
            {"SELECT note_id, text FROM memos", "1,first"},
            {"SELECT comments FROM user_tab_comments WHERE table_name = 'MEMOS'", "Short notes"},
            {"SELECT column_name, comments FROM user_col_comments WHERE table_name = 'MEMOS' AND "
             "comments IS NOT NULL",
             "TEXT,The text"},
            {"RENAME memos TO jottings", "0"},
            {"SELECT table_name, column_name FROM user_tab_identity_cols", "JOTTINGS,NOTE_ID"},
            {"DROP TABLE jottings", "0"},
            {"CREATE TABLE jottings (a NUMBER)", "0"},
            {"SELECT COUNT(*) FROM user_tab_comments WHERE table_name = 'JOTTINGS' AND comments "
             "IS NOT NULL",
             "0"},
        };
        // Each step's answer must match exactly, and the steps share one session.
        for (const QStringList &step : steps)
            QCOMPARE(answer(step[0]), step[1]);
    }

    // A synonym names a table or view of the schema: read and written through, listed as a
    // synonym (never as a view), dropped only as the kind it is.
    void synonyms() {
        // Worked through: emps over emp reads the 3 rows of department 10 and takes changes. The
        // public synonym shows under PUBLIC in all_synonyms but not in user_synonyms or
        // user_objects, which is why the object query answers one row. OR REPLACE repoints emps at
        // dept (4 rows), and a synonym for a table that does not yet exist is INVALID until the
        // table is made.
        const QStringList steps[] = {
            {"CREATE SYNONYM emps FOR emp", "0"},
            {"SELECT COUNT(*) FROM emps WHERE deptno = 10", "3"},
            {"INSERT INTO emps (empno, ename, deptno) VALUES (1, 'SYN', 10)", "1"},
            {"UPDATE emps SET sal = 100 WHERE empno = 1", "1"},
            {"SELECT ename, sal FROM emp WHERE empno = 1", "SYN,100"},
            {"DELETE FROM emps WHERE empno = 1", "1"},
            {"CREATE PUBLIC SYNONYM depts FOR scott.dept", "0"},
            {"SELECT dname FROM depts WHERE deptno = 40", "OPERATIONS"},
            {"SELECT synonym_name, table_owner, table_name FROM user_synonyms", "EMPS,SCOTT,EMP"},
            {"SELECT owner, synonym_name, table_name FROM all_synonyms ORDER BY 2",
             "PUBLIC,DEPTS,DEPT|SCOTT,EMPS,EMP"},
            {"SELECT COUNT(*) FROM user_views WHERE view_name IN ('EMPS', 'DEPTS')", "0"},
            {"SELECT COUNT(*) FROM user_tab_columns WHERE table_name = 'EMPS'", "0"},
            {"SELECT object_type, status FROM user_objects WHERE object_name IN ('EMPS', "
             "'DEPTS')",
             "SYNONYM,VALID"},
            {"CREATE SYNONYM emp FOR dept",
             "error: ORA-00955: name is already used by an existing object"},
            {"CREATE SYNONYM emps FOR dept",
             "error: ORA-00955: name is already used by an existing object"},
            {"CREATE OR REPLACE SYNONYM emps FOR dept", "0"},
            {"SELECT COUNT(*) FROM emps", "4"},
            {"CREATE OR REPLACE VIEW emps AS SELECT * FROM emp",
             "error: ORA-00955: name is already used by an existing object"},
            {"DROP VIEW emps", "error: ORA-00942: table or view does not exist"},
            {"DROP SYNONYM depts",
             "error: ORA-01434: private synonym to be dropped does not exist"},
            {"DROP PUBLIC SYNONYM emps",
             "error: ORA-01432: public synonym to be dropped does not exist"},
            {"DROP PUBLIC SYNONYM depts", "0"},
            {"DROP SYNONYM emps", "0"},
            {"SELECT COUNT(*) FROM all_synonyms", "0"},
            {"CREATE SYNONYM far FOR dept@remote",
             "error: ORA-02019: connection description for remote database not found"},
            {"CREATE SYNONYM dept_alias FOR dept_alias",
             "error: ORA-01471: cannot create a synonym with same name as object"},
            // Oracle makes a synonym for what does not exist yet; it cannot be used until it
            // does.
            {"CREATE SYNONYM later FOR not_yet", "0"},
            {"SELECT status FROM user_objects WHERE object_name = 'LATER'", "INVALID"},
            {"CREATE TABLE not_yet (a NUMBER)", "0"},
            {"SELECT status FROM user_objects WHERE object_name = 'LATER'", "VALID"},
            {"SELECT COUNT(*) FROM later", "0"},
        };
        // Each step's answer must match exactly, in order, on one session.
        for (const QStringList &step : steps)
            QCOMPARE(answer(step[0]), step[1]);
        // Only the mention of SCOTT is required here, whether the synonym for another schema is
        // made or refused.
        QVERIFY(answer("CREATE SYNONYM other FOR hr.employees").contains("SCOTT"));
    }

    // USER_OBJECTS tells when each object was made and last changed by DDL, and whether a view
    // can still be read.
    void objectTimes() {
        // Four kinds of object are made now, so each has created equal to last_ddl_time.
        for (const char *sql : {"CREATE TABLE t1 (a NUMBER)", "CREATE INDEX t1_ix ON t1 (a)",
                                "CREATE VIEW v1 AS SELECT a FROM t1", "CREATE SEQUENCE s1"})
            QCOMPARE(answer(sql), QString("0"));
        // The text comparison with a year checks that created is a current time, not the early
        // time written below.
        QCOMPARE(answer("SELECT object_name, object_type FROM user_objects WHERE object_name IN "
                        "('T1', 'T1_IX', 'V1', 'S1') AND created IS NOT NULL AND created = "
                        "last_ddl_time AND created > '2026' ORDER BY 1"),
                 QString("S1,SEQUENCE|T1,TABLE|T1_IX,INDEX|V1,VIEW"));
        // Made long ago (written beside the session, as another program would).
        {
            // A second SQLite connection opens the same file the session uses, the name given in
            // init. It sets every row of BM$OBJECT_TIMES to one early time, so later DDL shows up
            // as a change after creation.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(env.file("changes.db").toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db,
                                  "UPDATE \"BM$OBJECT_TIMES\" SET CREATED = '2001-01-01 "
                                  "00:00:00', LAST_DDL_TIME = '2001-01-01 00:00:00'",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            // The connection is closed before the session runs further statements.
            sqlite3_close(db);
        }
        // Answers the creation time, whether last_ddl_time is later than it, and the status, for
        // one object name.
        const auto times = [&](const char *name) {
            return answer(QString("SELECT created, CASE WHEN last_ddl_time > created THEN "
                                  "'changed' ELSE 'unchanged' END, status FROM user_objects "
                                  "WHERE object_name = '%1'")
                              .arg(name));
        };
        // ALTER TABLE moves T1's last_ddl_time past the early creation time, while S1, untouched,
        // stays unchanged.
        QCOMPARE(answer("ALTER TABLE t1 ADD (b NUMBER)"), QString("0"));
        QCOMPARE(times("T1"), QString("2001-01-01 00:00:00,changed,VALID"));
        QCOMPARE(times("S1"), QString("2001-01-01 00:00:00,unchanged,VALID"));
        // Replacing the view keeps its creation time and counts as a change.
        QCOMPARE(answer("CREATE OR REPLACE VIEW v1 AS SELECT a, b FROM t1"), QString("0"));
        QCOMPARE(times("V1"), QString("2001-01-01 00:00:00,changed,VALID"));
        // Renamed, the table keeps T1's creation time: it is the same object under the name T2.
        QCOMPARE(answer("RENAME t1 TO t2"), QString("0"));
        QCOMPARE(times("T2"), QString("2001-01-01 00:00:00,changed,VALID"));
        // Dropping T2 leaves V1, which reads that table, INVALID.
        QCOMPARE(answer("DROP TABLE t2"), QString("0"));
        QCOMPARE(answer("SELECT status FROM user_objects WHERE object_name = 'V1'"),
                 QString("INVALID"));
        // A new T2 is a new object with a current creation time, not the early one of the dropped
        // table.
        QCOMPARE(answer("CREATE TABLE t2 (a NUMBER)"), QString("0"));
        QCOMPARE(answer("SELECT COUNT(*) FROM user_objects WHERE object_name = 'T2' AND created "
                        "> '2026'"),
                 QString("1"));
        // Objects made before the engine kept times have none.
        QCOMPARE(answer("SELECT COUNT(*) FROM user_objects WHERE object_name = 'EMP' AND "
                        "created IS NULL"),
                 QString("1"));
    }
};

// QTEST_MAIN makes the application object and runs the private slots in order, each _data slot
// feeding the test of the same name row by row.
QTEST_MAIN(tst_table_changes)
#include "tst_table_changes.moc"
