#include "DependencyCheck.h"

#include "com/ClassFactory.h"
#include "com/ComValue.h"
#include "error/ProgramError.h"
#include "model/Globals.h"
#include "ui/Ui.h"

#include <exception>

namespace tdl {

namespace {

constexpr const char* kXmlStop = "Stopping execution. Unable to load ChilkatXML ActiveX component. ";
constexpr const char* kCorvaneStop = "Stopping execution. Unable to load Corvane.System ActiveX component. ";

} // namespace

std::string DependencyCheck::HintFor(const std::string& programFolder) {
    return "Try running the registerActiveX_<OS version>.bat in " + programFolder + "/../Depends.";
}

bool DependencyCheck::Fail(std::string text) {
    failure_ = std::move(text);
    plat::Ui().Message(failure_);
    return false;
}

std::string DependencyCheck::FailureForError(const std::string& component, int32_t number,
                                             const std::string& description) const {
    std::string text = component + " Last error is: " + description + ". ";
    if (number == plat::kErrFileNotFound) {
        text += std::string(" Inability to find a file/dll may indicate incorrect versions of dependent files/dll as well.") +
                " Tindrel dependencies are listed in Tindrel_Versions.htm found in the" +
                " installation folder or on the distribution CD.";
    } else {
        text += hint_ + ". ";
    }
    return text;
}

bool DependencyCheck::Run() {
    failure_.clear();
    std::string message = "Dependency check:  Found ChilkatXML ";
    try {
        const plat::ComPtr xml = plat::ClassFactory::CreateObject(kXmlClass);
        const std::string version = xml->Invoke("Version", {}).AsString();
        message += version;
        if (!VersionAtLeast(version, kXmlMinimum)) return Fail(message + ", Require " + kXmlMinimum);
    } catch (const plat::ProgramError& e) {
        return Fail(FailureForError(kXmlStop, e.Number(), e.Description()));
    } catch (const std::exception& e) {
        return Fail(FailureForError(kXmlStop, 0, e.what()));
    }

    message = "Dependency check:  Found Corvane ";
    try {
        const plat::ComPtr system = plat::ClassFactory::CreateObject(kSystemClass);
        message += system->Invoke("Version", {}).AsString();
        const plat::ComValue args[] = {plat::ComValue("1"), plat::ComValue("1"), plat::ComValue("11")};
        if (!system->Invoke("MinimumVersion", args).AsBoolean())
            return Fail(message + ", Require " + kCorvaneMinimum);
    } catch (const plat::ProgramError& e) {
        return Fail(FailureForError(kCorvaneStop, e.Number(), e.Description()));
    } catch (const std::exception& e) {
        return Fail(FailureForError(kCorvaneStop, 0, e.what()));
    }
    return true;
}

} // namespace tdl
