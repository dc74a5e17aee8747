/*
 * Opens a path as a regular stream, feeds it through a fresh scanner and parser into the builder,
 * and lets go of scanner and file on success and failure alike.
 */
#include "model/vorm/VormImporter.h"

#include "model/vorm/VormParser.h"
#include "model/vorm/VormScanner.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace ky {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

VormImporter::VormImporter(VormBuilder& builder, const std::string& path) : builder_(builder)
{
    // A virtual call from a constructor runs this class's Import, even when a derived class
    // overrides it.
    Import(path);
}

VormImporter::~VormImporter() = default;

void VormImporter::Import(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    // A folder opens on this platform but is no file to read.
    struct stat status {};
    // Asks the open stream, not the path, so the answer is about the very file that will be read.
    if (file && (fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode)))
        file.reset();
    if (!file)
        throw std::runtime_error("unable to open" + path + ": missing or corrupt");

    VormScanner scanner;
    try {
        scanner.Restart(file.get());
        VormParser parser(scanner);
        parser.Parse(builder_);
    } catch (...) {
        scanner.Release();
        throw;
    }
    scanner.Release();
}

} // namespace ky
