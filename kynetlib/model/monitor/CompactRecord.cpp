#include "model/monitor/CompactRecord.h"

#include "AsyncEnumNames.h"

#include <algorithm>
#include <cstring>

namespace ky {

namespace {

constexpr size_t kList = CVAsyncUpdate::kListSize;
constexpr size_t kMessage = CVAsyncError::kMsgSize;

// Entries of a list up to its last one that is not zero.
template <typename T>
size_t Used(const T* entries, size_t capacity)
{
    size_t n = capacity;
    while (n > 0 && entries[n - 1] == T{}) --n;
    return n;
}

// Writes fields one after the other (a null target only counts the bytes).
class Writer {
public:
    explicit Writer(uint8_t* to) : to_(to) {}
    template <typename T>
    void Put(const T& value) { Bytes(&value, sizeof value); }
    void Bytes(const void* from, size_t n)
    {
        if (to_ != nullptr) std::memcpy(to_ + size_, from, n);
        size_ += n;
    }
    size_t Size() const { return size_; }

private:
    uint8_t* to_;
    size_t size_ = 0;
};

class Reader {
public:
    explicit Reader(const uint8_t* from) : from_(from) {}
    template <typename T>
    void Get(T& value) { Bytes(&value, sizeof value); }
    void Bytes(void* to, size_t n)
    {
        std::memcpy(to, from_, n);
        from_ += n;
    }

private:
    const uint8_t* from_;
};

template <typename T>
void PutList(Writer& w, const T* entries, size_t capacity)
{
    const auto n = static_cast<uint8_t>(Used(entries, capacity));
    w.Put(n);
    w.Bytes(entries, n * sizeof(T));
}

template <typename T>
void GetList(Reader& r, T* entries, size_t capacity)
{
    uint8_t n = 0;
    r.Get(n);
    r.Bytes(entries, n * sizeof(T));
    std::fill(entries + n, entries + capacity, T{});
}

// Lists of at most 255 entries are counted in a byte.
static_assert(kList <= 255 && kMessage <= 255);

void Write(Writer& w, const CVAsyncData& record)
{
    const auto type = static_cast<uint8_t>(record.dataType);
    w.Put(type);
    const CVAsyncHeader& h = *record.header;
    w.Put(h.to);
    w.Put(h.from);
    w.Put(h.msgClass);
    w.Put(h.version);
    if (record.dataType == StatusUpdate) {
        const auto& u = *static_cast<const CVAsyncUpdate*>(record.data);
        w.Put(u.to);
        w.Put(u.from);
        w.Put(u.msgClass);
        w.Put(u.version);
        w.Put(u.updateType);
        w.Put(u.vm);
        w.Put(u.gainType);
        w.Put(u.gainSetting);
        w.Put(u.inputCount);
        w.Put(u.outputCount);
        w.Put(u.presetCount);
        PutList(w, u.inputs, kList);
        PutList(w, u.outputs, kList);
        PutList(w, u.presets, kList);
    } else {
        const auto& e = *static_cast<const CVAsyncError*>(record.data);
        w.Put(e.errorType);
        w.Put(e.errRefinement);
        w.Put(e.errClass);
        w.Put(e.errCode);
        w.Put(e.pduLength);
        PutList(w, e.errMsg, kMessage);
    }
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
    r.Get(type);
    into.header = CVAsyncHeader{};
    r.Get(into.header.to);
    r.Get(into.header.from);
    r.Get(into.header.msgClass);
    r.Get(into.header.version);
    into.data.header = &into.header;
    into.data.dataType = type;
    if (type == StatusUpdate) {
        CVAsyncUpdate& u = into.update;
        r.Get(u.to);
        r.Get(u.from);
        r.Get(u.msgClass);
        r.Get(u.version);
        r.Get(u.updateType);
        r.Get(u.vm);
        r.Get(u.gainType);
        r.Get(u.gainSetting);
        r.Get(u.inputCount);
        r.Get(u.outputCount);
        r.Get(u.presetCount);
        GetList(r, u.inputs, kList);
        GetList(r, u.outputs, kList);
        GetList(r, u.presets, kList);
        into.data.data = &u;
    } else {
        CVAsyncError& e = into.error;
        r.Get(e.errorType);
        r.Get(e.errRefinement);
        r.Get(e.errClass);
        r.Get(e.errCode);
        r.Get(e.pduLength);
        GetList(r, e.errMsg, kMessage);
        into.data.data = &e;
    }
    return &into.data;
}

} // namespace ky
