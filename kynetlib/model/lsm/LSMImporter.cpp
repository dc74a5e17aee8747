/*
 * Reads an LSM file or text and replays it as calls on an LSMBuilder. ImportFile checks the
 * version line first, ImportText has none; both then go to ParseSections, which runs three readers
 * over the same stretch of the stream: participants, VMs and global presets. Each reader searches
 * for its own header word and ignores other lines, while inside a VM the meaning of a line comes
 * from its position. Failures return false with a text in lastError_, and whatever the builder
 * received before the failure stays there.
 */
#include "LSMImporter.h"

#include "DelimiterParser.h"
#include "LSMBuilder.h"

#include "stack/diag/HexText.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ky {

namespace {
constexpr char kDelimiter = '|';
const char kSuccess[] = "Success";
const char kVersionError[] = "LSM file version not supported";

// A failed conversion throws std::runtime_error.
template <class T>
T Convert(const std::string& field)
{
    T value{};
    FromHexString(field, value);
    return value;
}

// The builder takes a channel count from a list, so a count of 3 is passed as {1, 2, 3}.
std::vector<uint16_t> OneTo(uint16_t count)
{
    std::vector<uint16_t> list(count);
    for (uint16_t i = 0; i < count; ++i)
        list[i] = static_cast<uint16_t>(i + 1);
    return list;
}

// Each section reader starts at the same place and leaves the stream there.
class Rewind {
public:
    explicit Rewind(std::istream& in) : in_(in), start_(in.tellg()) {}
    ~Rewind()
    {
        // The flags must be cleared first, because seekg does nothing on a stream whose failbit is
        // set. This also erases the trace of an over-long line, which is why tooLong_ remembers it
        // separately.
        in_.clear();
        in_.seekg(start_);
    }

private:
    std::istream& in_;
    std::istream::pos_type start_;
};
} // namespace

