/*
 * Keeps a mutex-guarded map from folded class name to registration row. Rows are taken in by value
 * and handed out as copies, so callers hold no reference into the map. ApplyFile reads a text file
 * into a local list without the lock and then applies that list in one locked pass;
 * ApplyEnvironment feeds it a path from the environment.
 */
#include "com/ClassRegistry.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "error/ProgramError.h"
#include "text/TextCase.h"

namespace plat {

ClassRegistry& ClassRegistry::Instance() {
    static ClassRegistry registry;
    return registry;
}

std::string ClassRegistry::Key(const std::string& className) {
    return Lower(className);
}

// The row keeps the caller's spelling while the key is folded, so "Test.A" followed by "TEST.A"
// leaves one row, the later one.
void ClassRegistry::Register(const std::string& className, ClassRegistration registration) {
    registration.className = className;
    std::lock_guard lock(mutex_);
    classes_[Key(className)] = std::move(registration);
}

void ClassRegistry::Unregister(const std::string& className) {
    std::lock_guard lock(mutex_);
    classes_.erase(Key(className));
}

// The copy is made under the lock and stays valid when another thread then replaces or erases the
// row.
std::optional<ClassRegistration> ClassRegistry::Find(const std::string& className) const {
    std::lock_guard lock(mutex_);
    const auto it = classes_.find(Key(className));
    if (it == classes_.end()) return std::nullopt;
    return it->second;
}

void ClassRegistry::ApplyFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw ProgramError(kErrFileNotFound, "ClassRegistry::ApplyFile", "File not found: " + path);

    // Parse everything first so that a bad line leaves the table as it was.
    std::vector<std::pair<std::string, std::optional<ClassRegistration>>> rows;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        if (words.empty() || words[0][0] == '#') continue;
        if (words.size() == 2 && words[1] == "-") {
            rows.emplace_back(words[0], std::nullopt);
            continue;
        }
        // Two words end up here unless the second is "-", which was handled above.
        if (words.size() < 3) {
            throw ProgramError(kErrInvalidCall, "ClassRegistry::ApplyFile",
                               "Invalid registration in line " + std::to_string(lineNumber) + " of " + path);
        }
        // The library file is everything between the class name and the
        // entry symbol, so that it may contain blanks.
        const size_t start = line.find(words[1], line.find(words[0]) + words[0].size());
        // For "Test.A  /opt/my libs/liba.so  EntryA", start is at "/opt/my" and stop at "EntryA";
        // trimming then leaves "/opt/my libs/liba.so". Searching from the right matters because
        // the symbol's text may also occur inside the path.
        const size_t stop = line.rfind(words.back());
        std::string library = line.substr(start, stop - start);
        while (!library.empty() && std::isspace(static_cast<unsigned char>(library.back()))) library.pop_back();
        rows.emplace_back(words[0], ClassRegistration::Library(library, words.back()));
    }

    // One lock spans all rows, so other threads see the table before or after the file, not
    // halfway. Rows apply in file order, so the last line for a class wins. Register must not be
    // called here: it would lock the same non-recursive mutex again.
    std::lock_guard lock(mutex_);
    for (auto& [name, registration] : rows) {
        if (registration) {
            registration->className = name;
            classes_[Key(name)] = std::move(*registration);
        }
        else classes_.erase(Key(name));
    }
}

void ClassRegistry::ApplyEnvironment() {
    const char* path = std::getenv("TINDREL_COM_REGISTRY");
    if (path != nullptr && *path != '\0') ApplyFile(path);
}

} // namespace plat
