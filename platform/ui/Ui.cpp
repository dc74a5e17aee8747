/*
 * Holds the process's one service in a function-local static and fills it on first use.
 * CurrentUiService builds the fallback only while the slot is empty, so a service installed before
 * the first prompt keeps the environment script from being read here.
 */
#include "ui/Ui.h"

#include "ui/ScriptedUiService.h"
#include "ui/UiTranscript.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {

std::shared_ptr<UiService>& Installed() {
    static std::shared_ptr<UiService> service;
    return service;
}

std::shared_ptr<UiService> MakeFallback() {
    const char* script = std::getenv("TINDREL_UI_SCRIPT");
    // A variable set to the empty text counts as unset.
    if (script && *script)
        return ScriptedUiService::FromFileOrExit(script, UiTranscript::FromEnvironment());
    std::fprintf(stderr, "No UI service installed: prompts cannot be answered.\n");
    return std::make_shared<ScriptedUiService>(std::vector<std::string>{}, UiTranscript::FromEnvironment());
}

} // namespace

std::shared_ptr<UiService> CurrentUiService() {
    auto& service = Installed();
    if (!service)
        service = MakeFallback();
    return service;
}

UiService& Ui() { return *CurrentUiService(); }

std::shared_ptr<UiService> SetUiService(std::shared_ptr<UiService> service) {
    // Moving out leaves the slot empty, so installing an empty pointer makes the next
    // CurrentUiService build a new fallback.
    auto previous = std::move(Installed());
    Installed() = std::move(service);
    return previous;
}

} // namespace plat
