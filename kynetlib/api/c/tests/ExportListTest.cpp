// The dynamic symbols that libKynetLib_Tdl.so defines must be exactly the
// export list: nothing missing, nothing of the implementation leaking out.
// And the shipped file holds no test setting.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string Demangle(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}

// Symbols every shared library defines, or that the toolchain adds for the
// standard library's templates: weak definitions from namespace std.
bool IsToolchainSymbol(const std::string& name, char type) {
    static const std::set<std::string> linker{"_init", "_fini", "_edata", "_end", "__bss_start"};
    if (linker.count(name) != 0) return true;
    const bool weak = type == 'W' || type == 'V' || type == 'u' || type == 'w' || type == 'v';
    if (!weak) return false;
    const std::string plain = Demangle(name);
    return plain.find("std::") != std::string::npos || plain.find("__gnu_cxx::") != std::string::npos;
}

} // namespace

TEST(KynetLibExports, DynamicSymbolsEqualTheExportList) {
    std::set<std::string> expected;
    std::ifstream list(std::string(TINDREL_TESTDATA_DIR) + "/kynetlib/exports.txt");
    ASSERT_TRUE(list) << "export list missing";
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        expected.insert(line);
    }

    const std::string command = "nm -D --defined-only '" + std::string(KYNET_LIBRARY_FILE) + "'";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> actual;
    char row[4096];
    while (std::fgets(row, sizeof row, pipe.get()) != nullptr) {
        std::istringstream fields(row);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        if (!IsToolchainSymbol(name, type[0])) actual.insert(name);
    }
    ASSERT_FALSE(actual.empty()) << "nm listed nothing for " << KYNET_LIBRARY_FILE;

    for (const auto& name : expected) EXPECT_TRUE(actual.count(name)) << "not exported: " << name;
    for (const auto& name : actual) EXPECT_TRUE(expected.count(name)) << "exported but not listed: " << Demangle(name);
}

namespace {

// The names in a file that a test variable of this library would have:
// runs of upper-case letters, digits and '_' that start with "KYNET" and
// hold "TEST".
std::set<std::string> TestVariableNames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::set<std::string> names;
    std::string run;
    for (char c; in.get(c);) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            run += c;
            continue;
        }
        if (run.rfind("KYNET", 0) == 0 && run.find("TEST") != std::string::npos) names.insert(run);
        run.clear();
    }
    return names;
}

} // namespace

// The shipped library reads no test setting from its host's environment:
// it holds no such name at all. The tests' own copy of the library (which
// takes a backlog limit from its environment) shows that the scan finds one.
TEST(KynetLibExports, TheShippedLibraryHoldsNoTestVariable) {
    const std::set<std::string> tests = TestVariableNames(KYNET_TEST_LIBRARY_FILE);
    EXPECT_EQ(tests, (std::set<std::string>{"KYNETLIB_TEST_BACKLOG_LIMIT"})) << KYNET_TEST_LIBRARY_FILE;
    const std::set<std::string> shipped = TestVariableNames(KYNET_LIBRARY_FILE);
    EXPECT_TRUE(shipped.empty()) << *shipped.begin();
}
