#include "PreferenceStore.h"

#include <QSettings>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    if (errno != ENOENT) return std::strerror(errno);
    if (::access(file.parent_path().c_str(), W_OK) != 0) return std::strerror(errno);
    return "the file could not be created";
}

// Qt guards the settings file with a lock file that its holder keeps locked
// (flock) and writes its process into. A process killed after creating the
// file but before writing it leaves an empty lock file that nobody holds and
// that names no process: Qt then waits until the file is 30 s old, and the
// program hangs that long when it ends. Such a file is removed, once it has
// stood unlocked a moment (a live holder locks it right after creating it),
// under a lock of its own as Qt removes a stale lock. A lock file that names
// a process is left to Qt, which asks whether that process still runs.
void RemoveAbandonedLock(const std::string& path) {
    using namespace std::chrono;
    constexpr auto kSettled = milliseconds(1000);
    const auto giveUp = steady_clock::now() + 3 * kSettled;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat held {}, named {};
        const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                               held.st_size == 0 && ::stat(path.c_str(), &named) == 0 &&
                               named.st_ino == held.st_ino && named.st_dev == held.st_dev;
        if (!abandoned) {
            ::close(fd);
            return;
        }
        const auto made = system_clock::time_point(duration_cast<system_clock::duration>(
            seconds(held.st_mtim.tv_sec) + nanoseconds(held.st_mtim.tv_nsec)));
        const auto age = system_clock::now() - made;
        if (age >= kSettled) {
            ::unlink(path.c_str());
            ::close(fd);
            return;
        }
        ::close(fd);
        if (steady_clock::now() >= giveUp) return;
        std::this_thread::sleep_for(milliseconds(50));
    }
}

} // namespace

PreferenceStore::PreferenceStore(std::string applicationName) : applicationName_(std::move(applicationName)) {}

UserPreferences PreferenceStore::Load() const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    return UserPreferences::FromTexts([&](const std::string& key) -> std::optional<std::string> {
        const QVariant value = settings.value(Key(key));
        if (!value.isValid()) return std::nullopt;
        // A value holding a list (a comma in the file) is no text of ours.
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        return value.toString().toStdString();
    });
}

bool PreferenceStore::Save(const UserPreferences& preferences, std::string* reason) const {
    return Write(preferences.ToTexts(), reason);
}

bool PreferenceStore::Write(const std::vector<std::pair<std::string, std::string>>& texts,
                            std::string* reason) const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    const std::string lock = settings.fileName().toStdString() + ".lock";
    // Qt's lock for removing a stale lock first: it is left the same way, and
    // while it stands a stale settings lock is not removed.
    for (const std::string& path : {lock + ".rmlock", lock})
        RemoveAbandonedLock(path);
    for (const auto& [key, text] : texts)
        settings.setValue(Key(key), QString::fromStdString(text));
    settings.sync();
    if (settings.status() == QSettings::NoError) return true;
    if (reason) *reason = WhyNotWritable(settings.fileName().toStdString());
    return false;
}

std::string PreferenceStore::LastFolder() const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    const QVariant value = settings.value(Key(UserPreferences::kLastFolder));
    return value.typeId() == QMetaType::QString ? value.toString().toStdString() : std::string();
}

bool PreferenceStore::SaveLastFolder(const std::string& folder, std::string* reason) const {
    return Write({{UserPreferences::kLastFolder, folder}}, reason);
}

std::string PreferenceStore::FilePath() const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    return settings.fileName().toStdString();
}

} // namespace tdl
