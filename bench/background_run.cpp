// Batches on the background worker: how soon the first rows of a 1,000,000 x 8 result show in
// the grid and how long the whole run takes beside a plain fetch; a 10,000,000-row export to a
// file, its time beside sqlite3 -csv and its peak memory; and how soon Cancel returns control
// during a long fetch and during a long statement that returns no rows.

#include "BenchPrompt.h"
#include "BenchSupport.h"
#include "common/Prompt.h"
#include "db/modDatabase.h"
#include "editor/SqlEditor.h"
#include "query/ResultGrid.h"
#include "query/frmQuery.h"
#include "settings/AppOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void waitWhileRunning(frmQuery &window) {
    while (window.running())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    QApplication::processEvents();
}

bool logOn(const std::string &path) {
    Close_Connection();
    Build_Connection_String(QString::fromStdString(path), "BENCH", "");
    return Open_Connection();
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppOptions = {"Grid", 1, 0, "", 0, 1};
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string big = (dir / "brindlemark-bench-10m.db").string();
    const std::string path = (dir / "brindlemark-bench-bg.db").string();
    const std::string peerCsv = (dir / "brindlemark-bench-bg-peer.csv").string();
    const std::string ourCsv = (dir / "brindlemark-bench-bg-ours.csv").string();
    FilePrompt prompt;
    prompt.path = QString::fromStdString(ourCsv);
    bm::Prompt::install(&prompt);

    // The export first, so that the peak memory is its own. "--grid" skips it.
    QElapsedTimer clock;
    const bool exportToo = !(argc > 1 && std::string(argv[1]) == "--grid");
    if (exportToo) {
        std::printf("creating 10,000,000 rows...\n");
        std::fflush(stdout);
        createBenchTable(big, 10 * kBenchRows);
        QElapsedTimer clock;
        clock.start();
        const std::string command =
            "sqlite3 -csv '" + big + "' 'SELECT * FROM BENCH' > '" + peerCsv + "'";
        const bool peerRan = std::system(command.c_str()) == 0;
        const double peer = clock.nsecsElapsed() / 1e9;
        if (!logOn(big))
            return 1;
        const double peakBefore = peakMiB();
        double exportSeconds = 0;
        {
            frmQuery window;
            window.cboResults->setCurrentIndex(2);
            window.cboResults_Click();
            window.txtSQL->setPlainText("SELECT * FROM BENCH");
            clock.restart();
            window.Run_Queries();
            waitWhileRunning(window);
            exportSeconds = clock.nsecsElapsed() / 1e9;
        }
        const double exportPeak = peakMiB() - peakBefore;
        std::printf("10,000,000 rows x 8 columns to a file\n");
        if (peerRan)
            std::printf("  peer sqlite3 -csv:        %7.2f s\n", peer);
        std::printf("  Brindlemark, File output: %7.2f s  (%.2fx the peer; target <= 1.30)\n",
                    exportSeconds, peerRan ? exportSeconds / peer : 0.0);
        std::printf("  peak memory added:        %7.1f MiB (target < 100 MiB)\n", exportPeak);
        std::printf("  files: ours %lld bytes, peer %lld bytes\n",
                    static_cast<long long>(QFileInfo(prompt.path).size()),
                    static_cast<long long>(QFileInfo(QString::fromStdString(peerCsv)).size()));
        for (const auto &p : {big, peerCsv, ourCsv})
            std::filesystem::remove(p);
    }

    createBenchTable(path);
    if (!logOn(path))
        return 1;
    frmQuery window;
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    clock.restart();
    auto fetched = cnDatabase->query("SELECT * FROM BENCH", 0);
    const double fetch = clock.nsecsElapsed() / 1e9;
    fetched.reset();

    window.txtSQL->setPlainText("SELECT * FROM BENCH");
    clock.restart();
    window.Run_Queries();
    double firstRows = -1;
    while (window.running()) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (firstRows < 0 && window.grdResults->Rows() > 1) {
            window.grdResults->viewport()->repaint(); // the rows on screen
            firstRows = clock.nsecsElapsed() / 1e6;
        }
    }
    QApplication::processEvents();
    const double total = clock.nsecsElapsed() / 1e9;
    std::printf("1,000,000 rows x 8 columns to the grid\n");
    std::printf("  first rows shown:    %7.1f ms (target <= 100 ms)\n", firstRows);
    std::printf("  last row shown:      %7.3f s  (%.2fx a plain fetch of %.3f s; target <= 1.20)\n",
                total, total / fetch, fetch);
    std::printf("  rows: %d\n", window.grdResults->Rows() - 1);

    const auto cancelAfter = [&](const QString &sql) {
        window.txtSQL->setPlainText(sql);
        window.Run_Queries();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        QElapsedTimer timer;
        timer.start();
        window.Cancel_Query();
        waitWhileRunning(window);
        return timer.nsecsElapsed() / 1e6;
    };
    std::printf("Cancel, until the window is idle again (target <= 200 ms)\n");
    std::printf("  during a long fetch:             %6.1f ms\n",
                cancelAfter("SELECT * FROM BENCH a, BENCH b"));
    std::printf("  during a statement with no rows: %6.1f ms\n",
                cancelAfter("UPDATE BENCH SET FLAG = (SELECT COUNT(*) FROM BENCH a, BENCH b)"));
    bm::Prompt::install(nullptr);
    Close_Connection();
    std::filesystem::remove(path);
    return 0;
}
