#pragma once
// The question a view asks before the program ends with changed settings:
// "Save " + the current data file's path + " file before closing". With no
// data file current the path would leave two blanks where the name goes; the
// question then asks about saving the settings to a new file (answering Yes
// asks for its name).
#include <string>

namespace tdl {

class SaveQuestion {
public:
    // path: the current data file, empty when there is none; ending: what
    // the view puts after the question ("?" in the Wirelyn wizard).
    static std::string Text(const std::string& path, const std::string& ending = {});
};

} // namespace tdl
