#pragma once
// Whose settings a data file holds, read from the file alone: the boards its
// enclosure records name, or, in a file without one (a plain register file),
// every product of its functional component. The one rule every door that
// opens a data file applies before any version rule: a file of another
// product is refused as that product's, whatever its version. GUI thread only.
#include "xml/XmlElement.h"

#include <string>
#include <vector>

namespace tdl {

class DataFileOwner {
public:
    // root: the root element of a data file with one functional component.
    explicit DataFileOwner(const plat::XmlElement& root);

    // The products, each once, in file order.
    const std::vector<std::string>& Products() const { return products_; }
    // True when the file holds the settings of one of the products.
    bool HoldsAnyOf(const std::vector<std::string>& products) const;
    // "a Pelder file, not a Wirelyn file": the products held (joined by
    // "and" for the boards the file names, "or" for a plain register file;
    // the component's name when it lists none), then the product served.
    std::string NotOf(const std::string& served) const;

private:
    std::vector<std::string> products_;
    std::string owners_;
};

} // namespace tdl
