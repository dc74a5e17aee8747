#pragma once
// Runs one import of a Vorm file into a builder: opens the file, scans and
// parses it, and always releases the scanner and closes the file.
//
// Errors are thrown to the caller: std::runtime_error "unable to open" + path
// + ": missing or corrupt" when the file cannot be opened as a file (missing,
// unreadable, a folder); the parser's "line %d: '%s': %s" texts; the scanner's
// failure texts (read error, no memory, a match longer than its buffer); and
// whatever the builder throws. The builder keeps the calls made before the
// failure. The process never ends here.
//
// Each import has its own scanner and parser; the importer takes no lock and
// an import runs on the caller's thread. The builder is not owned.
#include <string>

namespace ky {

class VormBuilder;

class VormImporter {
public:
    // Runs Import(path) at once.
    VormImporter(VormBuilder& builder, const std::string& path);
    virtual ~VormImporter();
    VormImporter(const VormImporter&) = delete;
    VormImporter& operator=(const VormImporter&) = delete;

    virtual void Import(const std::string& path);

private:
    VormBuilder& builder_;
};

} // namespace ky
