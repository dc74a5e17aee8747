/*
 * Gives the interface its default wait and the tables that turn answers into script words and
 * button sets into answers. BeginWait only stores the factory in a handle. The handle's first Show
 * runs it, and later calls go to the window it made.
 */
#include "ui/UiService.h"

namespace plat {
namespace {

// Shows the form's own window at the first Show and passes everything on.
class LazyWaitWindow : public WaitWindow {
public:
    explicit LazyWaitWindow(std::function<std::unique_ptr<WaitWindow>()> make) : make_(std::move(make)) {}
    void Show(const std::string& what, int seconds) override {
        // When the factory returns nothing, window_ stays empty and the next Show tries again; an
        // empty factory is not called.
        if (!window_ && make_) window_ = make_();
        if (window_) window_->Show(what, seconds);
    }
    // Before a window exists there is nothing to press, so the answer is false.
    bool Cancelled() const override { return window_ && window_->Cancelled(); }

private:
    std::function<std::unique_ptr<WaitWindow>()> make_;
    std::unique_ptr<WaitWindow> window_;
};

} // namespace

std::unique_ptr<WaitWindow> UiService::BeginWait(const std::string&,
                                                 const std::function<std::unique_ptr<WaitWindow>()>& make) {
    // The handle keeps its own copy of the factory, because Show may run after the caller's
    // argument is gone.
    return std::make_unique<LazyWaitWindow>(make);
}

const char* MsgAnswerText(MsgAnswer answer) {
    switch (answer) {
    case MsgAnswer::OK: return "OK";
    case MsgAnswer::Cancel: return "Cancel";
    case MsgAnswer::Abort: return "Abort";
    case MsgAnswer::Retry: return "Retry";
    case MsgAnswer::Ignore: return "Ignore";
    case MsgAnswer::Yes: return "Yes";
    case MsgAnswer::No: return "No";
    case MsgAnswer::Dismissed: return "<dismiss>";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::vector<MsgAnswer> MsgAnswersOf(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OK: return {MsgAnswer::OK};
    case MsgButtons::OKCancel: return {MsgAnswer::OK, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    case MsgButtons::YesNoCancel: return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::YesNo: return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::RetryCancel: return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    return {MsgAnswer::OK};
}

} // namespace plat
