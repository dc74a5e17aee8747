/*
 * Builds the switching model when constructed, either from the model file or from the live system,
 * and then saves it. VMs are first collected in a local list that deletes them on failure, and
 * pass to the manager once the build has succeeded. Persisting, seeding the system cache and the
 * status dump then all walk the manager's VMs. Failing to build throws, whereas failing to save is
 * merely reported.
 */
#include "LSM.h"

#include "AtomicFileWriter.h"
#include "ILSMDiscovery.h"
#include "ILSMStatusRequester.h"
#include "LSMDispatchCenter.h"
#include "LSMExporter.h"
#include "LSM_ModelFactory.h"
#include "VMComponent.h"

#include "platform/paths/DrivePath.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/diag/ResultCode.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace ky {

namespace {
// A path with a drive letter goes through the drive-root mapping; any other
// path is taken as it is.
std::filesystem::path LocalPath(const std::string& path)
{
    if (plat::DrivePath::HasDriveLetter(path))
        return plat::DrivePath::Map(path);
    return std::filesystem::path(path);
}

// Deletes the VMs of a list that never reached the manager.
struct VMList {
    std::vector<VMComponent*> vms;
    ~VMList()
    {
        // Entries already handed over are null here, and deleting null does nothing.
        for (VMComponent* vm : vms)
            delete vm;
    }
};
} // namespace

// The registry is declared before the manager, so it is built first and destroyed last. Channels
// deregister from it when they are destroyed and need it alive until then.
LSM::LSM(const LSMDescriptor& descriptor, ILSMDiscovery& discovery)
    : manager_(registry_), inputHandler_(manager_)
{
    DiscoverLSM(descriptor, discovery);
}

void LSM::DiscoverLSM(const LSMDescriptor& descriptor, ILSMDiscovery& discovery)
{
    // A null path becomes empty. The probe below then finds no file, and the model comes from
    // discovery.
    const std::string path = descriptor.lsmFilepath != nullptr ? descriptor.lsmFilepath : "";
    try {
        VMList list;
        if (descriptor.alwaysDiscover != 0) {
            BuildFromDiscovery(discovery, list.vms);
        } else {
            std::ifstream probe(LocalPath(path));
            bool built = false;
            if (probe) {
                probe.close();
                LSM_ModelFactory factory;
                // A failed file read is not reported: discovery takes over.
                built = factory.BuildModel(LocalPath(path).string(), registry_, list.vms, participants_);
            }
            if (!built)
                BuildFromDiscovery(discovery, list.vms);
        }
        for (VMComponent*& vm : list.vms) {
            // Clearing the slot after each handover leaves the list's destructor only the VMs
            // still waiting if a later call throws.
            manager_.AddVM(vm);
            vm = nullptr;
        }
        // Thrown inside the try, so the handler below prefixes it like any other cause.
        if (manager_.GetVMs().empty())
            throw std::runtime_error("Unable to create LSM");
    } catch (const std::exception& e) {
        Ky_Debug(2, "Exception caught from LSM::DiscoverLSM(): %s\n", e.what());
        throw std::runtime_error(std::string("Unable to create LSM:") + e.what());
    }
    // Outside the try on purpose of the result: a model that cannot be saved is still usable, so
    // construction succeeds.
    if (!PersistModel(path))
        ReportPersistFailure(path);
}

void LSM::BuildFromDiscovery(ILSMDiscovery& discovery, std::vector<VMComponent*>& vms)
{
    // A failed file read may have left some VMs in the list. They go before discovery starts, so
    // their channels no longer observe the registry.
    for (VMComponent* vm : vms)
        delete vm;
    vms.clear();
    LSM_ModelFactory factory;
    VMList fresh;
    if (!factory.BuildModel(discovery, registry_, fresh.vms, participants_))
        throw std::runtime_error(factory.GetLastError());
    // The swap leaves the local list empty, so its destructor frees nothing; had the build failed,
    // it would have freed the partial result.
    vms.swap(fresh.vms);
}

void LSM::ReportPersistFailure(const std::string& path)
{
    const std::string message = "Unable to persist LSM file to " + path + ". This will force a discovery next time.\n";
    auto write = [&](std::ostream& out) { out << message; };
    // The message takes the place of the model file, which then fails the
    // version check: the next zone with this file discovers the system.
    if (!path.empty() && AtomicFileWriter::Write(LocalPath(path), write))
        return;
    try {
        AtomicFileWriter::Write(plat::DrivePath::Map(kErrorLogPath), write);
    } catch (...) {
        // Nowhere left to report it; the model itself is fine.
    }
}

bool LSM::PersistModel(std::string path)
{
    // Everything thrown while writing ends as false, which lets DiscoverLSM fall back to reporting
    // the failure.
    try {
        if (path.empty())
            throw std::runtime_error("no LSM file path");
        std::string reason;
        const bool written = AtomicFileWriter::Write(LocalPath(path), [this](std::ostream& out) {
            LSMExporter exporter(out);
            exporter.VisitParticipants(participants_);
            for (VMComponent* vm : manager_.GetVMs())
                vm->Accept(exporter, false);
            exporter.Finish();
        }, &reason);
        if (!written) {
            Ky_Debug(2, "LSM::PersistModel: %s\n", reason.c_str());
            return false;
        }
        Ky_Debug(2, "LSM::PersistModel(%s) is complete!\n", path.c_str());
        return true;
    } catch (...) {
        Ky_Debug(2, "LSM::PersistModel(%s) threw an exception!\n", path.c_str());
        return false;
    }
}

LSMSystemCacheSeed LSM::MakeSystemCache() const
{
    LSMSystemCacheSeed seed;
    seed.participants = participants_;
    for (VMComponent* vm : manager_.GetVMs())
        seed.vmNumbers.push_back(static_cast<uint16_t>(vm->GetNumber()));
    return seed;
}

void LSM::SetDispatchCenter(LSMDispatchCenter* center)
{
    dispatchCenter_ = center;
    manager_.SetDispatchHandler(center);
}

bool LSM::RequestStatusDump(ILSMStatusRequester& requester)
{
    for (VMComponent* vm : manager_.GetVMs()) {
        uint16_t start = 0;
        for (;;) {
            uint16_t entries[ILSMStatusRequester::kPageSize] = {};
            uint8_t count = 0;
            // Each request continues where the last page ended. With 40 entries, start 0 brings 31
            // and start 31 brings 9, which ends the VM. With exactly 62, a third request returning
            // none is needed to see the end.
            if (requester.TxGetSystemAttributeRequest(vm->GetAddress(), start, entries, &count) != rc::Success)
                return false;
            // A full page means more may follow; a short one ends the VM.
            if (count < ILSMStatusRequester::kPageSize)
                break;
            // The start index has 16 bits. After a full page at 65534 the sum is 65565, which
            // would wrap to 29 and read the same entries again without end.
            if (uint32_t(start) + count > 0xFFFF)
                break;
            start = static_cast<uint16_t>(start + count);
        }
    }
    return true;
}

} // namespace ky
