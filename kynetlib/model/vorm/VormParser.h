#pragma once
// Reads the token stream of one Vorm file and calls one builder operation per
// construct, in file order. Names of virtual matrices and nodes resolve through
// two symbol tables of the parser (known from their declaration to the end of
// the file); keyword words resolve through the builder's keyword tables.
//
// The first error ends the parse: std::runtime_error with the text
// "line %d: '%s': %s" (line number, text of the last token read, message), cut
// to 79 characters; for an unknown name or keyword word the text is that word.
// Builder calls made before the error stay made.
//
// The language has no nesting, so the parse needs no recursion; every number
// list holds at most kMaxListLength numbers (a range such as 0..65535 is
// expanded), so a small hostile file cannot make the parser allocate without
// bound. One parse per object, on one thread.
#include "model/vorm/VormBuilder.h"
#include "model/vorm/VormToken.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace ky {

class VormScanner;

class VormParser {
public:
    static constexpr uint32_t kUnknownSymbol = 0x80000000u;
    // As many numbers as 16 bits can tell apart.
    static constexpr size_t kMaxListLength = 65536;

    explicit VormParser(VormScanner& scanner);

    // Parses to the end of the input; 0 when the file is accepted. Every
    // failure is thrown.
    int Parse(VormBuilder& builder);

private:
    using SymbolTable = std::unordered_map<std::string, uint32_t>;

    static void DeclareSymbol(const char* name, uint32_t value, SymbolTable& table);
    static uint32_t LookupSymbol(const char* name, const SymbolTable& table);
    uint32_t CheckSymbol(VormBuilder& builder, const char* name, int table);
    [[noreturn]] void VormParseError(const char* message);
    [[noreturn]] void VormParseError(const char* message, const std::string& tokenText);
    [[noreturn]] void SyntaxError();

    int Peek();
    VormTokenValue Take();
    VormTokenValue Expect(int token);
    bool AtName();
    bool AtNodeRef();

    // Statements.
    void NamespaceSetting();
    void VmDefinition();
    void VmSettings();
    void SignalSet();
    void MappingClasses();
    void VmBody();
    void ChannelItem(bool join);
    void LegacySuffixes();
    void Mappings();
    void LocalPreset();
    void Partition();
    void NodeDeclaration();
    void SerialPort();
    void Topology();
    void TopologyBody();
    void Links();
    void ButtonBinding();
    void SignalStatement();
    void DeviceDescription();

    // Shared constructs.
    const char* Name();
    const char* OptName();
    const char* OptDescription();
    uint32_t NumberValue();
    uint32_t VmRef();
    uint32_t NodeRef();
    uint32_t IoKind();
    uint32_t MappingMode();
    uint8_t Selector();
    void NumberList(VormBuilder::NumberList& list);
    void Members(VormBuilder::NumberList& list);
    void Append(VormBuilder::NumberList& list, uint32_t first, uint32_t last);

    VormScanner& scanner_;
    VormBuilder* builder_ = nullptr;
    bool havePeek_ = false;
    int peek_ = 0;
    VormTokenValue peekValue_;
    SymbolTable vms_;
    SymbolTable nodes_;
    uint32_t mappingNode_ = 0;
    uint32_t defaultMappingMode_ = 2;
};

} // namespace ky
