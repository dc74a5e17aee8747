/*
 * Builds the closing question; without a path it reads "Save the settings to a new file before
 * closing".
 */
#include "views/advanced/SaveQuestion.h"

namespace tdl {

std::string SaveQuestion::Text(const std::string& path, const std::string& ending) {
    const std::string file = path.empty() ? "the settings to a new" : path;
    return "Save " + file + " file before closing" + ending;
}

} // namespace tdl
