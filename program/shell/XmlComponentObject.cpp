/*
 * Looks the member up in a table built once, on the first call, and shared by every instance; its
 * one entry returns kVersion.
 */
#include "XmlComponentObject.h"

#include "com/DispatchTable.h"

namespace tdl {

plat::ComValue XmlComponentObject::Invoke(std::string_view member, std::span<const plat::ComValue> args) {
    static const plat::DispatchTable<XmlComponentObject> table{
        {"Version", 0, 0, [](XmlComponentObject&, std::span<const plat::ComValue>) { return plat::ComValue(kVersion); }},
    };
    return table.Invoke(*this, "ChilkatXml", member, args);
}

} // namespace tdl
