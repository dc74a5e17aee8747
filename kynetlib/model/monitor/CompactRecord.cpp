#include "model/monitor/CompactRecord.h"

#include "AsyncEnumNames.h"

#include <algorithm>
#include <cstring>

namespace ky {

namespace {

constexpr size_t kList = CVAsyncUpdate::kListSize;
constexpr size_t kMessage = CVAsyncError::kMsgSize;

// Writes fields one after the other (a null target only counts the bytes).
class Writer {
public:
    explicit Writer(uint8_t* to) : to_(to) {}
    template <typename T>
    void Field(const T& value) { Bytes(&value, sizeof value); }
    // The entries up to the last one that is not zero, after their number.
    template <typename T>
    void List(const T* entries, size_t capacity)
    {
        size_t n = capacity;
        while (n > 0 && entries[n - 1] == T{}) --n;
        Field(static_cast<uint8_t>(n));
        Bytes(entries, n * sizeof(T));
    }
    size_t Size() const { return size_; }

private:
    void Bytes(const void* from, size_t n)
    {
        if (to_ != nullptr) std::memcpy(to_ + size_, from, n);
        size_ += n;
    }

    uint8_t* to_;
    size_t size_ = 0;
};

class Reader {
public:
    explicit Reader(const uint8_t* from) : from_(from) {}
    template <typename T>
    void Field(T& value) { Bytes(&value, sizeof value); }
    // The entries kept, then zeros to the end of the list.
    template <typename T>
    void List(T* entries, size_t capacity)
    {
        uint8_t n = 0;
        Field(n);
        Bytes(entries, n * sizeof(T));
        std::fill(entries + n, entries + capacity, T{});
    }

private:
    void Bytes(void* to, size_t n)
    {
        std::memcpy(to, from_, n);
        from_ += n;
    }

    const uint8_t* from_;
};

// Lists of at most 255 entries are counted in a byte.
static_assert(kList <= 255 && kMessage <= 255);

// The fields of each part in the order of the compact form, walked alike
// by writing (const parts) and reading, so that the two cannot disagree.
template <typename Io, typename Header>
void HeaderFields(Io& io, Header& h)
{
    io.Field(h.to);
    io.Field(h.from);
    io.Field(h.msgClass);
    io.Field(h.version);
}

template <typename Io, typename Update>
void UpdateFields(Io& io, Update& u)
{
    io.Field(u.to);
    io.Field(u.from);
    io.Field(u.msgClass);
    io.Field(u.version);
    io.Field(u.updateType);
    io.Field(u.vm);
    io.Field(u.gainType);
    io.Field(u.gainSetting);
    io.Field(u.inputCount);
    io.Field(u.outputCount);
    io.Field(u.presetCount);
    io.List(u.inputs, kList);
    io.List(u.outputs, kList);
    io.List(u.presets, kList);
}

template <typename Io, typename Error>
void ErrorFields(Io& io, Error& e)
{
    io.Field(e.errorType);
    io.Field(e.errRefinement);
    io.Field(e.errClass);
    io.Field(e.errCode);
    io.Field(e.pduLength);
    io.List(e.errMsg, kMessage);
}

void Write(Writer& w, const CVAsyncData& record)
{
    w.Field(static_cast<uint8_t>(record.dataType));
    HeaderFields(w, *record.header);
    if (record.dataType == StatusUpdate)
        UpdateFields(w, *static_cast<const CVAsyncUpdate*>(record.data));
    else
        ErrorFields(w, *static_cast<const CVAsyncError*>(record.data));
}

} // namespace

bool CompactRecord::Keeps(const CVAsyncData& record) noexcept
{
    return record.header != nullptr && record.data != nullptr &&
           (record.dataType == StatusUpdate || record.dataType == ErrorUpdate);
}

CompactRecord::CompactRecord(const CVAsyncData& record)
{
    if (!Keeps(record)) return;
    Writer count(nullptr);
    Write(count, record);
    bytes_ = std::make_unique_for_overwrite<uint8_t[]>(count.Size());
    Writer w(bytes_.get());
    Write(w, record);
}

const CVAsyncData* CompactRecord::Expand(Expanded& into) const noexcept
{
    if (!bytes_) return nullptr;
    Reader r(bytes_.get());
    uint8_t type = 0;
    r.Field(type);
    into.header = CVAsyncHeader{};
    HeaderFields(r, into.header);
    into.data.header = &into.header;
    into.data.dataType = type;
    if (type == StatusUpdate) {
        UpdateFields(r, into.update);
        into.data.data = &into.update;
    } else {
        ErrorFields(r, into.error);
        into.data.data = &into.error;
    }
    return &into.data;
}

} // namespace ky
