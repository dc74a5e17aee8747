#pragma once
// Runs the action lines of a scripted run from the Qt event loop: a timer
// takes the next action when the loop is idle and no prompt is pending. The
// timer also fires inside nested (modal) event loops, so a script reaches a
// dialog that a menu command is showing. While a long wait is under way
// (its events are served meanwhile), only "@cancel" and "@wait" lines run.
#include "ui/ScriptedUiService.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <memory>

namespace plat {

class UiScriptDriver : public QObject {
public:
    struct Options {
        int pollMs = 20;                // retry interval while waiting
        int notReadyTimeoutMs = 3000;   // an action whose window does not come fails after this
        int unusedAnswerTimeoutMs = 10000;  // an answer line that no prompt takes fails after this
    };

    UiScriptDriver(std::shared_ptr<ScriptedUiService> service, Options options, QObject* parent = nullptr);
    UiScriptDriver(std::shared_ptr<ScriptedUiService> service, QObject* parent = nullptr)
        : UiScriptDriver(std::move(service), Options{}, parent) {}

    void Start();

private:
    void Step();
    bool Expired(std::size_t line, int timeoutMs);

    std::shared_ptr<ScriptedUiService> service_;
    Options options_;
    QTimer timer_;
    std::size_t waitingLine_ = 0;  // line number whose waiting started at waitStart_
    std::chrono::steady_clock::time_point waitStart_;
};

} // namespace plat
