// A shared library offering test classes to the class factory.
#include <cstring>

#include "com/ComEntry.h"
#include "com/ComObject.h"
#include "com/DispatchTable.h"
#include "TestEcho.h"

namespace {

class EchoObject : public plat::ComObject, public plat_test::ITestEcho {
public:
    std::string Echo(const std::string& text) override { return text; }

    plat::ComValue Invoke(std::string_view member, std::span<const plat::ComValue> args) override {
        // Built on the first call and shared by all instances, so the handlers take the object as
        // a parameter instead of capturing it.
        static const plat::DispatchTable<EchoObject> table{
            {"Echo", 1, 1, [](EchoObject& self, auto a) { return plat::ComValue(self.Echo(a[0].AsString())); }},
            {"Add", 2, 2, [](EchoObject&, auto a) { return plat::ComValue(a[0].AsLong() + a[1].AsLong()); }},
        };
        return table.Invoke(*this, "Echo", member, args);
    }
};

} // namespace

// Writes *object only when it returns kComEntryOk; the other results leave it as the caller set
// it.
extern "C" __attribute__((visibility("default"))) int32_t PlatTestCreate(const char* className,
                                                                         plat::ComObject** object) {
    // No exception may cross the C interface, so a failed allocation becomes a result code.
    try {
        if (std::strcmp(className, "Test.Echo") == 0) {
            *object = new EchoObject();
            return plat::kComEntryOk;
        }
        // A known class whose creation fails, distinct from an unknown name.
        if (std::strcmp(className, "Test.Broken") == 0) return plat::kComEntryFailed;
        return plat::kComEntryUnknownClass;
    } catch (...) {
        return plat::kComEntryFailed;
    }
}
