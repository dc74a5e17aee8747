#pragma once
// A wake-up that a blocking poll can wait on beside its descriptor: Signal
// from any thread makes the descriptor readable until Clear. Used by loops
// that must end when asked, without a thread ever being killed.
namespace plat {

class WakeEvent {
public:
    WakeEvent();  // throws std::system_error when no eventfd can be made
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    void Signal();
    void Clear();
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace plat
