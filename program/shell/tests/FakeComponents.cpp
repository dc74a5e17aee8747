// Outside components that fail the start-up dependency check in the ways an
// installation can: an XML component that is too old, and an automation
// library whose MinimumVersion answers False. A registration file
// (TINDREL_COM_REGISTRY) points the program's classes at this library.
#include "com/ComEntry.h"
#include "com/ComObject.h"
#include "com/DispatchTable.h"
#include "text/TextCase.h"

#include <string>

namespace {

class OldXml : public plat::ComObject {
public:
    plat::ComValue Invoke(std::string_view member, std::span<const plat::ComValue> args) override {
        static const plat::DispatchTable<OldXml> table{
            {"Version", 0, 0, [](OldXml&, std::span<const plat::ComValue>) { return plat::ComValue("5.0.0"); }},
        };
        return table.Invoke(*this, "ChilkatXml", member, args);
    }
};

class OldSystem : public plat::ComObject {
public:
    plat::ComValue Invoke(std::string_view member, std::span<const plat::ComValue> args) override {
        static const plat::DispatchTable<OldSystem> table{
            {"Version", 0, 0,
             [](OldSystem&, std::span<const plat::ComValue>) { return plat::ComValue("Unknown-1.1.10"); }},
            {"MinimumVersion", 3, 3,
             [](OldSystem&, std::span<const plat::ComValue>) { return plat::ComValue(false); }},
        };
        return table.Invoke(*this, "System", member, args);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t ShellFakeCreate(const char* className,
                                                                         plat::ComObject** object) {
    try {
        const std::string name = className ? className : "";
        if (plat::ContainsNoCase(name, "xml")) *object = new OldXml;
        else if (plat::ContainsNoCase(name, "system")) *object = new OldSystem;
        else return plat::kComEntryUnknownClass;
        return plat::kComEntryOk;
    } catch (...) {
        return plat::kComEntryFailed;
    }
}
