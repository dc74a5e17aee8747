/*
 * Keeps one folder between runs. Remember reduces a chosen file to its folder and saves it through
 * PreferenceStore; Offered reads it back and checks the disk again, as the folder may have gone
 * since.
 */
#include "preferences/DataFileFolder.h"

#include "model/Globals.h"
#include "preferences/PreferenceStore.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tdl {

std::string DataFileFolder::Offered() {
    const std::string folder = PreferenceStore().LastFolder();
    std::error_code error;
    if (!folder.empty() && fs::is_directory(folder, error)) return folder;
    return QDir::homePath().toStdString();
}

void DataFileFolder::Remember(const std::string& path) {
    std::error_code error;
    // Made absolute first, so that a bare "a.dat" yields the working folder, not an empty parent.
    // If that fails, the path is empty and the next check returns.
    const std::string folder = fs::absolute(fs::path(path), error).parent_path().lexically_normal().string();
    PreferenceStore store;
    if (folder.empty() || folder == store.LastFolder()) return;
    std::string reason;
    if (store.SaveLastFolder(folder, &reason)) return;
    try {
        LogError("Unable to keep the folder " + folder + " in " + store.FilePath() + ": " + reason, 0,
                 "DataFileFolder::Remember");
    } catch (...) {
        // A log that cannot be written changes nothing for the operator.
    }
}

} // namespace tdl
