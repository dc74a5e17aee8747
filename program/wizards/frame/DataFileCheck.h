#pragma once
// Whether a wizard can take a data file, decided from the file alone before
// any of it reaches the settings or the board: it must be XML, a data file,
// hold the settings of one of the products the wizard serves (the boards its
// enclosure records name; a file without one, the products of its component),
// and be of a version the program reads. The reason is the operator's: the system's text
// for a file that cannot be read, the parser's for one that is not XML.
#include <string>
#include <vector>

namespace tdl {

class DataFileCheck {
public:
    // Why the file at path cannot be opened by a wizard that serves the
    // products named (served: what the wizard calls its board, for the text);
    // empty when it can.
    static std::string Refusal(const std::string& path, const std::vector<std::string>& products,
                               const std::string& served);
};

} // namespace tdl
