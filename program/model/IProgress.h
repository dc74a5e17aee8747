#pragma once
// The sink that long operations report their progress to; the advanced view
// and each wizard window implement it. GUI thread only.
#include <cstdint>

namespace tdl {

class IProgress {
public:
    virtual ~IProgress() = default;
    // A run of maximum - minimum steps, starting at the minimum.
    virtual void SetRange(int32_t maximum, int32_t minimum) = 0;
    virtual void TickProgress(int32_t steps) = 0;
    virtual void Show(bool visible) = 0;
};

} // namespace tdl
