// Native methods of CVControlJPI.
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVControlJPI.h"

#include <algorithm>
#include <vector>

using namespace jpi;

namespace {

// More balance bytes came than the room: the room was filled.
constexpr uint32_t kMoreData = 0xFF028003;

// A Java int list as C entries of type T (the low bits of each element).
template <typename T>
std::optional<std::vector<T>> ReadList(JNIEnv* env, jintArray array)
{
    // Returns no list when the Java array could not be read; callers pass that on as "no code"
    // before they call an export. An empty array is different: it gives an empty list, which is a
    // valid result.
    const auto values = ReadInts(env, array);
    if (!values) return std::nullopt;
    std::vector<T> out(values->size());
    // The cast wraps instead of refusing. For uint16_t, 65537 becomes 1 and -1 becomes 65535; for
    // uint8_t, 300 becomes 44; for int16_t, 65526 becomes -10. The values themselves are left for
    // the export to judge.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<T>((*values)[i]);
    return out;
}

// An empty vector's data() may or may not be null, so the empty case is settled here: the exports
// see a null pointer together with a count of 0. The pointer is valid only while the vector lives
// and is not resized.
template <typename T>
T* Data(std::vector<T>& v) { return v.empty() ? nullptr : v.data(); }

// The frame of the zone-and-list commands: the zone handle, one list of
// 16-bit entries, the export.
template <typename Call>
jobject ListCommand(JNIEnv* env, jobject zone, jintArray list, size_t maxCount, Call&& call)
{
    // maxCount must be the largest value of the count type that `call` casts to, UINT8_MAX or
    // UINT16_MAX. The check here is what makes that cast lossless: with an 8-bit count, a list of
    // 256 entries would otherwise be sent as a count of 0.
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        auto entries = ReadList<uint16_t>(env, list);
        if (!entries) return std::nullopt;
        // A count that does not fit the export's count is refused, never cut.
        if (entries->size() > maxCount) return kBadValue;
        // The list is lent as a non-const reference because the exports take a plain uint16_t
        // pointer. It lives until `call` returns, so the pointer from Data stays good for the
        // whole export call.
        return call(z, *entries);
    });
}

// U16 and U8 cut a single argument to the export's width without refusing it: U16(65536) is 0 and
// U8(-1) is 255. Negative numbers keep their two's complement bits, which is how signed gains
// travel through unsigned parameters.
uint16_t U16(jint v) { return static_cast<uint16_t>(v); }
uint8_t U8(jint v) { return static_cast<uint8_t>(v); }

using GainStep = uint32_t (*)(uint32_t*, uint16_t, uint16_t*, uint8_t, uint8_t);
using GainValue = uint32_t (*)(uint32_t*, uint16_t, uint16_t*, uint8_t, uint8_t, uint16_t);
using AudioSet = uint32_t (*)(uint32_t*, uint16_t, uint8_t, uint16_t, uint8_t, const uint8_t*, const int16_t*);
using AudioGet = uint32_t (*)(uint32_t*, uint16_t, uint8_t, uint16_t, uint8_t, const uint8_t*, uint16_t*);

// Shared by the gain commands that carry no amount: increment, decrement, mute and unmute. They
// differ just in the export passed as `call`, which must have exactly the GainStep signature. That
// signature has an 8-bit count, hence the limit of 255 channels.
jobject GainStepCommand(JNIEnv* env, jobject zone, jint vm, jintArray channels, jint type, GainStep call)
{
    return ListCommand(env, zone, channels, UINT8_MAX, [&](uint32_t* z, std::vector<uint16_t>& c) {
        return call(z, U16(vm), Data(c), static_cast<uint8_t>(c.size()), U8(type));
    });
}

// As GainStepCommand, with an amount added. A negative amount goes out as its 16-bit pattern: -10
// becomes 65526 (0xFFF6). CVRequestGainSetting's wrapper turns the same pattern back into -10.
jobject GainValueCommand(JNIEnv* env, jobject zone, jint vm, jintArray channels, jint type, jint gain, GainValue call)
{
    return ListCommand(env, zone, channels, UINT8_MAX, [&](uint32_t* z, std::vector<uint16_t>& c) {
        return call(z, U16(vm), Data(c), static_cast<uint8_t>(c.size()), U8(type), U16(gain));
    });
}

