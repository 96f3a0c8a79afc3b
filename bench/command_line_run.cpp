// The run without windows writing a large result to a file: 10,000,000 rows through
// `brindlemark --run … --output`, beside `sqlite3 -csv` writing the same table to a file, with
// the program's peak memory (targets: within 1.0x of sqlite3, under 64 MB).

#include "BenchSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a shell command; its wall time in seconds and its peak resident memory in MiB.
std::pair<double, double> timed(const std::string &command) {
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("  (the command ended with status %d)\n", WEXITSTATUS(status));
    return {seconds, usage.ru_maxrss / 1024.0};
}

} // namespace

int main() {
    constexpr int kRows = 10'000'000;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bm-run-bench";
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "rows.db").string();
    const std::string script = (dir / "script.sql").string();
    const std::string ours = (dir / "ours.csv").string();
    const std::string peer = (dir / "peer.csv").string();
    std::printf("making %d rows...\n", kRows);
    createBenchTable(db, kRows);
    std::ofstream(script) << "SELECT * FROM BENCH;\n";

    const std::string program = BM_PROGRAM_PATH;
    const auto [runSeconds, runMiB] = timed(
        "BRINDLEMARK_PASSWORD=x HOME='" + dir.string() + "' '" + program + "' --run '" + script +
        "' --data-source '" + db + "' --user bench --output '" + ours + "' 2>/dev/null");
    std::printf("brindlemark --run to a file: %6.2f s, peak %.0f MiB (target < 64 MiB), %ju "
                "bytes\n",
                runSeconds, runMiB, std::uintmax_t(std::filesystem::file_size(ours)));
    if (std::system("command -v sqlite3 >/dev/null") == 0) {
        const auto [peerSeconds, peerMiB] =
            timed("sqlite3 -csv '" + db + "' 'SELECT * FROM BENCH' > '" + peer + "'");
        std::printf("sqlite3 -csv to a file:      %6.2f s, peak %.0f MiB\n", peerSeconds, peerMiB);
        std::printf("ratio: %.2fx (target <= 1.0)\n", runSeconds / peerSeconds);
    } else {
        std::printf("sqlite3 -csv: not run (no sqlite3 command)\n");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
