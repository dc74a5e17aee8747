#include "ScarceMemory.h"

#include <cstdlib>
#include <new>

namespace {
// The allocations of this thread still to succeed before every further one
// fails; -1: none fails.
thread_local long t_allocationsLeft = -1;

bool Refused()
{
    if (t_allocationsLeft < 0) return false;
    if (t_allocationsLeft == 0) return true;
    --t_allocationsLeft;
    return false;
}
} // namespace

namespace ky::test {

ScarceMemory::ScarceMemory(long granted) { t_allocationsLeft = granted < 0 ? 0 : granted; }

ScarceMemory::~ScarceMemory() { t_allocationsLeft = -1; }

} // namespace ky::test

void* operator new(std::size_t size)
{
    if (Refused()) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Refused() ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
// Every form of delete pairs with its new (the sanitizers check that they
// match); g++ cannot see that these frees pair with the mallocs above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
