/*
 * Keeps the user's preferences in an INI file through QSettings, one entry for each text that
 * UserPreferences gives. Loading, saving and the path lookup each build their own QSettings from
 * the same application name, so they reach the same file and no settings object outlives a call.
 * When a save fails, the file system is probed afterwards for a reason to show.
 */
#include "PreferenceStore.h"

#include <QSettings>
#include <QString>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tdl {

namespace {

QString Key(const std::string& key) {
    return QString::fromUtf8(UserPreferences::kSection) + "/" + QString::fromStdString(key);
}

// The settings tell only that they could not be written: the system's reason
// is found by trying what they tried, creating nothing that was not there.
std::string WhyNotWritable(const std::string& path) {
    const std::filesystem::path file(path);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return error.message();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return "the file could not be written";
    }
    // ENOENT means the file does not exist yet, so the folder's write permission decides; any
    // other error, such as EACCES, is the reason itself.
    if (errno != ENOENT) return std::strerror(errno);
    if (::access(file.parent_path().c_str(), W_OK) != 0) return std::strerror(errno);
    return "the file could not be created";
}

} // namespace

PreferenceStore::PreferenceStore(std::string applicationName) : applicationName_(std::move(applicationName)) {}

UserPreferences PreferenceStore::Load() const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    return UserPreferences::FromTexts([&](const std::string& key) -> std::optional<std::string> {
        const QVariant value = settings.value(Key(key));
        // A key that is not stored gives nullopt, not an empty text, so that FromTexts can tell
        // the two apart.
        if (!value.isValid()) return std::nullopt;
        // A value holding a list (a comma in the file) is no text of ours.
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        return value.toString().toStdString();
    });
}

bool PreferenceStore::Save(const UserPreferences& preferences, std::string* reason) const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    for (const auto& [key, text] : preferences.ToTexts())
        settings.setValue(Key(key), QString::fromStdString(text));
    // setValue changes only memory; sync writes the file now, so that status tells whether the
    // write worked.
    settings.sync();
    if (settings.status() == QSettings::NoError) return true;
    if (reason) *reason = WhyNotWritable(settings.fileName().toStdString());
    return false;
}

std::string PreferenceStore::FilePath() const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    return settings.fileName().toStdString();
}

} // namespace tdl
