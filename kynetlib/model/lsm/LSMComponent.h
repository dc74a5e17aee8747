#pragma once
// Base of the logical switching model's components: virtual matrices, local
// presets and channels. Components are built on the model's builder thread and
// afterwards used only on the thread that applies received updates; they hold
// no lock.
#include <cstdint>
#include <set>
#include <string>

namespace ky {

class Visitor;
class LSMProperty;

// Kinds of component (LSMComponentKind).
namespace lsmkind {
constexpr uint32_t None = 0;
constexpr uint32_t VirtualMatrix = 1;
constexpr uint32_t LocalPreset = 2;
constexpr uint32_t Input = 3;
constexpr uint32_t Output = 4;
} // namespace lsmkind

// Reserved 16-bit channel values; never channel numbers.
namespace lsmchannel {
constexpr uint32_t None = 0xFFFF;        // disconnected
constexpr uint32_t Fragmented = 0xFFFE;
constexpr uint32_t Unknown = 0xFFFD;
constexpr uint32_t Reserved = 0xFFFC;
} // namespace lsmchannel

// Changed system properties handed to observers; owns its elements (see
// LSMChangeSet.h), ordered by address.
class LSMChangeSet;

class LSMComponent {
public:
    LSMComponent();
    LSMComponent(uint32_t kind, uint32_t number, std::string name, std::string description);
    virtual ~LSMComponent() = default;

    virtual void Accept(Visitor& visitor) = 0;
    virtual void Accept(Visitor& visitor, bool childrenFirst) = 0;
    // System properties changed; the base ignores it.
    virtual void Update(const LSMChangeSet& changes);

    const std::string& GetName() const { return name_; }
    const std::string& GetDescription() const { return description_; }
    uint32_t GetNumber() const { return number_; }
    uint32_t GetKind() const { return kind_; }

    // Number, name, description and kind.
    bool operator==(const LSMComponent& other) const;
    bool operator!=(const LSMComponent& other) const { return !(*this == other); }

private:
    std::string name_;
    std::string description_;
    uint32_t number_;
    uint32_t kind_;
};

} // namespace ky
