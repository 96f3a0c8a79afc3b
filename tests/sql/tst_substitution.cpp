// SQL*Plus's substitution variables as scripts use them: &name and &&name anywhere in a
// statement, "." ending a name, the same name in any letter case, SET DEFINE OFF and ON.

#include "sql/Substitution.h"

#include <QtTest>

using namespace bm::sql;

// Checks the names a text asks for, the text after substitution, and the recognition of SET DEFINE
// and DEFINE lines.
class tst_substitution : public QObject {
    Q_OBJECT
private slots:
    void namesAndValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("substituted");
        // Values are looked up by upper-case name: the map holds TAB and NAME while the text
        // writes tab and name, and substitution reaches inside quoted literals too.
        QTest::newRow("in a literal and as a name")
            << "SELECT * FROM &tab WHERE ename = '&name'" << QStringList{"tab", "name"}
            << "SELECT * FROM emp WHERE ename = 'KING'";
        // Tab, TAB and &&TAB are one name, listed once in its first spelling; in "&Tab.." one dot
        // ends the name, so "emp." stays before ename.
        QTest::newRow("twice, any case, && once more")
            << "SELECT &Tab..ename FROM &&TAB" << QStringList{"Tab"} << "SELECT emp.ename FROM emp";
        QTest::newRow("a dot ends the name")
            << "SELECT '&name.s' FROM dual" << QStringList{"name"} << "SELECT 'KINGs' FROM dual";
        // An & followed by a space or a digit starts no name.
        QTest::newRow("no name after &") << "SELECT 'a & b', 'x&1' FROM dual" << QStringList{}
                                         << "SELECT 'a & b', 'x&1' FROM dual";
        // A name is listed even without a value, and its &text then stays unchanged.
        QTest::newRow("a name without a value stays")
            << "SELECT '&other' FROM dual" << QStringList{"other"} << "SELECT '&other' FROM dual";
        // Letters beyond ASCII next to the name are left intact in the result.
        QTest::newRow("letters beyond ASCII around")
            << "SELECT 'Grüße &name' FROM dual" << QStringList{"name"}
            << "SELECT 'Grüße KING' FROM dual";
    }
    void namesAndValues() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QString, substituted);
        QStringList found;
        for (const std::string &name : substitutionNames(text.toStdString()))
            found << QString::fromStdString(name);
        QCOMPARE(found, names);
        const std::map<std::string, std::string> values{{"TAB", "emp"}, {"NAME", "KING"}};
        // The same text is checked twice, once for the names it asks for and once for the result
        // of substituting the map's values.
        QCOMPARE(QString::fromStdString(substitute(text.toStdString(), values)), substituted);
    }

    // DEF is accepted for DEFINE, and a character given to DEFINE turns substitution on; SET must
    // be the first word, so a PROMPT line changes nothing.
    void defineSettings() {
        QCOMPARE(defineSetting("SET DEFINE OFF"), DefineSetting::Off);
        QCOMPARE(defineSetting("set def off"), DefineSetting::Off);
        QCOMPARE(defineSetting("SET DEFINE ON"), DefineSetting::On);
        QCOMPARE(defineSetting("SET DEFINE &"), DefineSetting::On);
        QCOMPARE(defineSetting("SET ECHO OFF"), DefineSetting::Unchanged);
        QCOMPARE(defineSetting("PROMPT SET DEFINE OFF"), DefineSetting::Unchanged);
    }

    // The name comes back upper-cased and the value as written, with its quotes and outer spaces
    // dropped; a line without "=", with DEFINED, or with another first word gives nothing.
    void definedValues() {
        using Defined = std::optional<std::pair<std::string, std::string>>;
        QCOMPARE(definedValue("DEFINE tab = emp"), Defined({"TAB", "emp"}));
        QCOMPARE(definedValue("  def Greeting='Grüße, Welt'  "),
                 Defined({"GREETING", "Grüße, Welt"}));
        QCOMPARE(definedValue("DEFINE tab"), Defined());
        QCOMPARE(definedValue("DEFINED x = 1"), Defined());
        QCOMPARE(definedValue("PROMPT DEFINE x = 1"), Defined());
    }
};

QTEST_MAIN(tst_substitution)
#include "tst_substitution.moc"
