#pragma once
// A named collection of register and property names; the controller builds
// one per register list of the init file.
#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

class TindlGroup {
public:
    void Name(const std::string& name) { name_ = name; }
    const std::string& Name() const { return name_; }
    void ID(const std::string& id) { id_ = id; }
    const std::string& ID() const { return id_; }
    int16_t RegCount() const { return static_cast<int16_t>(registerNames_.size()); }
    int16_t PropCount() const { return static_cast<int16_t>(propertyNames_.size()); }
    void AddRegister(const std::string& registerName) { registerNames_.push_back(registerName); }
    void AddProperty(const std::string& propertyName) { propertyNames_.push_back(propertyName); }

private:
    std::string name_;
    std::string id_;
    std::vector<std::string> registerNames_;
    std::vector<std::string> propertyNames_;
};

} // namespace tdl
