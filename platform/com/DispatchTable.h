#pragma once
// The name table behind a class's Invoke: member names (matched without
// regard to case, as late binding does) with their argument counts and the
// call that converts the arguments and runs the member.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "com/ComValue.h"
#include "error/ProgramError.h"
#include "text/TextCase.h"

namespace plat {

inline constexpr int32_t kErrNoSuchMember = 438;      // object doesn't support this property or method
inline constexpr int32_t kErrWrongArgumentCount = 450;

template <typename T>
class DispatchTable {
public:
    using Call = std::function<ComValue(T&, std::span<const ComValue>)>;
    struct Member {
        std::string name;
        size_t minArgs;
        size_t maxArgs;
        Call call;
    };

    DispatchTable(std::initializer_list<Member> members) : members_(members) {}

    ComValue Invoke(T& object, std::string_view className, std::string_view member,
                    std::span<const ComValue> args) const {
        // A property's get and let share the name and differ in their
        // argument counts: the first row that takes this many arguments runs.
        const auto named = [&](const Member& m) { return EqualsNoCase(m.name, member); };
        const auto source = [&] { return std::string(className) + "::" + std::string(member); };
        if (std::none_of(members_.begin(), members_.end(), named)) {
            throw ProgramError(kErrNoSuchMember, source(), "Object doesn't support this property or method");
        }
        const auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) {
            return named(m) && args.size() >= m.minArgs && args.size() <= m.maxArgs;
        });
        if (it == members_.end()) {
            throw ProgramError(kErrWrongArgumentCount, source(),
                               "Wrong number of arguments or invalid property assignment");
        }
        return it->call(object, args);
    }

private:
    std::vector<Member> members_;
};

} // namespace plat
