#include "PreferenceStore.h"

#include <QSettings>
#include <QString>

namespace tdl {

namespace {

QString Key(const std::string& key) {
    return QString::fromUtf8(UserPreferences::kSection) + "/" + QString::fromStdString(key);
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

bool PreferenceStore::Save(const UserPreferences& preferences) const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    for (const auto& [key, text] : preferences.ToTexts())
        settings.setValue(Key(key), QString::fromStdString(text));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::string PreferenceStore::FilePath() const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(applicationName_));
    return settings.fileName().toStdString();
}

} // namespace tdl
