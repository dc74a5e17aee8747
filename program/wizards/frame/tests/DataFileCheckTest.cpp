// Which wizard takes which data file, decided from what the file says it
// holds. The Wirelyn and Tarn-HD15 boards share one functional component,
// which lists both: a file that names its board in an enclosure record is
// that board's alone, and a plain register file, which names none, is any
// product's of its component, and is called so by the wizards it is not for.
#include "frame/DataFileCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl {
namespace {

const std::string kShared =
    "<FunctionalComponent><Name>VideoCage</Name>"
    "<Product><ProductDescription><Name>Wirelyn</Name></ProductDescription></Product>"
    "<Product><ProductDescription><Name>Tarn-HD15</Name></ProductDescription></Product>"
    "</FunctionalComponent>";
const std::string kPelder =
    "<FunctionalComponent><Name>Pelder</Name>"
    "<Product><ProductDescription><Name>Pelder</Name></ProductDescription></Product>"
    "</FunctionalComponent>";

std::string Enclosure(const std::string& boards) { return "<EnclosureData>" + boards + "</EnclosureData>"; }
std::string Board(const std::string& name) { return "<Product name=\"" + name + "\"/>"; }

TEST(DataFileCheck, AFileIsTheBoardsItNamesOrElseItsComponentsProducts) {
    const struct {
        const char* what;
        std::string body;       // inside the root element
        const char* served;     // the wizard's board
        std::string refusal;    // empty: the file opens
    } rows[] = {
        {"a Tarn-HD15 file, Wirelyn wizard", kShared + Enclosure(Board("Tarn-HD15")), "Wirelyn",
         "it is a Tarn-HD15 file, not a Wirelyn file"},
        {"a Wirelyn file, Tarn-HD15 wizard", kShared + Enclosure(Board("Wirelyn")), "Tarn-HD15",
         "it is a Wirelyn file, not a Tarn-HD15 file"},
        {"a Wirelyn file, Wirelyn wizard", kShared + Enclosure(Board("Wirelyn")), "Wirelyn", ""},
        {"a Tarn-HD15 file, Tarn-HD15 wizard", kShared + Enclosure(Board("Tarn-HD15")), "Tarn-HD15", ""},
        {"an enclosure of both boards, Wirelyn wizard", kShared + Enclosure(Board("Tarn-HD15") + Board("Wirelyn")),
         "Wirelyn", ""},
        {"a plain register file of the shared component, Wirelyn wizard", kShared, "Wirelyn", ""},
        {"a plain register file of the shared component, Tarn-HD15 wizard", kShared, "Tarn-HD15", ""},
        {"a plain register file of another component, Wirelyn wizard", kPelder, "Wirelyn",
         "it is a Pelder file, not a Wirelyn file"},
        // It does not say which of its component's products it was saved
        // for: it is named by all of them, as each of them opens it.
        {"a plain register file of the shared component, Pelder wizard", kShared, "Pelder",
         "it is a Wirelyn or Tarn-HD15 file, not a Pelder file"},
        {"an enclosure of both boards, Pelder wizard", kShared + Enclosure(Board("Tarn-HD15") + Board("Wirelyn")),
         "Pelder", "it is a Tarn-HD15 and Wirelyn file, not a Pelder file"},
        {"two enclosures of one board, Pelder wizard",
         kShared + Enclosure(Board("Tarn-HD15")) + Enclosure(Board("Tarn-HD15")), "Pelder",
         "it is a Tarn-HD15 file, not a Pelder file"},
    };
    const fs::path file = fs::temp_directory_path() / ("data_file_check_" + std::to_string(::getpid()) + ".xml");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        { std::ofstream(file) << "<TindrelData version=\"2.6.0\"><VID>7A31</VID>" << row.body << "</TindrelData>\n"; }
        EXPECT_EQ(DataFileCheck::Refusal(file.string(), {row.served}, row.served), row.refusal);
    }
    fs::remove(file);
}

} // namespace
} // namespace tdl
