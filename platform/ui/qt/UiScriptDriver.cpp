#include "ui/qt/UiScriptDriver.h"

namespace plat {

UiScriptDriver::UiScriptDriver(std::shared_ptr<ScriptedUiService> service, Options options, QObject* parent)
    : QObject(parent), service_(std::move(service)), options_(options) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &UiScriptDriver::Step);
}

void UiScriptDriver::Start() { timer_.start(0); }

bool UiScriptDriver::Expired(std::size_t line, int timeoutMs) {
    auto now = std::chrono::steady_clock::now();
    if (waitingLine_ != line) {
        waitingLine_ = line;
        waitStart_ = now;
    }
    return now - waitStart_ >= std::chrono::milliseconds(timeoutMs);
}

void UiScriptDriver::Step() {
    if (!service_->HasLines())
        return;  // the script is done: the program goes on as for an idle operator
    if (service_->PromptActive()) {
        timer_.start(options_.pollMs);
        return;
    }
    const std::size_t line = service_->NextLineNumber();
    if (service_->WaitActive() && !service_->NextRunsDuringWait()) {
        // The line waits for the wait under way to end; its time starts then.
        waitingLine_ = 0;
        timer_.start(options_.pollMs);
        return;
    }
    if (!service_->NextIsAction()) {
        // An answer waits for its prompt, which may come from a timer of the program.
        if (Expired(line, options_.unusedAnswerTimeoutMs))
            service_->FailUnusedAnswer();
        else
            timer_.start(options_.pollMs);
        return;
    }
    auto plan = service_->TakeNextAction();
    switch (plan.status) {
    case ScriptedUiService::ActionPlan::Status::NotReady:
        if (Expired(line, options_.notReadyTimeoutMs))
            service_->FailNextAction(plan.reason);
        else
            timer_.start(options_.pollMs);
        return;
    case ScriptedUiService::ActionPlan::Status::Failed:
        return;
    case ScriptedUiService::ActionPlan::Status::Run:
        break;
    }
    // Schedule the next step first: when the action opens a modal dialog, the
    // script goes on inside that dialog's event loop.
    timer_.start(plan.pauseMs);
    if (plan.run)
        plan.run();
}

} // namespace plat
