// The command-line parse, and the start of "Tindrel -demo" up to its first
// idle moment (the scripted Quit runs as soon as the event loop is idle).
#include "BenchRun.h"
#include "shell/CommandLine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

static void BM_ParseCommandLine(benchmark::State& state) {
    // The path contains a space and stands unquoted before the first switch, so the parse has to
    // keep "Board Settings.xml" together.
    const std::string text = "/home/operator/boards/Board Settings.xml -demo -wTarn_HD15 -auto";
    for (auto _ : state) {
        // A new object per pass keeps results of the previous parse out of this one.
        tdl::CommandLine cl;
        benchmark::DoNotOptimize(cl.Parse(text));
        benchmark::DoNotOptimize(cl.ProductName());
    }
}
BENCHMARK(BM_ParseCommandLine);

static void BM_DemoStartToFirstIdle(benchmark::State& state) {
    const fs::path bin = TINDREL_BIN_DIR;
    // The process id in the name keeps runs at the same time apart.
    const fs::path scratch = fs::temp_directory_path() / ("tdl_bench_" + std::to_string(::getpid()));
    fs::create_directories(scratch / "c");
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program starts.
    std::ofstream(scratch / "script.txt") << "@menu AdvancedForm/File/Quit\n";
    const std::string env = "QT_QPA_PLATFORM=offscreen TINDREL_UI_SCRIPT=" + (scratch / "script.txt").string() +
                            " CORVANE_DRIVE_C=" + (scratch / "c").string() + " XDG_CONFIG_HOME=" + scratch.string() +
                            " TMPDIR=" + scratch.string();
    const std::string command = "env " + env + " " + (bin / "Tindrel").string() + " -demo >/dev/null 2>&1";
    for (auto _ : state) {
        const int status = std::system(command.c_str());
        // WEXITSTATUS is meaningful only after a normal exit, so WIFEXITED is tested first. A
        // status of -1 from a failed system call also fails that test.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("Tindrel -demo did not end with exit code 0");
            // SkipWithError does not leave a range-based loop by itself; the break does, and the
            // cleanup below still runs.
            break;
        }
    }
    fs::remove_all(scratch);
}
BENCHMARK(BM_DemoStartToFirstIdle)->Unit(benchmark::kMillisecond)->Iterations(benchrun::Iterations(20));

BENCHMARK_MAIN();
