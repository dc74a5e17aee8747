#pragma once
// Reads an LSM file into an LSMBuilder. Every field is checked: a field that
// is not the hexadecimal number it should be, a line missing where a count
// says one stands, or a builder error refuses the file with false and a last
// error text; nothing is read past the end of the file or of a line. Lines
// may be of any length up to kMaxLine characters (longer: refused).
//
// The three section readers (participants, VMs, global presets) each start
// again after the version line, so sections may stand in any order. A failed
// read leaves in the builder what it was given; callers discard the builder.
// One thread at a time per importer.
#include "LSMStateTable.h"

#include <cstdint>
#include <istream>
#include <string>

namespace ky {

class LSMBuilder;

class LSMImporter {
public:
    static constexpr size_t kMaxLine = 1 << 20;

    LSMImporter() = default;
    explicit LSMImporter(LSMBuilder* builder) : builder_(builder) {}
    virtual ~LSMImporter() = default;

    // ImportFile with the constructor's builder; on failure the last error
    // becomes "Error importing file " and the path.
    virtual void Import(const char* path);
    virtual bool ImportFile(std::string path, LSMBuilder* builder);
    // The section readers over a text without a version line.
    virtual bool ImportText(std::string text, LSMBuilder* builder);
    virtual bool ParseSections(std::istream& in, LSMBuilder* builder);
    // Reads one state table (header line, then its announced entries).
    virtual bool ExtractState(std::istream& in, LSMStateTableList& tables);

    std::string GetLastError() const { return lastError_; }

private:
    enum class Line { Read, End, TooLong };
    Line ReadLine(std::istream& in, std::string& line);
    bool ReadVersion(std::istream& in);
    // Reads up to a line containing the word; false at the end of the file.
    bool FindSection(std::istream& in, const char* word, std::string& line);
    bool HasDelimiter(const std::string& line);
    bool ParseParticipants(std::istream& in, LSMBuilder& builder);
    bool ParseVMSection(std::istream& in, LSMBuilder& builder);
    bool ParseVM(std::istream& in, LSMBuilder& builder, const std::string& header);
    bool ParseChannels(std::istream& in, LSMBuilder& builder, uint16_t count, const char* what);
    bool ParseLocalPreset(std::istream& in, LSMBuilder& builder);
    bool ParseGlobalPresets(std::istream& in);

    std::string lastError_;
    LSMBuilder* builder_ = nullptr;
    bool tooLong_ = false;
};

} // namespace ky
