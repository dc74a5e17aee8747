#include "system/System.h"

#include <cstring>
#include <exception>

#include "com/DispatchTable.h"
#include "system/KynetSignatures.h"

namespace corvane {

System::System() : System(KynetExports::Default()) {}

System::System(std::shared_ptr<KynetExports> kynet) : kynet_(std::move(kynet)) {}

double System::ToUnsigned(double code) { return code < 0 ? code + 4294967296.0 : code; }

double System::lastError() const { return ToUnsigned(lastReturnCode_); }

void System::KeepReturnCode(uint32_t code) { lastReturnCode_ = static_cast<double>(static_cast<int32_t>(code)); }

std::optional<std::string> System::GetLibraryVersionString() {
    try {
        auto* getVersion = kynet_->Bind<kynet::GetLibraryVersion>(kynet::kGetLibraryVersion);
        char buffer[9];
        std::memset(buffer, 0, sizeof buffer); // the fill: whatever the library leaves is cut
        const uint32_t code = getVersion(buffer, sizeof buffer);
        if (code != kynet::kSuccess) {
            KeepReturnCode(code);
            return std::nullopt;
        }
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    } catch (const std::exception&) {
        // The library or its export is missing: the version is unknown.
        return std::nullopt;
    }
}

std::string System::Version() {
    const auto library = GetLibraryVersionString();
    return (library ? *library : std::string("Unknown")) + "-" + kOwnVersion;
}

bool System::MinimumVersion(int16_t major, int16_t minor, int16_t patch) const {
    return major == kMajor && minor <= kMinor && patch <= kPatch;
}

plat::ComValue System::Invoke(std::string_view member, std::span<const plat::ComValue> args) {
    static const plat::DispatchTable<System> table{
        {"Version", 0, 0, [](System& self, std::span<const plat::ComValue>) { return plat::ComValue(self.Version()); }},
        {"MinimumVersion", 3, 3,
         [](System& self, std::span<const plat::ComValue> a) {
             return plat::ComValue(self.MinimumVersion(a[0].AsInteger(), a[1].AsInteger(), a[2].AsInteger()));
         }},
        {"lastError", 0, 0, [](System& self, std::span<const plat::ComValue>) { return plat::ComValue(self.lastError()); }},
    };
    return table.Invoke(*this, "System", member, args);
}

} // namespace corvane
