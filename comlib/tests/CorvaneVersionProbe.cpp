// Prints System.Version of the libCorvaneSystem.so named on the command line,
// created through the class factory as a client that registers the library
// by path would. The install tests run it on an installed tree: the version
// reads "Unknown-..." when that library does not reach the protocol library
// installed beside it.
#include <cstdio>

#include "CorvaneRegistration.h"
#include "com/ClassFactory.h"
#include "error/ProgramError.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: corvane_version_probe <path of libCorvaneSystem.so>\n", stderr);
        return 2;
    }
    try {
        corvane::RegisterCorvaneClasses(plat::ClassRegistry::Instance(), argv[1]);
        const plat::ComPtr object = plat::ClassFactory::CreateObject(corvane::kSystemClassName);
        std::puts(object->Invoke("Version", {}).AsString().c_str());
        return 0;
    } catch (const plat::ProgramError& e) {
        std::fprintf(stderr, "%s\n", e.Description().c_str());
        return 1;
    }
}
