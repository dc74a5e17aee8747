#pragma once
// Where the preferences live on this system: an INI file named after the
// program under the per-user configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), section "UserPreferences".
#include "UserPreferences.h"

#include <string>

namespace tdl {

class PreferenceStore {
public:
    // applicationName names the file ("Tindrel" gives Tindrel.ini).
    explicit PreferenceStore(std::string applicationName = "Tindrel");

    UserPreferences Load() const;
    // False when the file could not be written; then `reason` (when given)
    // holds the system's reason, as far as it can be found.
    bool Save(const UserPreferences& preferences, std::string* reason = nullptr) const;

    std::string FilePath() const;

    // The folder of the data file last opened or saved ("" when none), kept
    // in the same section as "LastFolder" and written at once, apart from
    // the other preferences (the advanced view writes those at unload).
    std::string LastFolder() const;
    bool SaveLastFolder(const std::string& folder, std::string* reason = nullptr) const;

private:
    bool Write(const std::vector<std::pair<std::string, std::string>>& texts, std::string* reason) const;

    std::string applicationName_;
};

} // namespace tdl
