#pragma once
// Test support: runs a save once for each file call that can fail (write,
// a write that makes no progress, fsync, link, close, rename), each time
// over an old file with known bytes, and checks that the save reports the failure and leaves the old file as it was,
// byte for byte, with no temporary file beside it. Prints one row per case:
//   write-failure | <save> | <call> | old file intact | failure reported
#include "FailingFileOps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>

namespace plat {

// Returns true when the save reports success; sets `reason` on failure.
using SaveUnderTest = std::function<bool(std::string& reason)>;

inline std::string ReadAllBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void ExpectOldFileKeptOnWriteFailures(const std::string& saveName, const std::filesystem::path& target,
                                             const SaveUnderTest& save)
{
    // Bytes no save writes: a CR LF, a NUL and a byte above 127 included.
    static const char kOld[] = "previous file\r\n\0\xFF kept whole\n";
    const std::string old(kOld, sizeof kOld - 1);
    const bool unnamed = SupportsUnnamedFiles(target.parent_path());
    for (FailingFileOps::Call call : FailingFileOps::kCalls) {
        if (call == FailingFileOps::Call::Link && !unnamed)
            continue; // a named temporary file needs no link
        const std::string callName = FailingFileOps::Name(call);
        SCOPED_TRACE(saveName + " with a failing " + callName);
        {
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out.write(old.data(), static_cast<std::streamsize>(old.size()));
        }
        std::string reason;
        bool saved = true;
        int failures = 0;
        {
            FailingFileOps failing(call);
            saved = save(reason);
            failures = failing.Failures();
        }
        EXPECT_GT(failures, 0) << "the save never made the " << callName << " call";
        if (call == FailingFileOps::Call::StalledWrite) {
            EXPECT_LT(failures, FailingFileOps::kNoProgressBound)
                << "the save went on writing after a write that made no progress";
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(reason.empty());
        const bool intact = ReadAllBytes(target) == old;
        EXPECT_TRUE(intact);
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
            files += entry.is_regular_file();
        EXPECT_EQ(files, 1) << "a temporary file was left behind";
        std::cout << "write-failure | " << saveName << " | " << callName << " | "
                  << (intact ? "old file intact" : "OLD FILE CHANGED") << " | "
                  << (!saved && !reason.empty() ? "failure reported: " + reason : std::string("NOT REPORTED"))
                  << "\n";
    }
}

} // namespace plat
