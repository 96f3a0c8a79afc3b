// Listing and filtering a full query history (10,000 entries) for the History tab: the read of
// the file and the model the tab shows (target: under 50 ms each).

#include "app/HistoryPanel.h"
#include "db/embedded/EmbeddedSession.h"
#include "query/QueryHistory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QueryHistory history(dir.filePath("history.db"), QueryHistory::kDefaultLimit);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < QueryHistory::kDefaultLimit; ++i)
        history.record({0, i / 4, QDateTime::currentDateTime(), "demo", "scott",
                        QString("SELECT ename, sal FROM emp WHERE empno = %1 AND deptno IN "
                                "(10, 20, 30) ORDER BY ename")
                            .arg(i),
                        14, 1.5, i % 50 != 0, i % 50 != 0 ? QString() : "ORA-00942"});
    std::printf("recording 10,000 statements: %.0f ms\n", clock.nsecsElapsed() / 1e6);

    // A script of 2,000 INSERTs on the embedded engine, with and without recording each one
    // (target: within 1.1x).
    const auto script = [&](QueryHistory *record) {
        const std::string path = dir.filePath("inserts.db").toStdString();
        std::remove(path.c_str());
        bm::db::EmbeddedSession session("file:" + path + "?mode=rwc", "BENCH");
        session.execute("CREATE TABLE T (ID NUMBER, NAME VARCHAR2(30))");
        QElapsedTimer run;
        run.start();
        for (int i = 0; i < 2000; ++i) {
            const std::string sql = "INSERT INTO T VALUES (" + std::to_string(i) + ", 'name " +
                                    std::to_string(i) + "')";
            QElapsedTimer one;
            one.start();
            session.execute(sql);
            if (record)
                record->record({0,
                                1,
                                QDateTime::currentDateTime(),
                                "bench",
                                "scott",
                                QString::fromStdString(sql),
                                1,
                                one.nsecsElapsed() / 1e6,
                                true,
                                {}});
        }
        return run.nsecsElapsed() / 1e6;
    };
    QueryHistory scriptHistory(dir.filePath("script-history.db"));
    double without = 1e18, with = 1e18;
    for (int round = 0; round < 3; ++round) { // the best of three: a busy machine only adds
        without = std::min(without, script(nullptr));
        with = std::min(with, script(&scriptHistory));
    }
    std::printf("2,000 INSERTs: %.0f ms without history, %.0f ms with: %.2fx (target <= 1.1)\n",
                without, with, with / without);

    HistoryPanel panel(history);
    for (const QString &filter : {QString(), QString("empno = 99"), QString("ORDER BY")}) {
        clock.restart();
        panel.filter()->setText(filter); // reads and shows
        if (filter.isEmpty())
            panel.refresh();
        std::printf("listing with filter \"%s\": %d entries in %.1f ms (target < 50 ms)\n",
                    qPrintable(filter), panel.model()->rowCount(), clock.nsecsElapsed() / 1e6);
    }
    return 0;
}
