/*
 * Holds the nine word tables of the Vorm language and hands them out read-only by number. They are
 * filled once, in the constructor, so they are ready before a parser asks for the first word. Each
 * builder object has its own set.
 */
#include "model/vorm/VormBuilder.h"

#include <stdexcept>
#include <string>

namespace ky {

VormBuilder::VormBuilder()
{
    InitKeywordMaps();
}

VormBuilder::~VormBuilder() = default;

// The reference points into this builder and is valid as long as the builder lives.
const VormBuilder::KeywordMap& VormBuilder::GetKeywordMap(int table) const
{
    if (table < 0 || table >= KeywordTableCount)
        throw std::invalid_argument("invalid symbol table");
    return maps_[table];
}

// The parser has keywords of its own for frontPanel, powerSupply and statusPanel and passes 18, 16
// and 15 directly, so these values must be changed in both places.
void VormBuilder::InitKeywordMaps()
{
    // Several product words share a value; 30 is no product (it marks a
    // virtual matrix).
    maps_[ProductTable] = {
        {"matrix", 1}, {"sorvik", 1}, {"sorvik256", 1}, {"sorvik128", 2},
        {"lumeth", 3}, {"lumeth12x8", 4}, {"lumeth8x8", 5}, {"lumeth8x4", 6},
        {"lumeth8x4cpu32", 7}, {"lumeth8x8cpu32", 8}, {"lumeth12x8cpu32", 9},
        {"gristan", 11}, {"bayFourDA", 12}, {"bayEightA", 10}, {"daverin", 13},
        {"sorvikTarn", 14}, {"baySixteen", 14}, {"frontPanel", 18}, {"statusPanel", 15},
        {"tq32Controller", 24}, {"grid8x4Controller", 25}, {"grid8x8Controller", 26},
        {"grid12x8Controller", 27}, {"tq10Controller", 19}, {"tq20Controller", 23},
        {"rvk3", 28}, {"rvk12", 29}, {"wlm16", 17}, {"zemmit32", 24},
        {"tq15_40key", 20}, {"tq15_32key", 21}, {"tq15_16key", 22},
        {"powerSupply", 16}, {"MSRVM", 34}, {"LoopingVM", 35},
    };
    maps_[SignalTypeTable] = {
        {"audio", 0}, {"video", 1}, {"sync", 2}, {"wideband", 3}, {"ultrawide", 4},
        {"unspecified", 5}, {"hvSync", 6}, {"stereo", 7}, {"none", 8},
        {"serialdigital", 9}, {"serialdigitalaudio", 10}, {"sd_serialdigitalvideo", 11},
        {"hd_serialdigitalvideo", 12}, {"firewire", 13}, {"svideo", 14},
        {"opticaldigital", 15}, {"opticalvideo", 16}, {"opticalaudio", 17}, {"usb", 18},
        {"dvi", 19}, {"sig_422x", 20}, {"sig_422y", 21}, {"tarn_1", 22}, {"tarn_2", 23},
        {"tarn_3", 24}, {"tarn_4", 25}, {"hdmi", 26},
    };
    maps_[DeviceClassTable] = {
        {"custom", 0}, {"VCR", 1}, {"DVD", 2}, {"TV", 3}, {"Computer", 4},
        {"SatelliteReceiver", 5}, {"DocCam", 6}, {"SecurityCam", 7}, {"SCANConverter", 8},
        {"SDI", 9}, {"GenericVideo", 10}, {"TapeDeck", 11}, {"CassetteDeck", 12}, {"CD", 13},
        {"AES/EBU", 14}, {"SP-DIF", 15}, {"DolbyAC3", 16}, {"GenericAudio", 17},
        {"Projector", 18}, {"Monitor", 19}, {"AudioAmplifier", 20}, {"AudioMixer", 21},
        {"AudioProcessor", 22},
    };
    maps_[ButtonKindTable] = {{"source", 0}, {"destination", 1}, {"level", 2}};
    maps_[VmFlagTable] = {
        {"implicit", 0}, {"symmetric", 1}, {"sync", 2}, {"alias", 3}, {"msrvm", 4}, {"looping_vm", 5},
    };
    // Adds vmf_bit6 = 6 up to vmf_bit15 = 15. Must come after the assignment above, which replaces
    // the whole table.
    for (uint32_t bit = 6; bit <= 15; ++bit)
        maps_[VmFlagTable]["vmf_bit" + std::to_string(bit)] = bit;
    maps_[FlowControlTable] = {{"none", 0}, {"hardware", 1}, {"software", 2}, {"both", 3}};
    // The parser also writes the values 0, 1, 2 and 63 directly for the words it scans as
    // keywords; keep both in step. 127 is 63 + 64 and 191 is 63 + 128, the two values of the
    // status flag table.
    maps_[SerialProtocolTable] = {
        {"block232", 0}, {"block422", 1}, {"character422", 2}, {"dynair", 3},
        {"dynair_no_parity", 4}, {"dynair_odd_parity", 5}, {"character232", 63},
        {"character232_noecho", 127}, {"character232_stat", 191},
    };
    maps_[StatusFlagTable] = {{"nostatus", 64}, {"echo", 128}};
    maps_[MappingClassTable] = {{"nodm", 0}, {"transpose", 1}};
    // Adds mcs_bit2 = 2 up to mcs_bit15 = 15, again after the assignment that sets the named
    // words.
    for (uint32_t bit = 2; bit <= 15; ++bit)
        maps_[MappingClassTable]["mcs_bit" + std::to_string(bit)] = bit;
}

} // namespace ky
