// One full self-test run in process: the three test classes alone, and the
// start mode's run with its report window and report file.
#include "selftest/UT_Output.h"
#include "selftest/UnitTestRunner.h"

#include "CorvaneRegistration.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct NullWindow : tdl::IReportWindow {
    void AddReportLine(const std::string&) override {}
};
struct NullStream : tdl::TextStream {
    void WriteLine(const std::string&) override {}
};

// A program folder with the shipped init file and a drive root, both temporary.
struct Scratch {
    fs::path root;
    Scratch() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string, and root can be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "bench_selftest_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        fs::create_directories(root / "c");
        fs::copy_file(fs::path(TINDREL_BIN_DIR) / "Tindrel.xml", root / "Tindrel.xml");
        ::setenv("CORVANE_DRIVE_C", (root / "c").c_str(), 1);
    }
    ~Scratch() {
        // The error_code overload reports a failed removal through ec instead of throwing, which
        // would end the program from inside a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_TestClasses(benchmark::State& state) {
    Scratch scratch;
    NullWindow window;
    NullStream stream;
    int64_t errors = 0;
    for (auto _ : state) {
        // New test objects are created for every pass, so ErrorCount starts afresh and each error
        // is added once. The returned container lives until the inner loop ends.
        for (auto& test : tdl::UnitTestRunner::CreateTests(scratch.root.string())) {
            // The outputs must be set before Run. Both are declared outside the loop and so
            // outlive the tests that point to them.
            test->InitOutput(&window, &stream);
            test->Run();
            errors += test->ErrorCount();
        }
    }
    if (errors != 0) state.SkipWithError("the self-tests failed");
}
BENCHMARK(BM_TestClasses)->Unit(benchmark::kMillisecond);

void BM_UnitTestStartMode(benchmark::State& state) {
    Scratch scratch;
    int32_t errors = 0;
    for (auto _ : state) {
        // A new report window per pass makes its construction and destruction part of the measured
        // time.
        tdl::UT_Output window;
        errors += tdl::UnitTestRunner::Run("c:\\Tindrel_UT.txt", window,
                                           tdl::UnitTestRunner::CreateTests(scratch.root.string()));
    }
    if (errors != 0) state.SkipWithError("the self-tests failed");
}
BENCHMARK(BM_UnitTestStartMode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform plugin is chosen while QApplication is constructed, so the variable is set
    // before it. The benchmarks create widgets, which need this object alive until they have
    // finished.
    QApplication app(argc, argv);
    corvane::RegisterCorvaneClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
