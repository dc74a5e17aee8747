#pragma once
// The entry that a shared library offering classes to the class factory
// exports under the symbol named in its registration (extern "C", default
// visibility). It creates an object of the named class and hands it over in
// *object; it never lets an exception out.
#include <cstdint>

namespace plat {
class ComObject;

enum ComEntryResult : int32_t {
    kComEntryOk = 0,
    kComEntryUnknownClass = 1, // the library offers no class of that name
    kComEntryFailed = 2,       // the class's construction failed
};

} // namespace plat

extern "C" {
typedef int32_t (*PlatComCreateEntry)(const char* className, plat::ComObject** object);
}
