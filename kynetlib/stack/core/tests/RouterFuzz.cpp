// Raw bytes entering the router from the link, with sessions on a node, a
// group and the library's own address attached.
#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/IKynetSessionEndpoint.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Touches every byte it is given, so that a wrong length shows under ASan.
class TouchingSession : public ky::IKynetSessionEndpoint {
public:
    explicit TouchingSession(uint32_t address) : address_(address) {}
    void OnShortMessage(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint16_t, uint8_t n,
                        const uint8_t* d) override { Touch(n, d); }
    void OnReply(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint16_t, uint8_t n,
                 const uint8_t* d) override { Touch(n, d); }
    void OnRequest(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint8_t, uint8_t n,
                   const uint8_t* d) override { Touch(n, d); }
    void OnGroupRequest(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, uint8_t, uint8_t n,
                        const uint8_t* d) override { Touch(n, d); }
    uint32_t GetAddress() const override { return address_; }
    uint32_t GetLocalAddress() const override { return local_; }
    void SetTxProtocol(ky::IKynetTxProtocol*) override {}
    void SetLocalAddress(uint32_t local) override { local_ = local; }
    unsigned sum = 0;

private:
    void Touch(uint8_t n, const uint8_t* d)
    {
        for (uint8_t i = 0; i < n; ++i)
            sum += d[i];
    }
    uint32_t address_;
    uint32_t local_ = 0;
};

struct Stack {
    ky::test::ScriptedMediator mediator;
    ky::KynetSocketManager manager{0x00FFDFFA, &mediator};
    TouchingSession node{0x105}, group{0x80000002}, all{0x80FFFFFF};
    Stack()
    {
        manager.ActivateSession(&node);
        manager.ActivateSession(&group);
        manager.ActivateSession(&all);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Stack* stack = new Stack;
    // Split the input over two segments, as a frame may hand it up.
    const size_t split = size / 3;
    std::vector<uint8_t> copy(data, data + size);  // exact size: reads past it are caught
    ky::PktBuffer second(copy.data() + split, uint32_t(size - split));
    ky::PktBuffer first(copy.data(), uint32_t(split), &second);
    ky::PktBuffer* packet = &first;
    stack->manager.GetRouter().Receive(&packet);
    return 0;
}
