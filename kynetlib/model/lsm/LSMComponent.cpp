/*
 * Holds the identity that the model's components share: it is fixed at construction, has no
 * setters, and equality compares exactly these four values, nothing a derived class adds.
 */
#include "LSMComponent.h"

namespace ky {

LSMComponent::LSMComponent() : name_("Default"), description_("Default"), number_(0), kind_(lsmkind::None) {}

LSMComponent::LSMComponent(uint32_t kind, uint32_t number, std::string name, std::string description)
    : name_(std::move(name)), description_(std::move(description)), number_(number), kind_(kind)
{
}

void LSMComponent::Update(const LSMChangeSet&) {}

bool LSMComponent::operator==(const LSMComponent& other) const
{
    return number_ == other.number_ && name_ == other.name_ && description_ == other.description_ &&
           kind_ == other.kind_;
}

} // namespace ky