// Shared by the EQ and tone setters. `first` holds the band numbers as bytes and `second` the
// signed 16-bit values, matched by position. The number of bands decides how many are sent, so
// with 3 bands and 5 values the last two values are ignored.
jobject AudioSetCommand(JNIEnv* env, jobject zone, jint vm, jint b, jint c, jintArray first, jintArray second,
                        AudioSet call)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        auto bands = ReadList<uint8_t>(env, first);
        auto values = ReadList<int16_t>(env, second);
        if (!bands || !values) return std::nullopt;
        // The count is 8 bits wide, and every band needs its value.
        if (bands->size() > UINT8_MAX || values->size() < bands->size()) return kBadValue;
        // The casts of the count are lossless after the check above. With no bands, the band
        // pointer is null and the count 0, while the value pointer may still be valid.
        return call(z, U16(vm), U8(b), U16(c), static_cast<uint8_t>(bands->size()), Data(*bands), Data(*values));
    });
}

// Shared by the EQ and tone getters. `second` is both input and output: its entries fill the
// buffer before the call, and the results replace its first entries afterwards, one for each band.
// Entries past the number of bands are not written.
jobject AudioGetCommand(JNIEnv* env, jobject zone, jint vm, jint b, jint c, jintArray first, jintArray second,
                        AudioGet call)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        auto bands = ReadList<uint8_t>(env, first);
        auto values = ReadList<uint16_t>(env, second);
        if (!bands || !values) return std::nullopt;
        if (bands->size() > UINT8_MAX) return kBadValue;
        // The export writes one value per band: the buffer holds them all.
        values->resize(std::max(values->size(), bands->size()));
        // The resize must come before this call, since it may move the buffer that Data points
        // into. With 3 bands and a Java array of 1 entry, the export still gets room for 3 values.
        const uint32_t code =
            call(z, U16(vm), U8(b), U16(c), static_cast<uint8_t>(bands->size()), Data(*bands), Data(*values));
        // One value per band, written on success only.
        std::vector<int16_t> signedValues(values->begin(), values->begin() + static_cast<std::ptrdiff_t>(bands->size()));
        // The export's values are unsigned 16-bit, and the signed copy restores negative ones:
        // 0xFFF6 reaches Java as -10, not 65526. If the write back fails, no code is returned,
        // even though the request itself succeeded.
        if (code == kSuccess && !WriteEntries(env, second, Data(signedValues), signedValues.size())) return std::nullopt;
        return code;
    });
}

} // namespace


