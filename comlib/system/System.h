#pragma once
// The class System: the automation clients' way into the protocol library.
// It binds the library's exports by name on first use (KynetExports) and
// keeps the last return code of a failed library call. Runs on its caller's
// thread; no member raises an error for a library failure.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "com/ComObject.h"
#include "system/KynetExports.h"

namespace corvane {

class System : public plat::ComObject {
public:
    // This library's own version.
    static constexpr int16_t kMajor = 1;
    static constexpr int16_t kMinor = 1;
    static constexpr int16_t kPatch = 11;
    static constexpr char kOwnVersion[] = "1.1.11";

    // Binds the protocol library beside this library.
    System();
    explicit System(std::shared_ptr<KynetExports> kynet);

    // The protocol library's version text + "-" + "1.1.11"; "Unknown" in
    // place of the first part when the library cannot be asked.
    std::string Version();
    // True exactly when this library (1.1.11) is at least the version asked:
    // major 1, minor <= 1, patch <= 11, each part by itself.
    bool MinimumVersion(int16_t major, int16_t minor, int16_t patch) const;
    // The last return code as an unsigned value (0xFF000000 until a failure).
    double lastError() const;

    plat::ComValue Invoke(std::string_view member, std::span<const plat::ComValue> args) override;

private:
    std::optional<std::string> GetLibraryVersionString();
    static double ToUnsigned(double code);
    void KeepReturnCode(uint32_t code);

    std::shared_ptr<KynetExports> kynet_;
    double lastReturnCode_ = -16777216.0; // 0xFF000000 as a signed 32-bit value
};

} // namespace corvane
