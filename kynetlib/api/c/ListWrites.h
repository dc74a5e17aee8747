#pragma once
// Which slots of a caller's list a list export wrote. The exports' codes
// and counts do not say it for every list (an underflow copies fewer entries
// than the room, a matrix that is not found leaves its slot), and a caller
// inside the library that copies the results on, the Java interface, must
// copy exactly the written slots and leave the others as its own caller had
// them. The list queries below are the exports of the same names with a
// ListWrites that they mark as they write; the exports call them with one of
// room 0, which marks nothing.
//
// Threads: none of its own; one per call, on the caller's thread.
#include "KynetLib.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ky {

class ListWrites {
public:
    explicit ListWrites(size_t room = 0) : written_(room, false) {}

    void Mark(size_t slot)
    {
        if (slot < written_.size()) written_[slot] = true;
    }
    void MarkFirst(size_t count)
    {
        for (size_t slot = 0; slot < count && slot < written_.size(); ++slot) written_[slot] = true;
    }
    bool Written(size_t slot) const { return slot < written_.size() && written_[slot]; }

private:
    std::vector<bool> written_;
};

namespace lists {

uint32_t VMNumbers(uint32_t* zone, uint16_t* vmNums, uint16_t size, ListWrites& writes);
uint32_t VMs(uint32_t* zone, CVVirtualMatrix* vms, uint16_t size, ListWrites& writes);
uint32_t VMNames(uint32_t* zone, CVNameRow24* names, uint16_t size, ListWrites& writes);
uint32_t VMDescriptions(uint32_t* zone, CVTextRow64* descriptions, uint16_t size, ListWrites& writes);
uint32_t LPNumbers(uint32_t* zone, uint16_t vm, uint16_t* presetNums, uint16_t size, ListWrites& writes);
uint32_t LPs(uint32_t* zone, uint16_t vm, CVLocalPreset* lps, uint16_t size, ListWrites& writes);
uint32_t LPNames(uint32_t* zone, uint16_t vm, CVNameRow24* names, uint16_t size, ListWrites& writes);
uint32_t LPDescriptions(uint32_t* zone, uint16_t vm, CVTextRow64* descriptions, uint16_t size, ListWrites& writes);
uint32_t VCs(uint32_t* zone, uint16_t vm, uint32_t direction, CVVirtualChannel* vcs, uint16_t size, ListWrites& writes);
uint32_t VCNames(uint32_t* zone, uint16_t vm, uint32_t direction, CVNameRow24* names, uint16_t size,
                 ListWrites& writes);
uint32_t VCDescriptions(uint32_t* zone, uint16_t vm, uint32_t direction, CVTextRow64* descriptions, uint16_t size,
                        ListWrites& writes);
uint32_t Nodes(uint32_t* zone, uint32_t productType, CVNode* nodes, uint16_t count, ListWrites& writes);
uint32_t NodeNames(uint32_t* zone, uint32_t productType, CVNameRow24* names, uint16_t count, ListWrites& writes);
uint32_t NodeDescriptions(uint32_t* zone, uint32_t productType, CVTextRow64* descriptions, uint16_t count,
                          ListWrites& writes);
uint32_t DumpStatus(uint32_t* zone, uint16_t vm, uint16_t* statuses, uint16_t size, ListWrites& writes);

} // namespace lists

} // namespace ky
