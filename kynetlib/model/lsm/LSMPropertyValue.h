#pragma once
// Value of one system property (abstract).

namespace ky {

class LSMPropertyValue {
public:
    virtual ~LSMPropertyValue() = default;
    virtual bool Equals(const LSMPropertyValue* other) const = 0;
    // A new value owned by the caller.
    virtual LSMPropertyValue* Clone() const = 0;
};

} // namespace ky
