/*
 * Compares and copies source values; a clone keeps the origins that the comparison ignores.
 */
#include "PVSource.h"

namespace ky {

bool PVSource::Equals(const LSMPropertyValue* other) const
{
    const auto* source = dynamic_cast<const PVSource*>(other);
    return source != nullptr && source->value_ == value_;
}

LSMPropertyValue* PVSource::Clone() const
{
    return new PVSource(*this);
}

} // namespace ky
