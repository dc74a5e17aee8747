#pragma once
// Test helper: installs a scripted UI service answering from the given lines
// and reads back its transcript, one entry of four fields per prompt.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "ui/ScriptedUiService.h"
#include "ui/Ui.h"
#include "ui/UiTranscript.h"

namespace tdl::testing {

class ScriptedUi {
public:
    explicit ScriptedUi(std::vector<std::string> lines)
        : path_(std::filesystem::temp_directory_path() /
                ("tindrel_ui_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".txt")) {
        auto service =
            std::make_shared<plat::ScriptedUiService>(std::move(lines), std::make_shared<plat::UiTranscript>(path_));
        service->SetExitHandler([this](int code) { exitCode_ = code; });
        previous_ = plat::SetUiService(service);
    }
    ~ScriptedUi() {
        plat::SetUiService(previous_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    std::vector<std::array<std::string, 4>> Transcript() const {
        std::vector<std::array<std::string, 4>> entries;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) entries.push_back(plat::UiTranscript::ParseLine(line));
        return entries;
    }
    // The exit code a prompt without an answer asked for; -1 when none did.
    int ExitCode() const { return exitCode_; }

private:
    static inline int counter_ = 0;
    std::string path_;
    std::shared_ptr<plat::UiService> previous_;
    int exitCode_ = -1;
};

} // namespace tdl::testing
