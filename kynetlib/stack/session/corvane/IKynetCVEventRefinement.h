#pragma once
// The product side of a session's event sending (product replies and
// events to nodes). The request decoders hold it for their handlers; the
// operations come with the event refinement of the product session.
namespace ky {

class IKynetCVEventRefinement {
public:
    virtual ~IKynetCVEventRefinement() = default;
};

}  // namespace ky
