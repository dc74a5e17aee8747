/*
 * Has the caller's function fill a string in memory, then passes the finished text to
 * AtomicFile::Save; every failure, thrown or returned, ends at one exit that reports the reason.
 */
#include "AtomicFileWriter.h"

#include "file/AtomicFile.h"

#include <sstream>

namespace ky {

bool AtomicFileWriter::Write(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write,
                             std::string* reason)
{
    std::string error;
    try {
        // Filled in memory first: a writer that throws half way leaves no file.
        std::ostringstream text;
        write(text);
        // A stream can fail without throwing, so its state is tested before the target is touched.
        if (text) {
            if (plat::AtomicFile::Save(target, text.str(), error))
                return true;
        } else {
            error = "Unable to save " + target.string() + ": the text could not be made";
        }
    } catch (const std::exception& e) {
        error = "Unable to save " + target.string() + ": " + e.what();
    } catch (...) {
        error = "Unable to save " + target.string();
    }
    // Reached only on failure; after a success the caller's string keeps its old content.
    if (reason != nullptr)
        *reason = error;
    return false;
}

} // namespace ky
