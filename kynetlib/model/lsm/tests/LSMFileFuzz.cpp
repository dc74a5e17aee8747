// The LSM file reader on arbitrary bytes: it must refuse or accept without
// reading past anything, and a model it accepts must write back and read
// again to the same text.
#include "LCManager.h"
#include "LSMExporter.h"
#include "LSM_ModelFactory.h"
#include "VMComponent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string Export(const std::vector<uint32_t>& participants, const std::vector<ky::VMComponent*>& vms)
{
    std::ostringstream out;
    ky::LSMExporter exporter(out);
    exporter.VisitParticipants(participants);
    for (ky::VMComponent* vm : vms)
        vm->Accept(exporter, false);
    exporter.Finish();
    return out.str();
}

struct Owned {
    std::vector<ky::VMComponent*> vms;
    ~Owned()
    {
        for (ky::VMComponent* vm : vms)
            delete vm;
    }
};

const std::filesystem::path& Scratch()
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lsm_fuzz_" + std::to_string(::getpid()) + ".lsm");
    return path;
}

// Reads the scratch file; on success gives the model written back as text.
bool ReadAndExport(std::string& text)
{
    ky::LCManager registry;
    ky::LSM_ModelFactory factory;
    Owned model;
    std::vector<uint32_t> participants;
    if (!factory.BuildModel(Scratch().string(), registry, model.vms, participants))
        return false;
    text = Export(participants, model.vms);
    return true;
}

void WriteScratch(const char* data, size_t size)
{
    std::ofstream out(Scratch(), std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteScratch(reinterpret_cast<const char*>(data), size);
    std::string first;
    if (ReadAndExport(first)) {
        // What the writer makes of an accepted file must read back, and from
        // then on the text must stay the same.
        std::string second, third;
        WriteScratch(first.data(), first.size());
        if (!ReadAndExport(second))
            std::abort();
        WriteScratch(second.data(), second.size());
        if (!ReadAndExport(third) || third != second)
            std::abort();
    }
    std::filesystem::remove(Scratch());
    return 0;
}
