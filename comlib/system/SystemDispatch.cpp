// System's late-bound table: every member by name, in the order of the
// class's interface. Optional arguments take their defaults when missing or
// empty. Arrays and ByRef arguments come as ComValue arrays and reference
// cells; records as arrays of their fields in declaration order.
#include <vector>

#include "com/DispatchTable.h"
#include "system/System.h"

namespace corvane {
namespace {

using plat::ComValue;
using Args = std::span<const ComValue>;

// An argument counts as given when its index lies inside the span and its value is not Empty, so a
// caller can skip a middle argument by passing Empty. The bounds test has to stay first: with two
// arguments, Given(a, 2) is false before a[2] is touched.
bool Given(Args a, size_t i) { return i < a.size() && !a[i].IsEmpty(); }
int16_t Int(Args a, size_t i, int16_t fallback) { return Given(a, i) ? a[i].AsInteger() : fallback; }
int32_t Long(Args a, size_t i, int32_t fallback) { return Given(a, i) ? a[i].AsLong() : fallback; }
bool Bool(Args a, size_t i, bool fallback) { return Given(a, i) ? a[i].AsBoolean() : fallback; }
std::string Text(Args a, size_t i, const char* fallback) { return Given(a, i) ? a[i].AsString() : fallback; }
// Reads the value as an Integer first, so that a number outside a byte is noticed before it is
// narrowed: 256 or -1 raises Overflow instead of wrapping to 0 or 255. The fallback passes through
// the same test.
uint8_t Byte(Args a, size_t i, uint8_t fallback) {
    const int16_t value = Int(a, i, fallback);
    if (value < 0 || value > 255) throw plat::ProgramError(plat::kErrOverflow, "System", "Overflow");
    return static_cast<uint8_t>(value);
}

// Copies the caller's array, converting element by element, so the System methods work on a vector
// of their own. What a method changes in it reaches the caller only when the handler stores it
// back.
std::vector<int16_t> Integers(const ComValue& array) {
    std::vector<int16_t> values;
    for (const auto& element : array.Elements()) values.push_back(element.AsInteger());
    return values;
}

// Elements() hands out a modifiable list even through a const ComValue, which is how results get
// into the caller's array. assign replaces the whole content, so the array takes the length of
// values: ten elements that receive three results end as three, and an empty result empties the
// array.
template <typename T>
void Store(const ComValue& array, const std::vector<T>& values) {
    auto& elements = array.Elements();
    elements.assign(values.begin(), values.end());
}

// Replaces all fields at once instead of patching them, so a handler must pass the complete list
// in the record's order. A field left out would shift the later ones for the caller.
void StoreRecord(const ComValue& record, std::vector<ComValue> fields) { record.Elements() = std::move(fields); }

// Tolerates a record shorter than expected: an index past its end yields an Empty value instead of
// reading outside the list.
ComValue Field(const ComValue& record, size_t i) {
    const auto& fields = record.Elements();
    return i < fields.size() ? fields[i] : ComValue();
}

using Table = plat::DispatchTable<System>;
using M = Table::Member;

} // namespace

// Finds the member by name and lets its handler turn the arguments into typed values, call the
// method on this object and wrap the result. A new method needs an entry here before this table
// can reach it.
plat::ComValue System::Invoke(std::string_view member, std::span<const plat::ComValue> args) {
    // Built once, on the first call, and shared by all System objects; that works because the
    // handlers capture nothing and receive the object as s. The two numbers after a name are the
    // fewest and the most arguments. Handlers index a[i] directly only below the first number and
    // read optional arguments through the defaulting helpers, so lowering a minimum means changing
    // the handler too.
    static const Table table{
        M{"OpenSerialZone", 0, 3,
          [](System& s, Args a) {
              // Without arguments this becomes OpenSerialZone(1, 9600, true). The first default is
              // 1 here, while OpenEthernetZone below falls back to 0.
              return ComValue(s.OpenSerialZone(Int(a, 0, 1), static_cast<CVControlBaudRate>(Long(a, 1, 9600)),
                                               Bool(a, 2, true)));
          }},
        M{"OpenEthernetZone", 0, 2,
          [](System& s, Args a) { return ComValue(s.OpenEthernetZone(Int(a, 0, 0), Long(a, 1, -1))); }},
        M{"OpenConfigFile", 1, 1, [](System& s, Args a) { return ComValue(s.OpenConfigFile(a[0].AsString())); }},
        M{"OpenIPZone", 3, 4,
          [](System& s, Args a) {
              return ComValue(s.OpenIPZone(a[0].AsString(), a[1].AsString(), a[2].AsString(), Long(a, 3, 3500)));
          }},
        M{"CloseZone", 0, 1,
          [](System& s, Args a) {
              // The method has no result, but the handler still has to return a ComValue, so the
              // caller gets Empty.
              s.CloseZone(Int(a, 0, 0));
              return ComValue();
          }},
        M{"SetLogFilePath", 0, 3,
          [](System& s, Args a) {
              return ComValue(s.SetLogFilePath(Text(a, 0, "c:\\"), Bool(a, 1, true), Text(a, 2, ".acp")));
          }},
        M{"LogFilePath", 0, 0, [](System& s, Args) { return ComValue(s.LogFilePath()); }},
        M{"DefaultLogFilePath", 0, 0, [](System& s, Args) { return ComValue(s.DefaultLogFilePath()); }},
        M{"PingDevice", 1, 2, [](System& s, Args a) { return ComValue(s.PingDevice(a[0].AsLong(), Int(a, 1, 0))); }},
        M{"RebootDevice", 1, 2,
          [](System& s, Args a) {
              s.RebootDevice(a[0].AsLong(), Int(a, 1, 0));
              return ComValue();
          }},
        M{"Version", 0, 0, [](System& s, Args) { return ComValue(s.Version()); }},
        M{"DefaultVM", 1, 1,
          [](System& s, Args a) {
              // The name stands in the table twice, told apart by the number of arguments: one
              // sets the value, none reads it. The two ranges must not overlap; moduleName follows
              // the same pattern.
              s.DefaultVM(a[0].AsLong());
              return ComValue();
          }},
        M{"DefaultVM", 0, 0, [](System& s, Args) { return ComValue(s.DefaultVM()); }},
        M{"SetMessageText", 2, 5,
          [](System& s, Args a) {
              return ComValue(
                  s.SetMessageText(a[0].AsLong(), a[1].AsString(), Int(a, 2, 1), Int(a, 3, 50), Int(a, 4, 0)));
          }},
        M{"LastErrorMsg", 0, 0, [](System& s, Args) { return ComValue(s.LastErrorMsg()); }},
        M{"lastError", 0, 0, [](System& s, Args) { return ComValue(s.lastError()); }},
        M{"TranslateReturnType", 1, 1,
          [](System& s, Args a) { return ComValue(s.TranslateReturnType(a[0].AsDouble())); }},
        M{"GetVMNumbers", 1, 2,
          [](System& s, Args a) {
              std::vector<int16_t> numbers;
              // The count is the result and the numbers travel through a local vector into a[0].
              // The store also runs when the query gives 0, so the caller's old entries do not
              // survive a failure: for a zone that is not open the vector is still empty, and so
              // is the array afterwards.
              const int16_t count = s.GetVMNumbers(numbers, Int(a, 1, 0));
              Store(a[0], numbers);
              return ComValue(count);
          }},
        M{"GetSingleVM", 2, 3,
          [](System& s, Args a) {
              CVVirtualMatrix vm;
              const bool found = s.GetSingleVM(a[0].AsInteger(), vm, Int(a, 2, 0));
              // The record is written only when the matrix was found; otherwise the caller's
              // fields stay as they were. Description comes before name in this record, as it does
              // in the node record below.
              if (found) {
                  StoreRecord(a[1], {ComValue(vm.number), ComValue(vm.numInputs), ComValue(vm.numOutputs),
                                     ComValue(vm.numPresets), ComValue(vm.description), ComValue(vm.name)});
              }
              return ComValue(found);
          }},
        M{"GetNodeAddresses", 2, 3,
          [](System& s, Args a) {
              std::vector<int32_t> addresses;
              // Here the array is the second argument, so the results go to a[1]; GetVMNumbers and
              // GetLPNumbers have no key in front and use a[0].
              const int16_t count =
                  s.GetNodeAddresses(static_cast<CVProductType>(a[0].AsLong()), addresses, Int(a, 2, 0));
              Store(a[1], addresses);
              return ComValue(count);
          }},
        M{"GetSingleNode", 2, 3,
          [](System& s, Args a) {
              CVNode node;
              const bool found = s.GetSingleNode(a[0].AsLong(), node, Int(a, 2, 0));
              if (found) {
                  // The qualifier is an unsigned byte in CVNode and is widened to an Integer, so
                  // 200 arrives as 200 and not as a negative number.
                  StoreRecord(a[1], {ComValue(node.kynetID), ComValue(static_cast<int32_t>(node.deviceType)),
                                     ComValue(static_cast<int16_t>(node.productQualifier)),
                                     ComValue(node.description), ComValue(node.name), ComValue(node.Version)});
              }
              return ComValue(found);
          }},
        M{"GetIOSlotIDs", 2, 3,
          [](System& s, Args a) {
              std::vector<int16_t> ids;
              const int16_t count = s.GetIOSlotIDs(a[0].AsLong(), ids, Int(a, 2, 0));
              Store(a[1], ids);
              return ComValue(count);
          }},
        M{"GetLPNumbers", 1, 3,
          [](System& s, Args a) {
              std::vector<int16_t> numbers;
              // An omitted vm is passed on as -1, here and in the other handlers with an optional
              // vm, and the forwarding methods send that as VM 0. Leaving it out and passing 0
              // therefore have the same effect.
              const int16_t count = s.GetLPNumbers(numbers, Long(a, 1, -1), Int(a, 2, 0));
              Store(a[0], numbers);
              return ComValue(count);
          }},
        M{"ExecuteOneToOne", 3, 5,
          [](System& s, Args a) {
              return ComValue(s.ExecuteOneToOne(Integers(a[0]), Integers(a[1]), a[2].AsInteger(), Long(a, 3, -1),
                                                Int(a, 4, 0)));
          }},
        M{"ExecuteSwitch", 2, 4,
          [](System& s, Args a) {
              return ComValue(s.ExecuteSwitch(a[0].AsInteger(), a[1].AsInteger(), Long(a, 2, -1), Int(a, 3, 0)));
          }},
        M{"ExecuteOneToMany", 3, 5,
          [](System& s, Args a) {
              return ComValue(s.ExecuteOneToMany(a[0].AsInteger(), Integers(a[1]), a[2].AsInteger(), Long(a, 3, -1),
                                                 Int(a, 4, 0)));
          }},
        M{"ExecuteAdjustGain", 4, 6,
          [](System& s, Args a) {
              return ComValue(s.ExecuteAdjustGain(Integers(a[0]), a[1].AsInteger(), a[2].AsInteger(),
                                                  a[3].AsInteger(), Long(a, 4, -1), Int(a, 5, 0)));
          }},
        M{"ExecuteSetGain", 4, 6,
          [](System& s, Args a) {
              return ComValue(s.ExecuteSetGain(Integers(a[0]), a[1].AsInteger(), a[2].AsInteger(), a[3].AsInteger(),
                                               Long(a, 4, -1), Int(a, 5, 0)));
          }},
        M{"ExecuteDecrementGain", 3, 5,
          [](System& s, Args a) {
              return ComValue(s.ExecuteDecrementGain(Integers(a[0]), a[1].AsInteger(), a[2].AsInteger(),
                                                     Long(a, 3, -1), Int(a, 4, 0)));
          }},
        M{"ExecuteIncrementGain", 3, 5,
          [](System& s, Args a) {
              return ComValue(s.ExecuteIncrementGain(Integers(a[0]), a[1].AsInteger(), a[2].AsInteger(),
                                                     Long(a, 3, -1), Int(a, 4, 0)));
          }},
        M{"RequestGainSetting", 3, 5,
          [](System& s, Args a) {
              // The reference cell is read first and written back after the call, whatever the
              // outcome. The method changes gain only on success, so after a failure the cell gets
              // its own value back, now held as an Integer.
              int16_t gain = a[2].AsInteger();
              const bool done = s.RequestGainSetting(a[0].AsInteger(), a[1].AsInteger(), gain, Long(a, 3, -1),
                                                     Int(a, 4, 0));
              a[2].Set(ComValue(gain));
              return ComValue(done);
          }},
        M{"ExecuteDestinationDisconnect", 2, 4,
          [](System& s, Args a) {
              return ComValue(
                  s.ExecuteDestinationDisconnect(Integers(a[0]), a[1].AsInteger(), Long(a, 2, -1), Int(a, 3, 0)));
          }},
        M{"ExecuteSourceDisconnect", 2, 4,
          [](System& s, Args a) {
              return ComValue(
                  s.ExecuteSourceDisconnect(Integers(a[0]), a[1].AsInteger(), Long(a, 2, -1), Int(a, 3, 0)));
          }},
        M{"ExecuteDisconnectAll", 0, 2,
          [](System& s, Args a) { return ComValue(s.ExecuteDisconnectAll(Long(a, 0, -1), Int(a, 1, 0))); }},
        M{"ExecuteOneToAll", 1, 3,
          [](System& s, Args a) {
              return ComValue(s.ExecuteOneToAll(a[0].AsInteger(), Long(a, 1, -1), Int(a, 2, 0)));
          }},
        M{"ExecuteGlobalPreset", 1, 2,
          [](System& s, Args a) { return ComValue(s.ExecuteGlobalPreset(a[0].AsInteger(), Int(a, 1, 0))); }},
        M{"ExecuteLocalPresets", 2, 4,
          [](System& s, Args a) {
              return ComValue(
                  s.ExecuteLocalPresets(Integers(a[0]), a[1].AsInteger(), Long(a, 2, -1), Int(a, 3, 0)));
          }},
        M{"RequestStatus", 2, 4,
          [](System& s, Args a) {
              int16_t status = a[1].AsInteger();
              const bool done = s.RequestStatus(a[0].AsInteger(), status, Long(a, 2, -1), Int(a, 3, 0));
              a[1].Set(ComValue(status));
              return ComValue(done);
          }},
        M{"moduleName", 0, 0, [](System& s, Args) { return ComValue(s.moduleName()); }},
        M{"moduleName", 1, 1,
          [](System& s, Args a) {
              s.moduleName(a[0].AsString());
              return ComValue();
          }},
        M{"MinimumVersion", 3, 3,
          [](System& s, Args a) {
              return ComValue(s.MinimumVersion(a[0].AsInteger(), a[1].AsInteger(), a[2].AsInteger()));
          }},
        M{"MinimumKynetLibVersion", 0, 0, [](System& s, Args) { return ComValue(s.MinimumKynetLibVersion()); }},
        M{"GetSingleVC", 1, 3,
          [](System& s, Args a) {
              CVVirtualChannel channel;
              // Number and direction are the key and are the only fields read from the caller's
              // record. All four are written back even when the result is false, so a name or
              // description the caller had there is replaced in that case too.
              channel.number = Field(a[0], 0).AsInteger();
              channel.direction = Field(a[0], 1).AsInteger();
              const bool found = s.GetSingleVC(channel, Long(a, 1, -1), Int(a, 2, 0));
              StoreRecord(a[0], {ComValue(channel.number), ComValue(channel.direction), ComValue(channel.description),
                                 ComValue(channel.name)});
              return ComValue(found);
          }},
        M{"DebugID", 0, 0, [](System& s, Args) { return ComValue(s.DebugID()); }},
        M{"ConfigSigProcParam", 6, 8,
          [](System& s, Args a) {
              // Direction and width go through Byte, so 256 raises Overflow here, while a width of
              // 5 passes and is refused by the method, which accepts 1 to 4.
              return ComValue(s.ConfigSigProcParam(a[0].AsLong(), Byte(a, 1, 0), a[2].AsLong(), a[3].AsLong(),
                                                   a[4].AsLong(), a[5].AsLong(), Byte(a, 6, 1), Int(a, 7, 0)));
          }},
        M{"GetSigProcParam", 6, 8,
          [](System& s, Args a) {
              int32_t value = a[5].AsLong();
              const bool done = s.GetSigProcParam(a[0].AsLong(), Byte(a, 1, 0), a[2].AsLong(), a[3].AsLong(),
                                                  a[4].AsLong(), value, Byte(a, 6, 1), Int(a, 7, 0));
              a[5].Set(ComValue(value));
              return ComValue(done);
          }},
        M{"GetTrivantNodeState", 4, 5,
          [](System& s, Args a) {
              // The array is read in as well as written, because the method demands at least 18
              // entries on entry. Entries past the eighteenth are carried through unchanged.
              std::vector<int16_t> values = Integers(a[3]);
              const int16_t count = s.GetTrivantNodeState(a[0].AsLong(), static_cast<TrivantStage>(a[1].AsLong()),
                                                          a[2].AsInteger(), values, Int(a, 4, 0));
              Store(a[3], values);
              return ComValue(count);
          }},
        M{"GetTrivantMetrics", 2, 3,
          [](System& s, Args a) {
              CVTrivantMetrics metrics;
              const bool done = s.GetTrivantMetrics(a[0].AsLong(), metrics, Int(a, 2, 0));
              // The caller's record is touched only after success, as in GetSingleVM.
              if (done) {
                  StoreRecord(a[1], {ComValue(metrics.Si), ComValue(metrics.So), ComValue(metrics.k),
                                     ComValue(metrics.ni), ComValue(metrics.no)});
              }
              return ComValue(done);
          }},
        M{"GetNamespaceElement", 4, 5,
          [](System& s, Args a) {
              // The keys are read as Longs because they may reach 65535 and an Integer ends at
              // 32767: a key of 40000 fits only this way. The range check itself is left to the
              // method.
              return ComValue(s.GetNamespaceElement(a[0].AsLong(), a[1].AsInteger(), a[2].AsLong(), a[3].AsLong(),
                                                    Int(a, 4, 0)));
          }},
        M{"GetVMNamespaceElement", 4, 5,
          [](System& s, Args a) {
              return ComValue(s.GetVMNamespaceElement(a[0].AsLong(), a[1].AsInteger(), a[2].AsLong(),
                                                      a[3].AsLong(), Int(a, 4, 0)));
          }},
        M{"EnableFragmentation", 2, 3,
          [](System& s, Args a) {
              return ComValue(s.EnableFragmentation(a[0].AsLong(), a[1].AsBoolean(), Int(a, 2, 0)));
          }},
        M{"CacheOperation", 3, 4,
          [](System& s, Args a) {
              return ComValue(s.CacheOperation(a[0].AsLong(), a[1].AsLong(), a[2].AsLong(), Int(a, 3, 0)));
          }},
        M{"DefineGlobalPreset", 1, 2,
          [](System& s, Args a) { return ComValue(s.DefineGlobalPreset(a[0].AsInteger(), Int(a, 1, 0))); }},
    };
    return table.Invoke(*this, "System", member, args);
}

} // namespace corvane
