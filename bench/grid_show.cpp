// Showing a 1,000,000-row, 8-column recordset in the query window's result grid, offscreen,
// column sizing included. Prints the time and the memory the grid adds over the recordset.

#include "BenchSupport.h"
#include "query/QueryRunner.h"
#include "query/ResultGrid.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path =
        (std::filesystem::temp_directory_path() / "brindlemark-bench-grid.db").string();
    createBenchTable(path);
    AppOptions = {"Grid", 1, 0, "", 0, 1};
    frmQuery window;
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();

    bm::db::EmbeddedSession session(path, "BENCH");
    auto recordset = session.query("SELECT * FROM BENCH", 0);
    const double recordsetMiB = recordset->memoryBytes() / 1048576.0;
    const double before = residentMiB();
    QElapsedTimer clock;
    clock.start();
    window.Load_Recordset_Into_Grid(std::move(recordset), window.grdResults);
    QApplication::processEvents(); // the first paint of the visible rows
    const double elapsed = clock.nsecsElapsed() / 1e6;
    const double added = residentMiB() - before;
    std::printf("rows shown: %s\n", qPrintable(window.runner().figures.RecordCount));
    std::printf("Load_Recordset_Into_Grid + Size_Grid_Columns + first paint: %.1f ms (target < "
                "150 ms)\n",
                elapsed);
    std::printf("recordset: %.1f MiB; memory the grid added: %.1f MiB (%.1f%%, target <= 10%%)\n",
                recordsetMiB, added, 100.0 * added / recordsetMiB);
    std::filesystem::remove(path);
    return 0;
}
