#pragma once
// One enclosure of the switching system: its node record, the board ID in
// each slot, and one product object per product name with the connectors it
// serves. A slot holding a known board keeps that board's own ID, any other
// slot holds 0; the connector numbers of a product cover every slot that
// holds a board of its name.
#include "CorvaneTypes.h"
#include "model/IProduct.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tdl {

class TindrelData;

class Enclosure {
public:
    // A product of the collection with the key it was added under.
    using KeyedProduct = std::pair<std::string, std::shared_ptr<IProduct>>;

    Enclosure();

    std::string Name() const { return node_.name; }
    int32_t KynetAddress() const { return node_.kynetID; }
    int32_t EnclosureType() const { return node_.deviceType; }
    // Asks the data file for the product of each slot's board ID and builds
    // the products and their connector numbers. Nothing happens with a
    // negative count or no data file; SetNodeBasics must have run before.
    void DefineSlotPops(const std::vector<int32_t>& boardIds, int16_t slotCount, TindrelData* dataFile);
    // Copies the record and starts an empty product collection.
    void SetNodeBasics(const corvane::CVNode& node);
    // Null until SetNodeBasics.
    const std::vector<KeyedProduct>* GetProducts() const;
    // The slot count; `boardIds` gets one entry per slot and a last 0.
    int16_t GetSlotPops(std::vector<int32_t>& boardIds) const;
    std::string Description() const { return node_.description; }
    std::string ProductQualifier() const { return std::to_string(node_.productQualifier); }
    std::string Version() const { return node_.Version; }
    std::string DeviceType() const { return std::to_string(static_cast<int32_t>(node_.deviceType)); }

private:
    corvane::CVNode node_;
    bool hasProducts_ = false;
    std::vector<KeyedProduct> products_;
    std::vector<int32_t> slotPops_;
    int16_t slotCount_ = 0;
};

} // namespace tdl
