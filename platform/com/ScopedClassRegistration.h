#pragma once
// Replaces (or, given nullopt, removes) one class of the process-wide table
// for the lifetime of this object and then puts the previous row back. Tests
// use it to make a class creation fail or to point it at another file.
#include <optional>
#include <string>

#include "com/ClassRegistry.h"

namespace plat {

class ScopedClassRegistration {
public:
    ScopedClassRegistration(std::string className, std::optional<ClassRegistration> registration)
        : className_(std::move(className)), previous_(ClassRegistry::Instance().Find(className_)) {
        Apply(std::move(registration));
    }
    ~ScopedClassRegistration() { Apply(std::move(previous_)); }

    ScopedClassRegistration(const ScopedClassRegistration&) = delete;
    ScopedClassRegistration& operator=(const ScopedClassRegistration&) = delete;

private:
    void Apply(std::optional<ClassRegistration> registration) {
        if (registration) ClassRegistry::Instance().Register(className_, std::move(*registration));
        else ClassRegistry::Instance().Unregister(className_);
    }

    std::string className_;
    std::optional<ClassRegistration> previous_;
};

} // namespace plat
