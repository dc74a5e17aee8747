#pragma once
// The process-wide table of creatable classes by class name (names match
// without regard to case). The program registers what it ships at start-up;
// a registration file named by env TINDREL_COM_REGISTRY, applied on top,
// lets a test or an installation point a class elsewhere or remove it.
// All members may be called from any thread.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "com/ClassRegistration.h"

namespace plat {

class ClassRegistry {
public:
    static ClassRegistry& Instance();

    void Register(const std::string& className, ClassRegistration registration);
    void Unregister(const std::string& className);
    std::optional<ClassRegistration> Find(const std::string& className) const;

    // Lines "<class> <library file> <entry symbol>" register a library class,
    // "<class> -" removes a class; blank lines and lines starting with "#"
    // are skipped. Raises 53 when the file is missing and 5 for a malformed
    // line (nothing of the file is applied then).
    void ApplyFile(const std::string& path);
    // ApplyFile of the file named by env TINDREL_COM_REGISTRY, when set.
    void ApplyEnvironment();

private:
    static std::string Key(const std::string& className);

    mutable std::mutex mutex_;
    std::map<std::string, ClassRegistration> classes_;
};

} // namespace plat
