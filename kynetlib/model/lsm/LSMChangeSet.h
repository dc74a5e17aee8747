#pragma once
// A set of changed system properties, each at most once, ordered by address;
// it owns them: destroying the set deletes every property in it.
#include "LSMProperty.h"

#include <set>

namespace ky {

class LSMChangeSet {
public:
    LSMChangeSet() = default;
    ~LSMChangeSet() { Clear(); }
    LSMChangeSet(const LSMChangeSet&) = delete;
    LSMChangeSet& operator=(const LSMChangeSet&) = delete;

    // Takes ownership; a property already held stays once.
    void Add(LSMProperty* property) { properties_.insert(property); }
    const std::set<LSMProperty*>& Properties() const { return properties_; }
    bool Empty() const { return properties_.empty(); }
    size_t Size() const { return properties_.size(); }
    void Clear()
    {
        for (LSMProperty* property : properties_)
            delete property;
        properties_.clear();
    }

private:
    std::set<LSMProperty*> properties_;
};

} // namespace ky
