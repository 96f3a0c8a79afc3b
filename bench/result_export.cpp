// Exporting a result the grid holds: 1,000,000 rows of the benchmark table (8 columns) in each
// format, the time and the memory the writing adds beyond the recordset (target for CSV at
// 10,000,000 rows: under 64 MB). "--rows N" sets the count.

#include "BenchSupport.h"
#include "query/ResultExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int rows = kBenchRows;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::atoi(argv[i + 1]);
    QTemporaryDir folder;
    const std::string database = folder.filePath("bench.db").toStdString();
    createBenchTable(database, rows);
    bm::db::EmbeddedSession session("file:" + database, "BENCH");
    const auto result = session.query("SELECT * FROM BENCH", 0);
    std::printf("%zu rows of 8 columns held: %.1f MiB resident\n", result->recordCount(),
                residentMiB());
    // Each format's writing may add to the peak only what it holds beyond the recordset.
    const double before = peakMiB();
    for (const char *suffix : {"csv", "tsv", "json", "sql", "md", "xlsx"}) {
        const QString name = folder.filePath(QString("export.") + suffix);
        QElapsedTimer clock;
        clock.start();
        const QString failure = exportResultToFile(*result, exportFormatOf(name), name);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!failure.isEmpty()) {
            std::printf("%-5s failed: %s\n", suffix, qPrintable(failure));
            return 1;
        }
        std::printf("%-5s %8.2f s  %8.1f MB file  peak added so far %6.1f MiB\n", suffix, seconds,
                    QFileInfo(name).size() / 1e6, peakMiB() - before);
        QFile::remove(name);
    }
    return 0;
}
