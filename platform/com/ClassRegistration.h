#pragma once
// One row of the class registration table: either a shared library file with
// the symbol of its create entry, or a creator inside this process.
#include <functional>
#include <string>

#include "com/ComObject.h"

namespace plat {

struct ClassRegistration {
    using Creator = std::function<ComPtr()>;

    std::string library; // a relative file name is looked up beside the running program
    std::string entry;   // symbol of a PlatComCreateEntry
    Creator creator;     // used instead of library and entry when set
    std::string className; // the name as registered; filled by the registry

    static ClassRegistration InProcess(Creator creator) {
        ClassRegistration r;
        r.creator = std::move(creator);
        return r;
    }
    static ClassRegistration Library(std::string library, std::string entry) {
        ClassRegistration r;
        r.library = std::move(library);
        r.entry = std::move(entry);
        return r;
    }
};

} // namespace plat
