#include "model/Globals.h"

#include "error/ProgramError.h"
#include "model/RuntimeError.h"
#include "process/ProgramEndHandlers.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#ifndef TINDREL_VERSION_MAJOR
#define TINDREL_VERSION_MAJOR 0
#define TINDREL_VERSION_MINOR 0
#define TINDREL_VERSION_PATCH 0
#endif

namespace tdl {

namespace {

std::function<void(FormHandle)>& UnloadHook()
{
    static std::function<void(FormHandle)> hook;
    return hook;
}

std::function<void(const std::string&)>& MessageHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

std::string& MinimumVersion()
{
    static std::string version = "2.4.0";
    return version;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// A version part as a signed 16-bit integer: blanks around it are allowed.
int16_t ToInteger(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        throw RuntimeError(plat::kErrTypeMismatch);
    size_t last = text.find_last_not_of(' ');
    size_t i = first;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i > last)
        throw RuntimeError(plat::kErrTypeMismatch);
    int64_t value = 0;
    for (; i <= last; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw RuntimeError(plat::kErrTypeMismatch);
        value = value * 10 + (text[i] - '0');
        if (value > 40000)
            throw RuntimeError(plat::kErrOverflow);
    }
    if (negative)
        value = -value;
    if (value < INT16_MIN || value > INT16_MAX)
        throw RuntimeError(plat::kErrOverflow);
    return static_cast<int16_t>(value);
}

void ThreeParts(const std::string& text, int16_t out[3])
{
    std::vector<std::string> parts = Split(text, '.');
    for (int i = 0; i < 3; ++i) {
        if (static_cast<size_t>(i) >= parts.size())
            throw RuntimeError(plat::kErrSubscript);
        out[i] = ToInteger(parts[static_cast<size_t>(i)]);
    }
}

} // namespace

bool InDevelopmentEnvironment() { return false; }

void UnloadAllForms(FormHandle keep)
{
    if (UnloadHook())
        UnloadHook()(keep);
}

void EndProgram(int32_t exitCode, FormHandle keep)
{
    // Closing the windows runs their close handlers, and a handler may end the
    // program in turn (closing a wizard ends it with 0): the first code stands.
    static std::optional<int32_t> endingWith;
    if (!endingWith) {
        endingWith = exitCode;
        UnloadAllForms(keep);
    }
    // The process ends at once: no destructors of the program run. The
    // libraries loaded still run their own clean-up (a capture log is put in
    // place), then the buffered output is written out.
    plat::ProgramEndHandlers::EndProcess(*endingWith);
}

std::string AppVersionString()
{
    // Appended piece by piece: the chained operator+ form trips a false
    // -Wrestrict warning in g++ 12 at -O3.
    std::string text = "v";
    text += std::to_string(TINDREL_VERSION_MAJOR);
    text += '.';
    text += std::to_string(TINDREL_VERSION_MINOR);
    text += '.';
    text += std::to_string(TINDREL_VERSION_PATCH);
    return text;
}

bool VersionAtLeast(const std::string& version, const std::string& minimum)
{
    int16_t wanted[3];
    ThreeParts(minimum, wanted);
    int16_t have[3];
    try {
        ThreeParts(version, have);
    } catch (const plat::ProgramError&) {
        return false;
    }
    for (int i = 0; i < 3; ++i)
        if (have[i] != wanted[i])
            return have[i] > wanted[i];
    return true;
}

void LogError(const std::string& description, int32_t number, const std::string& source)
{
    std::FILE* log = std::fopen("TindrelError.log", "a");
    if (!log)
        throw plat::ProgramError(kErrFileAccess, "Globals::LogError", RuntimeErrorText(kErrFileAccess));
    std::fprintf(log, "\n%d raised from %s\n%s\n", number, source.c_str(), description.c_str());
    std::fclose(log);
}

void LogEndingError(const std::string& description, int32_t number, const std::string& source)
{
    std::cerr << "Tindrel: " << description << std::endl;
    try {
        LogError(description, number, source);
    } catch (...) {
    }
}

void LogCurrentError()
{
    std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    try {
        std::rethrow_exception(current);
    } catch (const plat::ProgramError& err) {
        LogError(err.Description(), err.Number(), err.Source());
    } catch (const std::exception& err) {
        LogError(err.what(), 0, "unknown");
    } catch (...) {
        LogError("Unknown error", 0, "unknown");
    }
}

std::string AppPath()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec).string();
    // The program's files stand next to it in the build tree; installed, in
    // the data folder of its prefix.
    const std::filesystem::path folder = exe.parent_path();
    const std::filesystem::path installed = (folder / TINDREL_DATADIR_FROM_BINDIR).lexically_normal();
    if (!std::filesystem::exists(folder / "Tindrel.xml", ec) && std::filesystem::is_directory(installed, ec))
        return installed.string();
    return folder.string();
}

const std::string& MinimumDataFileVersion() { return MinimumVersion(); }

void MinimumDataFileVersion(const std::string& version) { MinimumVersion() = version; }

void SetUnloadAllFormsHook(std::function<void(FormHandle keep)> hook) { UnloadHook() = std::move(hook); }

void SetMessageHook(std::function<void(const std::string& text)> hook) { MessageHook() = std::move(hook); }

void ShowMessage(const std::string& text)
{
    if (MessageHook())
        MessageHook()(text);
    else
        std::cerr << text << '\n';
}

} // namespace tdl
