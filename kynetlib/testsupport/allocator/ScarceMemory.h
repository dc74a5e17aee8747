#pragma once
// Memory that runs out, for real, for the code under test: a test program
// that links this replaces its operator new and delete, and while a
// ScarceMemory scope is open on a thread, that thread's allocations after
// the number granted fail (operator new throws std::bad_alloc, its nothrow
// form returns null). Other threads allocate as usual. Not shipped.
namespace ky::test {

class ScarceMemory {
public:
    explicit ScarceMemory(long granted);
    ~ScarceMemory();
    ScarceMemory(const ScarceMemory&) = delete;
    ScarceMemory& operator=(const ScarceMemory&) = delete;
};

} // namespace ky::test