extern "C" {


JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteSwitch(JNIEnv* env, jclass, jobject zone, jint vm, jint input, jint output)
{
    // Nothing has to be read from Java first, so the lambda returns the plain code. Wrappers that
    // can fail on an array name std::optional as their return type, so that they can also return
    // nothing.
    return ZoneCall(env, zone, [&](uint32_t* z) { return CVExecuteSwitch(z, U16(vm), U16(input), U16(output)); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteOneToOne(JNIEnv* env, jclass, jobject zone, jint vm, jintArray inputs,
                                                jintArray outputs)
{
    // ListCommand handles a single list, so this one reads both itself. Both have to be present
    // before their lengths can be compared: 3 inputs with 2 outputs give kBadValue, and nothing is
    // sent.
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        auto in = ReadList<uint16_t>(env, inputs);
        auto out = ReadList<uint16_t>(env, outputs);
        if (!in || !out) return std::nullopt;
        // Pairs: lists of different lengths are refused rather than cut.
        if (in->size() != out->size() || in->size() > UINT16_MAX) return kBadValue;
        return CVExecuteOneToOne(z, U16(vm), Data(*in), Data(*out), static_cast<uint16_t>(in->size()));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteOneToMany(JNIEnv* env, jclass, jobject zone, jint vm, jint input,
                                                 jintArray outputs)
{
    // The export's count is 16 bits wide here, so up to 65535 outputs pass, against 255 in the
    // gain commands. An empty list is not refused at this level: the export gets null and 0 and
    // its answer is returned.
    return ListCommand(env, zone, outputs, UINT16_MAX, [&](uint32_t* z, std::vector<uint16_t>& o) {
        return CVExecuteOneToMany(z, U16(vm), U16(input), Data(o), static_cast<uint16_t>(o.size()));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteOneToAll(JNIEnv* env, jclass, jobject zone, jint vm, jint input)
{
    return ZoneCall(env, zone, [&](uint32_t* z) { return CVExecuteOneToAll(z, U16(vm), U16(input)); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteSourceDisconnect(JNIEnv* env, jclass, jobject zone, jint vm, jintArray inputs)
{
    // The entries are input numbers here and output numbers in CVExecuteDestinationDisconnect. The
    // two wrappers are otherwise alike, so swapping the exports would still compile.
    return ListCommand(env, zone, inputs, UINT16_MAX, [&](uint32_t* z, std::vector<uint16_t>& l) {
        return CVExecuteSourceDisconnect(z, U16(vm), Data(l), static_cast<uint16_t>(l.size()));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteDestinationDisconnect(JNIEnv* env, jclass, jobject zone, jint vm,
                                                             jintArray outputs)
{
    return ListCommand(env, zone, outputs, UINT16_MAX, [&](uint32_t* z, std::vector<uint16_t>& l) {
        return CVExecuteDestinationDisconnect(z, U16(vm), Data(l), static_cast<uint16_t>(l.size()));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteDisconnectAll(JNIEnv* env, jclass, jobject zone, jint vm)
{
    return ZoneCall(env, zone, [&](uint32_t* z) { return CVExecuteDisconnectAll(z, U16(vm)); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteLocalPresets(JNIEnv* env, jclass, jobject zone, jint vm, jintArray presets)
{
    // Several presets go out in one call, in the order of the Java array; duplicates are passed on
    // as they are.
    return ListCommand(env, zone, presets, UINT16_MAX, [&](uint32_t* z, std::vector<uint16_t>& l) {
        return CVExecuteLocalPresets(z, U16(vm), Data(l), static_cast<uint16_t>(l.size()));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteGlobalPreset(JNIEnv* env, jclass, jobject zone, jint preset)
{
    // Takes no vm, unlike the local presets: a single preset number is sent with the zone handle.
    return ZoneCall(env, zone, [&](uint32_t* z) { return CVExecuteGlobalPreset(z, U16(preset)); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteSetGain(JNIEnv* env, jclass, jobject zone, jint vm, jintArray channels,
                                               jint type, jint gain)
{
    return GainValueCommand(env, zone, vm, channels, type, gain, CVExecuteSetGain);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteAdjustGain(JNIEnv* env, jclass, jobject zone, jint vm, jintArray channels,
                                                  jint type, jint step)
{
    // The step takes the place of the gain and is signed in the same way: a step of -5 is passed
    // as 65531. It is the export that tells an absolute gain from a step, not this code.
    return GainValueCommand(env, zone, vm, channels, type, step, CVExecuteAdjustGain);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteIncrementGain(JNIEnv* env, jclass, jobject zone, jint vm, jintArray channels,
                                                     jint type)
{
    return GainStepCommand(env, zone, vm, channels, type, CVExecuteIncrementGain);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteDecrementGain(JNIEnv* env, jclass, jobject zone, jint vm, jintArray channels,
                                                     jint type)
{
    return GainStepCommand(env, zone, vm, channels, type, CVExecuteDecrementGain);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteMuteGain(JNIEnv* env, jclass, jobject zone, jint vm, jintArray channels,
                                                jint type)
{
    return GainStepCommand(env, zone, vm, channels, type, CVExecuteMuteGain);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteUnmuteGain(JNIEnv* env, jclass, jobject zone, jint vm, jintArray channels,
                                                  jint type)
{
    return GainStepCommand(env, zone, vm, channels, type, CVExecuteUnmuteGain);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVRequestGainSetting(JNIEnv* env, jclass, jobject zone, jint vm, jint channel, jint type,
                                                   jintArray gain)
{
    // The result goes through a local value, so the caller's array is touched on success alone;
    // after a failure it keeps what it held. The room is checked first, so a caller with nowhere
    // to put the result causes no request.
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // No room for the result: refused, as C refuses a null pointer.
        if (Length(env, gain) == 0) return kBadValue;
        uint16_t value = 0;
        const uint32_t code = CVRequestGainSetting(z, U16(vm), U16(channel), U8(type), &value);
        // A gain is signed, so the 16 bits are reinterpreted before they widen to a Java int:
        // 65526 is stored as -10. Without the cast Java would see a large positive number.
        if (code == kSuccess && !WriteFirst(env, gain, static_cast<int16_t>(value))) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVRequestStatus(JNIEnv* env, jclass, jobject zone, jint vm, jint output, jintArray status)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        if (Length(env, status) == 0) return kBadValue;
        uint16_t value = 0;
        const uint32_t code = CVRequestStatus(z, U16(vm), U16(output), &value);
        // Written without a signed cast, unlike the gain above: a status is an unsigned number, so
        // 40000 stays 40000 in the Java array.
        if (code == kSuccess && !WriteFirst(env, status, value)) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVRequestDumpStatus(JNIEnv* env, jclass, jobject zone, jint vm, jintArray statuses)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // The array's room, as Room16 gives it, becomes the number of entries asked for, and the
        // buffer starts with the array's present entries.
        auto values = ReadEntries<uint16_t>(env, statuses, Room16(env, statuses));
        if (!values) return std::nullopt;
        // The record has one place for each buffer entry and is handed to both the fill and the
        // copy back. Its size must therefore follow the buffer's.
        ky::ListWrites writes(values->size());
        const uint32_t code =
            ky::lists::DumpStatus(z, U16(vm), Data(*values), static_cast<uint16_t>(values->size()), writes);
        // Delivers decides whether anything is copied, not a comparison with kSuccess as in the
        // gain dump below. The copy is guided by `writes`, so a list that was filled in part does
        // not have to be written back whole. Replacing either with the simpler form would change
        // what the caller sees after a partial answer.
        if (Delivers(code) && !WriteMarked(env, statuses, Data(*values), values->size(), writes)) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVRequestDumpGain(JNIEnv* env, jclass, jobject zone, jint vm, jint type, jintArray gains)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        auto values = ReadEntries<uint16_t>(env, gains, Room16(env, gains));
        if (!values) return std::nullopt;
        // The whole buffer is offered, so the array's length sets how many gains are asked for. No
        // record of single writes is kept here, which is why the copy back is all or nothing.
        const uint32_t code =
            CVRequestDumpGain(z, U16(vm), U8(type), Data(*values), static_cast<uint16_t>(values->size()));
        // Every channel's gain on success; after a failure none is taken.
        std::vector<int16_t> signedValues(values->begin(), values->end());
        // Goes through the signed copy for the same reason as a single gain: 0xFFF6 has to arrive
        // as -10.
        if (code == kSuccess && !WriteEntries(env, gains, Data(signedValues), signedValues.size())) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVRequestMultiStatus(JNIEnv* env, jclass, jobject zone, jint vm, jintArray outputs,
                                                   jintArray statuses)
{
    // ListCommand has already read the outputs and bounded their number to 65535, so the cast of
    // the count below loses nothing. The return type is spelled out because this lambda can also
    // fail on the second array.
    return ListCommand(env, zone, outputs, UINT16_MAX, [&](uint32_t* z, std::vector<uint16_t>& o) -> std::optional<uint32_t> {
        // No room for every output's status: refused before anything is
        // sent, as C refuses a null result buffer with a count (no outputs
        // need none); the caller's array stays as it was.
        if (static_cast<size_t>(Length(env, statuses)) < o.size()) return kBadValue;
        // Sized by the outputs, not by the array: with 4 outputs and room for 10 statuses, 4
        // entries are read, filled and written back, and the other 6 stay untouched.
        auto values = ReadEntries<uint16_t>(env, statuses, o.size());
        if (!values) return std::nullopt;
        const uint32_t code = CVRequestMultiStatus(z, U16(vm), Data(o), static_cast<uint16_t>(o.size()), Data(*values));
        // One status per output on success; a failure stops the export part way.
        if (code == kSuccess && !WriteEntries(env, statuses, Data(*values), values->size())) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteSetEQValues(JNIEnv* env, jclass, jobject zone, jint vm, jint b, jint c,
                                                   jintArray first, jintArray second)
{
    // EQ and tone setters take the same arguments, so the export named here is the one difference
    // between them; the checks live in AudioSetCommand.
    return AudioSetCommand(env, zone, vm, b, c, first, second, CVExecuteSetEQValues);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteSetToneValues(JNIEnv* env, jclass, jobject zone, jint vm, jint b, jint c,
                                                     jintArray first, jintArray second)
{
    return AudioSetCommand(env, zone, vm, b, c, first, second, CVExecuteSetToneValues);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVRequestGetEQValues(JNIEnv* env, jclass, jobject zone, jint vm, jint b, jint c,
                                                   jintArray first, jintArray second)
{
    // As with the setters, the export is the one difference from the tone getter; the sizing and
    // the write back live in AudioGetCommand.
    return AudioGetCommand(env, zone, vm, b, c, first, second, CVRequestGetEQValues);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVRequestGetToneValues(JNIEnv* env, jclass, jobject zone, jint vm, jint b, jint c,
                                                     jintArray first, jintArray second)
{
    return AudioGetCommand(env, zone, vm, b, c, first, second, CVRequestGetToneValues);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVExecuteSetBalance(JNIEnv* env, jclass, jobject zone, jint vm, jint b, jint c,
                                                  jintArray values)
{
    // Does not use ListCommand, whose entries are 16 bits wide: balance values are bytes here, so
    // -10 goes out as 0xF6. More than 255 of them are refused, as the count is one byte.
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        auto bytes = ReadList<uint8_t>(env, values);
        if (!bytes) return std::nullopt;
        if (bytes->size() > UINT8_MAX) return kBadValue;
        return CVExecuteSetBalance(z, U16(vm), U8(b), U16(c), static_cast<uint8_t>(bytes->size()), Data(*bytes));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVRequestGetBalance(JNIEnv* env, jclass, jobject zone, jint vm, jint b, jint c,
                                                  jintArray count, jintArray values)
{
    // `count` works in both directions: its first entry gives the room in `values` on the way in
    // and receives the number of bytes stored on the way out.
    return CountedZoneCall(env, zone, count, [&](uint32_t* z) -> std::optional<uint32_t> {
        const auto room = ReadInts(env, count);
        if (!room) return std::nullopt;
        // The room keeps its low 8 bits, so 260 counts as 4. The buffer is made with this same cut
        // number, so the length given to the export and the memory behind it agree.
        uint8_t length = U8((*room)[0]);
        auto bytes = ReadEntries<uint8_t>(env, values, length);
        if (!bytes) return std::nullopt;
        const uint32_t code = CVRequestGetBalance(z, U16(vm), U8(b), U16(c), &length, Data(*bytes));
        // The export may change length, so it is not trusted as a size for the copy: the smaller
        // of it and the buffer's size is used. If length came back as 6 for a buffer of 4, 4 bytes
        // would be copied and nothing read past the end.
        const size_t written = std::min<size_t>(length, bytes->size());
        std::vector<int8_t> signedBytes(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(written));
        // length: the bytes written (also when more came than the room).
        if (code == kSuccess || code == kMoreData) {
            // The bytes are stored before the count, so a failed write of the values leaves the
            // count as the caller set it. On kMoreData both are still written, and the code itself
            // tells the caller that the list is not complete.
            if (!WriteEntries(env, values, Data(signedBytes), signedBytes.size())) return std::nullopt;
            if (!WriteFirst(env, count, static_cast<jint>(written))) return std::nullopt;
        }
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVSetSignalProcessingParameterRequest(
    JNIEnv* env, jclass, jobject zone, jint address, jint direction, jint aspi, jint sigProcID, jint paramID,
    jint width, jint count, jintArray value)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        auto bytes = ReadList<uint8_t>(env, value);
        if (!bytes) return std::nullopt;
        // The request sends width x count bytes: the array must hold them all.
        const size_t needed = static_cast<size_t>(static_cast<uint8_t>(width)) * static_cast<uint8_t>(count);
        if (bytes->size() < needed) return kBadValue;
        // Drops the bytes beyond width x count. When either is 0 the list becomes empty, and Data
        // then passes a null pointer.
        bytes->resize(needed);
        return CVSetSignalProcessingParameterRequest(
            z, static_cast<uint32_t>(address), static_cast<uint8_t>(direction),
            static_cast<uint16_t>(aspi), static_cast<uint16_t>(sigProcID), static_cast<uint16_t>(paramID),
            static_cast<uint8_t>(width), static_cast<uint8_t>(count), Data(*bytes));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVControlJPI_CVGetSignalProcessingParameterRequest(
    JNIEnv* env, jclass, jobject zone, jint address, jint direction, jint aspi, jint sigProcID, jint paramID,
    jint width, jint count, jintArray value)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        const size_t needed = static_cast<size_t>(static_cast<uint8_t>(width)) * static_cast<uint8_t>(count);
        // Checked before the request, so that an array too short for the answer is refused without
        // any traffic. The array's old contents are not read: they play no part in the request.
        if (static_cast<size_t>(Length(env, value)) < needed) return kBadValue;
        // The buffer starts as zeros and has exactly the size that width and count promise to the
        // export, with the same cut to 8 bits as in the set request.
        std::vector<uint8_t> bytes(needed);
        const uint32_t code = CVGetSignalProcessingParameterRequest(
            z, static_cast<uint32_t>(address), static_cast<uint8_t>(direction),
            static_cast<uint16_t>(aspi), static_cast<uint16_t>(sigProcID), static_cast<uint16_t>(paramID),
            static_cast<uint8_t>(width), static_cast<uint8_t>(count), Data(bytes));
        if (code == kSuccess) {
            // Each byte widens as unsigned, so 0xFF arrives as 255 and not -1, unlike the signed
            // bytes of the balance request. Entries of the Java array past width x count keep
            // their values.
            std::vector<jint> out(bytes.begin(), bytes.end());
            if (!WriteInts(env, value, out.data(), out.size())) return std::nullopt;
        }
        return code;
    });
}

} // extern "C"