// Takes characters straight from the stream buffer up to a newline, which is consumed but not
// stored. An empty line counts as Read, since its newline was seen; a last line without a newline
// is also Read, and the call after it returns End. One trailing carriage return is removed, so
// both line-ending styles give the same text.
LSMImporter::Line LSMImporter::ReadLine(std::istream& in, std::string& line)
{
    line.clear();
    if (!in)
        return Line::End;
    std::streambuf* buffer = in.rdbuf();
    using Traits = std::istream::traits_type;
    bool any = false;
    for (;;) {
        const Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(std::ios::eofbit);
            break;
        }
        any = true;
        if (c == '\n')
            break;
        // A line of exactly kMaxLine characters still passes. The failbit makes later calls return
        // End, so the current reader stops soon instead of taking the rest of the line for a new
        // one.
        if (line.size() >= kMaxLine) {
            tooLong_ = true;
            in.setstate(std::ios::failbit);
            return Line::TooLong;
        }
        line.push_back(Traits::to_char_type(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any ? Line::Read : Line::End;
}

void LSMImporter::Import(const char* path)
{
    const std::string text = path != nullptr ? path : "";
    // On failure this general message replaces the more exact one that ImportFile left.
    if (!ImportFile(text, builder_))
        lastError_ = "Error importing file " + text;
}

bool LSMImporter::ImportFile(std::string path, LSMBuilder* builder)
{
    // Binary mode keeps stream positions exact for Rewind; ReadLine deals with carriage returns
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        lastError_ = "Unable to open file " + path;
        return false;
    }
    if (builder == nullptr) {
        lastError_ = "No builder given for file " + path;
        return false;
    }
    // Also catches what the builder throws from calls that the section readers do not guard
    // themselves, such as DefineVM.
    try {
        if (!ReadVersion(in))
            return false;
        return ParseSections(in, builder);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

bool LSMImporter::ImportText(std::string text, LSMBuilder* builder)
{
    if (builder == nullptr)
        return false;
    // Only the first 1023 characters are parsed; a section cut off there is read as far as it
    // goes.
    if (text.size() > 1023)
        text.resize(1023);
    std::istringstream in(text);
    try {
        return ParseSections(in, builder);
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

// For "Version|0.0.1" the first token is skipped and the remainder is split at the dots into 0, 0
// and 1. The patch part must convert but its value does not matter: 0.0.7 is accepted, 0.1.0 is
// refused.
bool LSMImporter::ReadVersion(std::istream& in)
{
    std::string line;
    ReadLine(in, line);
    DelimiterParser fields(kDelimiter, line);
    fields.NextToken();
    DelimiterParser parts('.', fields.Remainder());
    const std::string majorText = parts.NextToken();
    const std::string minorText = parts.NextToken();
    const std::string patchText = parts.Remainder();
    uint8_t major, minor;
    try {
        major = Convert<uint8_t>(majorText);
        minor = Convert<uint8_t>(minorText);
        Convert<uint8_t>(patchText);
    } catch (const std::exception&) {
        lastError_ = kVersionError;
        return false;
    }
    if (major != 0 || minor != 0)
        return false;  // a version of another layout: refused, the last error left as it was
    return true;
}

bool LSMImporter::ParseSections(std::istream& in, LSMBuilder* builder)
{
    if (builder == nullptr)
        return false;
    tooLong_ = false;
    in.clear();
    // All three readers run; a later reader's "Success" must not hide the
    // error of an earlier one, so the first failure's text is kept.
    std::string firstError;
    auto run = [&](auto reader) {
        Rewind rewind(in);
        const bool ok = reader();
        if (!ok && firstError.empty())
            firstError = lastError_.empty() ? "Invalid LSM file." : lastError_;
        return ok;
    };
    // Participants go first because the builder expects every node before the first VM.
    const bool participants = run([&] { return ParseParticipants(in, *builder); });
    const bool vms = run([&] { return ParseVMSection(in, *builder); });
    const bool globals = run([&] { return ParseGlobalPresets(in); });
    // Takes precedence over the readers' results: after an over-long line a reader sees an
    // ordinary end of input and may well report success.
    if (tooLong_) {
        lastError_ = "Line too long in LSM file (more than " + std::to_string(kMaxLine) + " characters).";
        return false;
    }
    if (!firstError.empty())
        lastError_ = firstError;
    return participants && vms && globals;
}

// Matches the word anywhere in a line and leaves that line in the caller's string, with the stream
// just after it. Lines of other sections are passed over, as their hex fields contain none of the
// words searched for.
bool LSMImporter::FindSection(std::istream& in, const char* word, std::string& line)
{
    while (ReadLine(in, line) == Line::Read)
        if (line.find(word) != std::string::npos)
            return true;
    return false;
}

bool LSMImporter::HasDelimiter(const std::string& line)
{
    if (line.find(kDelimiter) != std::string::npos)
        return true;
    lastError_ = std::string("Invalid syntax, delimiter '") + kDelimiter + "' not found.";
    return false;
}

bool LSMImporter::ParseParticipants(std::istream& in, LSMBuilder& builder)
{
    std::string line;
    // A missing section is not an error; the import goes on with no participants.
    if (!FindSection(in, "Participants", line))
        return true;
    if (!HasDelimiter(line))
        return false;
    DelimiterParser fields(kDelimiter, line);
    fields.NextToken();
    // The list ends at the first empty field, which the delimiter after the last address produces.
    while (!fields.PeekToken().empty()) {
        uint32_t address;
        try {
            address = Convert<uint32_t>(fields.NextToken());
        } catch (const std::exception& e) {
            lastError_ = std::string("Invalid content found in ") + "Participants" + " list." + e.what();
            return false;
        }
        builder.AddParticipant(address, {}, {}, 0);
    }
    lastError_ = kSuccess;
    return true;
}

bool LSMImporter::ParseVMSection(std::istream& in, LSMBuilder& builder)
{
    std::string line;
    // Each search continues where the previous VM's last preset ended. No VM at all counts as
    // success, while the first faulty one ends the section.
    while (FindSection(in, "VM", line)) {
        if (!HasDelimiter(line))
            return false;
        if (!ParseVM(in, builder, line))
            return false;
    }
    lastError_ = kSuccess;
    return true;
}

bool LSMImporter::ParseVM(std::istream& in, LSMBuilder& builder, const std::string& header)
{
    uint32_t address;
    uint16_t inputs, outputs, presets;
    try {
        DelimiterParser fields(kDelimiter, header);
        fields.NextToken();
        address = Convert<uint32_t>(fields.NextToken());
        inputs = Convert<uint16_t>(fields.NextToken());
        outputs = Convert<uint16_t>(fields.NextToken());
        presets = Convert<uint16_t>(fields.NextToken());
        // Converted only so that a header with a missing or malformed field is refused.
        Convert<uint16_t>(fields.NextToken());  // flags: not used
    } catch (const std::exception&) {
        lastError_ = "Invalid syntax in VM header.";
        return false;
    }
    builder.DefineVM(30, address, nullptr, nullptr);
    builder.SetVMIO(0, OneTo(inputs), 0, 0);
    builder.SetVMIO(1, OneTo(outputs), 0, 0);

    std::string skipped;
    // One line is skipped after the header, after the inputs and after the outputs, without
    // looking at its content. With 2 inputs and 1 output the order is: skip, 2 aspi lines, skip, 1
    // aspi line, skip, presets. An empty block still has its skipped line, so a file without it
    // would shift everything after it.
    ReadLine(in, skipped);
    if (!ParseChannels(in, builder, inputs, "Invalid syntax in input aspi."))
        return false;
    ReadLine(in, skipped);
    if (!ParseChannels(in, builder, outputs, "Invalid syntax in output aspi."))
        return false;
    ReadLine(in, skipped);
    for (uint16_t p = 0; p < presets; ++p)
        if (!ParseLocalPreset(in, builder)) {
            lastError_ = "Invalid syntax in local preset.";
            return false;
        }
    return true;
}

// The line's position gives the channel index, from 0. An empty line yields an empty list and
// still uses up its index, so a missing channel does not move those after it. Input and output
// blocks are read alike, because the builder takes the kind from the first aspi.
bool LSMImporter::ParseChannels(std::istream& in, LSMBuilder& builder, uint16_t count, const char* what)
{
    std::string line;
    for (uint16_t k = 0; k < count; ++k) {
        if (ReadLine(in, line) != Line::Read) {
            lastError_ = what;
            return false;
        }
        std::vector<uint32_t> aspis;
        try {
            DelimiterParser fields(kDelimiter, line);
            while (!fields.PeekToken().empty())
                aspis.push_back(Convert<uint32_t>(fields.NextToken()));
        } catch (const std::exception&) {
            lastError_ = what;
            return false;
        }
        try {
            builder.AddChannel(k, std::move(aspis));
        } catch (const std::exception& e) {
            // A refusal by the builder keeps its own text after the general one, unlike a field
            // that fails to convert.
            lastError_ = std::string(what) + " " + e.what();
            return false;
        }
    }
    return true;
}

bool LSMImporter::ParseLocalPreset(std::istream& in, LSMBuilder& builder)
{
    try {
        std::string line;
        if (ReadLine(in, line) != Line::Read)
            return false;
        DelimiterParser fields(kDelimiter, line);
        const uint16_t number = Convert<uint16_t>(fields.NextToken());
        // Defined before the switches are read, because the calls below add to the current preset;
        // a fault further down leaves it partly filled.
        builder.DefineLocalPreset(number, nullptr, nullptr);
        const uint16_t switches = Convert<uint16_t>(fields.NextToken());
        for (uint16_t s = 0; s < switches; ++s) {
            if (ReadLine(in, line) != Line::Read)
                return false;
            DelimiterParser sides(kDelimiter, line);
            const uint16_t input = Convert<uint16_t>(sides.NextToken());
            const uint16_t output = Convert<uint16_t>(sides.NextToken());
            // 0xFFFF marks a side that is not connected: 0xFFFF with output 3 adds output 3 alone,
            // input 2 with 0xFFFF adds input 2 alone, and 2 with 3 adds a switch.
            if (input == 0xFFFF)
                builder.AddPresetOutputs({output});
            else if (output == 0xFFFF)
                builder.AddPresetInputs({input});
            else
                builder.AddPresetSwitch(input, {output});
        }
        // Consumes the empty line that closes the preset; the result is not checked, so a file may
        // end right here.
        ReadLine(in, line);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Checks the syntax of the global presets without passing anything to the builder. Unlike the VM
// section it goes on after a fault, so result stays false and lastError_ holds the text of the
// last fault found.
bool LSMImporter::ParseGlobalPresets(std::istream& in)
{
    bool result = true;
    std::string line;
    while (FindSection(in, "Global", line)) {
        if (!HasDelimiter(line)) {
            result = false;
            continue;
        }
        DelimiterParser fields(kDelimiter, line);
        fields.NextToken();
        try {
            Convert<uint8_t>(fields.NextToken());  // the global preset's index
        } catch (const std::exception&) {
            lastError_ = "Invalid syntax in global preset.";
            result = false;
            continue;
        }
        LSMStateTableList tables;  // read, then discarded
        if (!ExtractState(in, tables))
            result = false;
    }
    if (result)
        lastError_ = kSuccess;
    return result;
}

bool LSMImporter::ExtractState(std::istream& in, LSMStateTableList& tables)
{
    std::string line;
    uint16_t index = 0;
    // Captures index by reference, so the message names the table once its index has been read and
    // 0 before that.
    auto tableError = [&] {
        lastError_ = "Error in state table " + HexString(index);
        return false;
    };
    if (ReadLine(in, line) != Line::Read)
        return tableError();
    DelimiterParser header(kDelimiter, line);
    const std::string indexText = header.NextToken();
    uint16_t count;
    try {
        index = Convert<uint16_t>(indexText);
    } catch (const std::exception&) {
        return tableError();
    }
    // Only table 0 is defined; a higher index is refused before its count is read.
    if (index >= 1) {
        lastError_ = "state table exists for undefined system property " + indexText;
        return false;
    }
    try {
        count = Convert<uint16_t>(header.NextToken());
    } catch (const std::exception&) {
        return tableError();
    }
    LSMStateTable table;
    // The count covers entries, not lines, since the exporter wraps long tables: a count of 5 can
    // be met by a line of 3 and a line of 2. An empty line uses up none of the count, and the loop
    // still ends because each pass reads a line or fails.
    while (count > 0) {
        // A file that ends before the announced entries is refused.
        if (ReadLine(in, line) != Line::Read)
            return tableError();
        DelimiterParser entries(kDelimiter, line);
        // Entries beyond the announced count on the last line are ignored.
        while (count > 0 && !entries.PeekToken().empty()) {
            DelimiterParser entry('=', entries.NextToken());
            try {
                const uint32_t key = Convert<uint32_t>(entry.NextToken());
                const uint32_t value = Convert<uint32_t>(entry.Remainder());
                // A repeated key overwrites the earlier value yet still counts as an entry, so the
                // table can hold fewer entries than announced.
                table[key] = PVSource(value);
            } catch (const std::exception&) {
                return tableError();
            }
            --count;
        }
    }
    tables.push_back(std::move(table));
    return true;
}

} // namespace ky
