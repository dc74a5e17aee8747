/*
 * Turns the board IDs found in an enclosure's slots into a list of distinct products, each told
 * which connectors it serves. SetNodeBasics comes first, since it supplies the node type used for
 * lookups and opens the product list. DefineSlotPops then looks up each slot's board, merges slots
 * of the same product and hands out connector numbers.
 */
#include "model/Enclosure.h"

#include "model/RuntimeError.h"
#include "model/TindrelData.h"
#include "text/TextCase.h"

namespace tdl {

Enclosure::Enclosure()
{
    node_.deviceType = corvane::CVProductType_Class_Enclosure;
    slotPops_.assign(1, 0);
}

void Enclosure::SetNodeBasics(const corvane::CVNode& node)
{
    node_ = node;
    products_.clear();
    hasProducts_ = true;
}

// Null means SetNodeBasics has not been called yet, while an empty list means it has but no
// product was found.
const std::vector<Enclosure::KeyedProduct>* Enclosure::GetProducts() const
{
    return hasProducts_ ? &products_ : nullptr;
}

int16_t Enclosure::GetSlotPops(std::vector<int32_t>& boardIds) const
{
    boardIds = slotPops_;
    return slotCount_;
}

void Enclosure::DefineSlotPops(const std::vector<int32_t>& boardIds, int16_t slotCount, TindrelData* dataFile)
{
    // A negative count or a null data file leaves the earlier slots and products as they were.
    if (slotCount < 0 || !dataFile)
        return;
    if (!hasProducts_)
        throw RuntimeError(kErrObjectNotSet);
    if (static_cast<size_t>(slotCount) > boardIds.size())
        throw RuntimeError(plat::kErrSubscript);
    // Holds one entry more than there are slots, so the array is never empty and its last entry
    // stays 0. Callers must go by the returned count, not the size.
    slotPops_.assign(static_cast<size_t>(slotCount) + 1, 0);
    slotCount_ = slotCount;
    // The product that serves each slot, for the connector numbers.
    std::vector<std::shared_ptr<IProduct>> slotProducts(static_cast<size_t>(slotCount));
    for (int16_t s = 0; s < slotCount; ++s) {
        const int32_t boardId = boardIds[static_cast<size_t>(s)];
        std::shared_ptr<IProduct> found;
        // A slot whose board names no product holds 0; one that does keeps
        // its own board ID.
        if (!dataFile->GetProduct(found, boardId, static_cast<corvane::CVProductType>(node_.deviceType)) || !found)
            continue;
        slotPops_[static_cast<size_t>(s)] = boardId;
        std::shared_ptr<IProduct> used;
        // Matching is by name without regard to case, so boards with different IDs but the same
        // product share the first product object found.
        for (const auto& [key, product] : products_)
            if (plat::EqualsNoCase(product->Name(), found->Name()))
                used = product;
        if (!used) {
            // The key is the number of the slot where the product first appeared, counted from 0.
            products_.emplace_back(std::to_string(s), found);
            used = found;
        }
        slotProducts[static_cast<size_t>(s)] = used;
    }
    // Runs after all slots are assigned, because a product's slots need not be adjacent. A product
    // kept from an earlier call that no longer has a slot is given an empty list.
    for (const auto& [key, product] : products_) {
        const int32_t perSlot = product->ConnectorsPerSlot();
        std::vector<int16_t> connectors;
        for (int16_t s = 0; s < slotCount; ++s) {
            if (slotProducts[static_cast<size_t>(s)] != product)
                continue;
            for (int32_t c = 0; c < perSlot; ++c) {
                // Numbers follow the slot's position, so other slots leave gaps. With 4 connectors
                // per slot, a product in slots 0 and 2 gets 1 to 4 and 9 to 12.
                const int32_t number = perSlot * s + c + 1;
                if (number > INT16_MAX)
                    throw RuntimeError(plat::kErrOverflow);
                connectors.push_back(static_cast<int16_t>(number));
            }
        }
        if (connectors.size() > INT16_MAX)
            throw RuntimeError(plat::kErrOverflow);
        product->Init(connectors, static_cast<int16_t>(connectors.size()));
    }
}

} // namespace tdl
