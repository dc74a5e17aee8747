/*
 * Serves register reads and writes from a map, so they need no board. Both first pass through
 * Reach, which grows a virtual store and notes the fill value of that growth; FillOf looks the
 * note up when a read finds no written value.
 */
#include "devices/DemoDevice.h"

#include "model/BitConversions.h"
#include "model/RuntimeError.h"
#include "text/TextCase.h"

#include <algorithm>
#include <cctype>

namespace tdl {

namespace {
constexpr int32_t kReadFill = 1;
constexpr int32_t kWriteFill = 128;
} // namespace

int64_t DemoDevice::IndexOf(int32_t processorId, int32_t parameterId)
{
    return int64_t(processorId) * 100 + parameterId;
}

void DemoDevice::Reach(int32_t processorId, int32_t parameterId, int32_t fill)
{
    if (processorId < 0 || parameterId < 0)
        throw RuntimeError(plat::kErrSubscript);
    // A first write to processor 2, parameter 5 lies at 205, so the store grows to 300 and
    // fills_[300] is 128. A parameter of 100 or more can still lie beyond the new end.
    const int64_t end = (int64_t(processorId) + 1) * 100;
    if (IndexOf(processorId, parameterId) > storeSize_ && end > storeSize_) {
        fills_[end] = fill;
        storeSize_ = end;
    }
}

int32_t DemoDevice::FillOf(int32_t processorId, int32_t parameterId) const
{
    // The first growth ending at or after the position covers it; a position beyond every growth
    // reads 1.
    auto growth = fills_.lower_bound(IndexOf(processorId, parameterId));
    return growth == fills_.end() ? kReadFill : growth->second;
}

void DemoDevice::WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                         int16_t&)
{
    Reach(processorId, parameterId, kWriteFill);
    int32_t value = BytesToLong(data, byteCount);
    store_[{processorId, parameterId}] = value;
}

std::vector<uint8_t> DemoDevice::ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount, int16_t&)
{
    Reach(processorId, parameterId, kReadFill);
    auto found = store_.find({processorId, parameterId});
    int32_t value = found == store_.end() ? FillOf(processorId, parameterId) : found->second;
    std::vector<uint8_t> bytes;
    byteCount = LongToBytes(value, bytes);
    return bytes;
}

bool DemoDevice::connect(int32_t&, int32_t&)
{
    connected_ = true;
    return true;
}

bool DemoDevice::ConnectToPath(const std::string& path)
{
    connected_ = true;
    return plat::Lower(path).find("(0x") != std::string::npos;
}

} // namespace tdl
