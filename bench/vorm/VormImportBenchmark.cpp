// Imports of a generated installation (1000 nodes, a virtual matrix with 1000
// inputs and outputs mapped onto them, local presets, signals) through a
// builder that keeps nothing.
#include "NullVormBuilder.h"

#include "model/vorm/VormImporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The longest result for a 32-bit int is "0x", eight digits and the terminator, 11 characters, so
// the buffer of 16 suffices.
std::string Hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string GenerateInstallation(int nodes)
{
    std::string text = "// generated installation\nset namespace = export\n";
    for (int n = 0; n < nodes; ++n) {
        const std::string index = std::to_string(n);
        // Each node gets its own address from 0x100000 up: node 10 has 0x10000a.
        text += "declare sorvik256 node" + index + " \"Enclosure " + index + "\" " + Hex(0x100000 + n) +
                "\n    input slot size = 16\n    output slot size = 16\n"
                "    internal topology (4, 8, 2) base front link (1, 2) back link (3, 4) end topology\n";
        // The last digit cycles through slot % 5, so slots 1 to 8 end in 1, 2, 3, 4, 0, 1, 2, 3.
        for (int slot = 1; slot <= 8; ++slot)
            text += "    io slot " + std::to_string(slot) + " = 0xC4A" + std::to_string(slot % 5) + "\n";
        text += "end declare\n";
    }
    text += "define house \"House\" 1\n";
    for (int n = 0; n < nodes; ++n) {
        const std::string index = std::to_string(n);
        // Names count from 0 and numbers from 1: node7 becomes input in7 with number 8. The nodes
        // were declared above, so these references point backwards in the text.
        text += "    input in" + index + " \"Input " + index + "\" " + std::to_string(n + 1) + " node" + index +
                " (1..16) slot (1)\n";
        text += "    output out" + index + " " + std::to_string(n + 1) + " node" + index + " direct (1..16)\n";
    }
    // The 50 presets do not grow with nodes. They refer to outputs 1 to 64, so the installation
    // needs at least 64 nodes; the registered sizes are 100 and 1000.
    for (int p = 1; p <= 50; ++p)
        text += "    local preset p" + std::to_string(p) + " " + std::to_string(p) +
                " switch 1 -> 1..64 disconnect input 2 3 4\n";
    text += "end define\n";
    for (int s = 0; s < 100; ++s)
        text += "signal sig" + std::to_string(s) + " = video\n";
    return text;
}

class VormFile {
public:
    explicit VormFile(int nodes)
        : path_((std::filesystem::temp_directory_path() /
                 ("bench_vorm_" + std::to_string(::getpid()) + "_" + std::to_string(nodes) + ".vorm"))
                    .string())
    {
        const std::string text = GenerateInstallation(nodes);
        bytes_ = text.size();
        // Binary mode keeps line ends as they are, so the file size equals bytes_. The temporary
        // stream closes with this statement, before a reader opens the path.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~VormFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }
    size_t Bytes() const { return bytes_; }

private:
    std::string path_;
    size_t bytes_ = 0;
};

void BM_ImportInstallation(benchmark::State& state)
{
    const VormFile file(int(state.range(0)));
    NullVormBuilder builder;
    // The importer's constructor does the whole import, so creating the object is the measured
    // work. The file is generated before the loop and not timed.
    for (auto _ : state)
        ky::VormImporter importer(builder, file.Path());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.Bytes()));
}
BENCHMARK(BM_ImportInstallation)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
