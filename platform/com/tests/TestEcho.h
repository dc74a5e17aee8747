#pragma once
// Interface of the test class that the test plug-in library offers.
#include <string>

namespace plat_test {

class __attribute__((visibility("default"))) ITestEcho {
public:
    virtual ~ITestEcho() = default;
    virtual std::string Echo(const std::string& text) = 0;
};

} // namespace plat_test
