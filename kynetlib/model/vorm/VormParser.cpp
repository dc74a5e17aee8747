/*
 * Reads Vorm text by recursive descent with one token of lookahead and turns each construct into
 * builder calls as soon as it is complete, without building a tree. Parse picks a statement by its
 * first token; the statement methods use shared readers for names, references and number lists.
 * Peek, Take and Expect are the way to the scanner. Names of virtual matrices and nodes are
 * remembered as they are declared, so a reference works only after its declaration. Errors are
 * thrown, and calls already made to the builder are not undone.
 */
#include "model/vorm/VormParser.h"

#include "model/vorm/VormScanner.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace ky {

VormParser::VormParser(VormScanner& scanner) : scanner_(scanner) {}

// Returns 0 at the end of the input; every failure leaves by exception. The state is reset first,
// so names from an earlier run are unknown in the next.
int VormParser::Parse(VormBuilder& builder)
{
    builder_ = &builder;
    havePeek_ = false;
    vms_.clear();
    nodes_.clear();
    mappingNode_ = 0;
    defaultMappingMode_ = 2;
    for (;;) {
        switch (Peek()) {
        case VormEnd:
            return 0;
        case VormSet:
            NamespaceSetting();
            break;
        case VormDefine:
            VmDefinition();
            break;
        case VormDeclare:
            NodeDeclaration();
            break;
        case VormAggregate:
        case VormSignal:
            SignalStatement();
            break;
        case VormDescribe:
            DeviceDescription();
            break;
        default:
            SyntaxError();
        }
    }
}

// ---- symbols and errors ----------------------------------------------------

void VormParser::DeclareSymbol(const char* name, uint32_t value, SymbolTable& table)
{
    // A name declared twice keeps the last value; references resolved before that have already
    // passed the older one to the builder.
    table[name] = value;
}

// Reports an unknown name by a marker value instead of throwing, because the callers word the
// error differently for nodes and virtual matrices.
uint32_t VormParser::LookupSymbol(const char* name, const SymbolTable& table)
{
    const auto found = table.find(name);
    return found == table.end() ? kUnknownSymbol : found->second;
}

uint32_t VormParser::CheckSymbol(VormBuilder& builder, const char* name, int table)
{
    if (table < 0 || table >= VormBuilder::KeywordTableCount)
        VormParseError("invalid symbol table");
    const auto& map = builder.GetKeywordMap(table);
    // The tables compare with std::less<>, so the word is looked up without building a
    // std::string.
    const auto found = map.find(std::string_view(name));
    if (found == map.end())
        VormParseError("undefined symbol", name);
    return found->second;
}

void VormParser::VormParseError(const char* message)
{
    // Quotes the text the scanner read last, which may be a lookahead token. Callers that mean an
    // earlier word use the other overload and pass it.
    VormParseError(message, scanner_.LastText());
}

void VormParser::VormParseError(const char* message, const std::string& tokenText)
{
    char text[80];
    // The text is cut to 79 characters and the terminator. The message stands last, so a long
    // token shortens the message first.
    std::snprintf(text, sizeof text, "line %d: '%s': %s", scanner_.LineNumber(), tokenText.c_str(), message);
    throw std::runtime_error(text);
}

void VormParser::SyntaxError()
{
    VormParseError("syntax error");
}

// ---- tokens ----------------------------------------------------------------

int VormParser::Peek()
{
    // Reads from the scanner only when no token is held, so repeated peeks see the same token.
    // This is the one place that advances the scanner.
    if (!havePeek_) {
        peek_ = scanner_.Next(peekValue_);
        havePeek_ = true;
    }
    return peek_;
}

VormTokenValue VormParser::Take()
{
    // Makes sure a token is held, so Take also works without an earlier Peek; clearing the flag is
    // what consumes it.
    Peek();
    havePeek_ = false;
    return peekValue_;
}

VormTokenValue VormParser::Expect(int token)
{
    // A wrong token is reported while still unconsumed, so the error quotes the offending word
    // itself.
    if (Peek() != token)
        SyntaxError();
    return Take();
}

// A quote mark opens a quoted name; Name reads both forms, so the two methods must accept the same
// tokens.
bool VormParser::AtName()
{
    return Peek() == VormName || Peek() == '\'';
}

bool VormParser::AtNodeRef()
{
    return Peek() == VormHexadecimal || AtName();
}

// ---- statements --------------------------------------------------------------

void VormParser::NamespaceSetting()
{
    // Accepted for older files; the scope has no effect.
    Take();
    Expect(VormNamespace);
    Expect('=');
    if (Peek() == VormExport || Peek() == VormLocal)
        Take();
}

void VormParser::VmDefinition()
{
    Take();
    // The name and the description are used after more tokens have been read, so this relies on
    // token texts staying valid while the scanner moves on.
    const char* name = Name();
    const char* description = OptDescription();
    const uint32_t number = NumberValue();
    builder_->DeclareObject(VormBuilder::kVirtualMatrixKind, number, name, description);
    // Registered before the body is read, so the members of a join may name this matrix itself.
    // The builder has then already received DeclareObject, which precedes every other call for the
    // object.
    DeclareSymbol(name, number, vms_);
    VmSettings();
    if (Peek() == ':')
        Take();
    SignalSet();
    MappingClasses();
    VmBody();
    Expect(VormEndWord);
    Expect(VormDefine);
    if (!builder_->EndObject())
        VormParseError("invalid or incomplete node detected");
}

void VormParser::VmSettings()
{
    while (Peek() == VormSet) {
        Take();
        uint32_t node = 0;
        if (Peek() == VormName) {
            // Either a flag word ("set implicit flag ...") or a node name
            // ("set node master priority = n"); the next token tells.
            const char* word = Take().text;
            if (Peek() == VormFlag) {
                Take();
                const uint32_t flag = CheckSymbol(*builder_, word, VormBuilder::VmFlagTable);
                VormBuilder::AddressList nodes;
                // The nodes follow one another without separators and the list may be empty; it
                // ends at the first token that cannot start a node reference.
                while (AtNodeRef())
                    nodes.push_back(NodeRef());
                builder_->SetVmFlag(flag, nodes);
                continue;
            }
            if (Peek() != VormMasterPriority)
                SyntaxError();
            // The word is already consumed, so NodeRef can no longer read it and its lookup is
            // repeated here. The error names the word, since the lookahead has moved past it.
            node = LookupSymbol(word, nodes_);
            if (node == kUnknownSymbol)
                VormParseError("undeclared reference to node", word);
        } else {
            // A hexadecimal address or a quoted name can only be a node, never a flag word, so no
            // second token is needed to decide.
            node = NodeRef();
        }
        Expect(VormMasterPriority);
        Expect('=');
        builder_->SetMasterPriority(node, uint8_t(Expect(VormDecimal).number));
    }
}

// The part is optional. For a set of "a b:node:3" the builder gets AddSignalSetMember for a, then
// AddSignalSetEntry for b with the node's address and 3. The colon after the name decides between
// the two.
void VormParser::SignalSet()
{
    if (Peek() != VormSignal)
        return;
    Take();
    Expect(VormSet);
    Expect('=');
    while (AtName()) {
        const char* name = Name();
        if (Peek() == ':') {
            Take();
            const uint32_t node = NodeRef();
            Expect(':');
            builder_->AddSignalSetEntry(name, node, uint16_t(Expect(VormDecimal).number));
        } else {
            builder_->AddSignalSetMember(name);
        }
    }
}

void VormParser::MappingClasses()
{
    while (Peek() == VormMatrix) {
        Take();
        const char* name = Name();
        VormBuilder::ClassSettingList settings;
        // Reads pairs of class word and value until another token comes. On counts as 1 and off as
        // 0, so "transpose = on" gives the pair (1, 1).
        while (Peek() == VormName) {
            const uint32_t mappingClass =
                CheckSymbol(*builder_, Take().text, VormBuilder::MappingClassTable);
            Expect('=');
            switch (Peek()) {
            case VormDecimal:
                settings.emplace_back(mappingClass, Take().number);
                break;
            case VormOff:
                Take();
                settings.emplace_back(mappingClass, 0u);
                break;
            case VormOn:
                Take();
                settings.emplace_back(mappingClass, 1u);
                break;
            default:
                SyntaxError();
            }
        }
        // A matrix name without settings is accepted but causes no builder call.
        if (!settings.empty())
            builder_->SetMappingClass(name, settings);
    }
}

// Reads items in any order and number. The first token that starts none of them is left unconsumed
// for VmDefinition, which expects the closing words there.
void VormParser::VmBody()
{
    for (;;) {
        switch (Peek()) {
        case VormInput:
        case VormOutput:
        case VormChannel:
            ChannelItem(false);
            break;
        case VormJoin:
            Take();
            ChannelItem(true);
            break;
        case VormLocal:
            LocalPreset();
            // The closing word is optional, because the preset's own loop already stops at the
            // first token that is neither a switch nor a disconnect.
            if (Peek() == VormEndPreset)
                Take();
            break;
        case VormPartition:
            Partition();
            break;
        default:
            return;
        }
    }
}

void VormParser::ChannelItem(bool join)
{
    const uint32_t kind = IoKind();
    const char* name = OptName();
    const char* description = OptDescription();
    VormBuilder::NumberList numbers;
    // The form of the number also sets the mapping mode used when a mapping names none. "input 5"
    // gives kind 0, the list {5} and mode 0 (direct); "output [1..3]" gives kind 1, the list {1,
    // 2, 3} and mode 2 (sequenced).
    if (Peek() == VormDecimal) {
        numbers.push_back(uint16_t(Take().number));
        defaultMappingMode_ = 0;
    } else if (Peek() == '[') {
        Take();
        NumberList(numbers);
        Expect(']');
        defaultMappingMode_ = 2;
    } else {
        SyntaxError();
    }
    // Sent before the suffixes and the rest are read, so the builder already has the definition if
    // one of them fails.
    builder_->ChannelDefinition(kind, numbers, name, description);
    LegacySuffixes();
    // A joined item must have a member list in braces. A plain one has either braces or node
    // mappings, never both.
    if (join) {
        Expect('{');
        VormBuilder::NumberList members;
        Members(members);
        Expect('}');
        builder_->JoinMembers(members);
    } else if (Peek() == '{') {
        // Members of a plain definition reach no builder operation.
        Take();
        VormBuilder::NumberList dropped;
        // The members are still checked while being read: an undeclared matrix name throws here
        // too.
        Members(dropped);
        Expect('}');
    } else {
        Mappings();
    }
}

void VormParser::LegacySuffixes()
{
    // Recognises the older suffixes only to reject them with a telling message. Every path through
    // the body throws, so the loop never comes round; without a comma nothing happens.
    while (Peek() == ',') {
        Take();
        switch (Peek()) {
        case VormExport:
        case VormLocal:
            Take();
            Expect(VormName);
            VormParseError("Vorm 2.0 syntax relocates I/O naming");
        case VormName:
            Take();
            VormParseError("Vorm 2.0 syntax relocates I/O naming");
        case VormSequenced:
        case VormDirect:
        case VormSpanning:
        case VormOffset:
            MappingMode();
            VormParseError("Vorm 2.0 syntax relocates mapping class definitions");
        default:
            SyntaxError();
        }
    }
}

// One node may carry several groups, and each starts again from the default mode. After a
// bracketed definition, a node with "(1..2) spanning (3) slot (4)" gives AddMapping with {1, 2},
// {1} and mode 2, then with {3}, {4} and mode 1. A node without any group causes no call.
void VormParser::Mappings()
{
    while (AtNodeRef()) {
        mappingNode_ = NodeRef();
        for (;;) {
            const int token = Peek();
            uint32_t mode = defaultMappingMode_;
            if (token == VormSequenced || token == VormDirect || token == VormSpanning || token == VormOffset)
                mode = MappingMode();
            else if (token != '(')
                break;
            Expect('(');
            VormBuilder::NumberList channels;
            NumberList(channels);
            Expect(')');
            VormBuilder::NumberList slots;
            if (Peek() == VormSlot) {
                Take();
                Expect('(');
                NumberList(slots);
                Expect(')');
            } else {
                // Without a slot list the mapping applies to slot 1.
                slots.push_back(1);
            }
            builder_->AddMapping(mappingNode_, channels, slots, mode);
        }
    }
}

void VormParser::LocalPreset()
{
    Take();
    Expect(VormPreset);
    const char* name = OptName();
    const char* description = OptDescription();
    builder_->LocalPreset(uint16_t(Expect(VormDecimal).number), name, description);
    for (;;) {
        // A new list for each command, so the numbers of one switch do not carry over into the
        // next. "switch 3 -> 1..2" gives PresetSwitch(3, {1, 2}); the arrow is read as two
        // separate tokens.
        VormBuilder::NumberList list;
        if (Peek() == VormSwitch) {
            Take();
            const uint16_t input = uint16_t(Expect(VormDecimal).number);
            Expect('-');
            Expect('>');
            NumberList(list);
            builder_->PresetSwitch(input, list);
        } else if (Peek() == VormDisconnect) {
            Take();
            // Remembered before it is consumed, since the list that follows is read the same way
            // for both directions.
            const int direction = Peek();
            if (direction != VormInput && direction != VormOutput)
                SyntaxError();
            Take();
            NumberList(list);
            if (direction == VormInput)
                builder_->PresetDisconnectInputs(list);
            else
                builder_->PresetDisconnectOutputs(list);
        } else {
            return;
        }
    }
}

void VormParser::Partition()
{
    Take();
    builder_->BeginPartition(uint8_t(Expect(VormDecimal).number));
    // A partition may list several nodes, and the same node once for inputs and once for outputs;
    // each entry makes one builder call.
    while (AtNodeRef()) {
        const uint32_t node = NodeRef();
        const int direction = Peek();
        if (direction != VormInput && direction != VormOutput)
            SyntaxError();
        Take();
        Expect('[');
        const uint16_t first = uint16_t(Expect(VormDecimal).number);
        Expect('.');
        Expect('.');
        const uint16_t last = uint16_t(Expect(VormDecimal).number);
        Expect(']');
        Expect(VormIndex);
        Expect('(');
        VormBuilder::NumberList indexes;
        NumberList(indexes);
        Expect(')');
        // Stays 0 when the entry gives no offset. The range limits are passed on as read, without
        // a comparison of first and last.
        uint16_t offset = 0;
        if (Peek() == VormOffset) {
            Take();
            offset = uint16_t(Expect(VormDecimal).number);
        }
        if (direction == VormInput)
            builder_->PartitionInputs(node, first, last, offset, indexes);
        else
            builder_->PartitionOutputs(node, first, last, offset, indexes);
    }
}

void VormParser::NodeDeclaration()
{
    Take();
    uint32_t product = 0;
    // Words that are keywords elsewhere arrive as tokens of their own instead of names. The three
    // panel and supply numbers repeat those of the product table and must agree with it.
    switch (Peek()) {
    case VormName:
        product = CheckSymbol(*builder_, Take().text, VormBuilder::ProductTable);
        break;
    case VormMatrix:
        // A keyword elsewhere (mapping classes), a product word here.
        Take();
        product = CheckSymbol(*builder_, "matrix", VormBuilder::ProductTable);
        break;
    case VormFrontPanel:
        Take();
        product = 18;
        break;
    case VormPowerSupply:
        Take();
        product = 16;
        break;
    case VormStatusPanel:
        Take();
        product = 15;
        break;
    default:
        SyntaxError();
    }
    const char* name = Name();
    const char* description = OptDescription();
    // Only the hexadecimal form is an address here; a decimal number is a syntax error.
    const uint32_t address = Expect(VormHexadecimal).number;
    builder_->DeclareObject(product, address, name, description);
    // Known before the body is read, so an entry inside this declaration may refer to the node by
    // name.
    DeclareSymbol(name, address, nodes_);
    if (Peek() == VormProductType) {
        Take();
        Expect('=');
        builder_->SetProductType(uint16_t(Expect(VormDecimal).number));
    }
    // The entries may come in any order and be repeated; each goes to the builder at once. The
    // product type is not among them and is accepted only directly after the address.
    for (;;) {
        const int token = Peek();
        switch (token) {
        case VormInput:
        case VormOutput: {
            Take();
            Expect(VormSlot);
            Expect(VormSize);
            Expect('=');
            const uint16_t size = uint16_t(Expect(VormDecimal).number);
            if (token == VormInput)
                builder_->SetInputSlotSize(size);
            else
                builder_->SetOutputSlotSize(size);
            break;
        }
        case VormSerialPort:
            SerialPort();
            break;
        case VormInternal:
        case VormExternal:
            Topology();
            break;
        case VormBinding:
            Take();
            Expect('=');
            builder_->BindNode(NodeRef());
            break;
        case VormMonitor: {
            Take();
            // The file gives matrix, kind, number and then an optional index, but the builder call
            // takes them in another order.
            const uint32_t vm = VmRef();
            const uint32_t kind = IoKind();
            const uint16_t number = uint16_t(Expect(VormDecimal).number);
            uint16_t index = 0;
            if (Peek() == VormIndex) {
                Take();
                index = uint16_t(Expect(VormDecimal).number);
            }
            builder_->AddMonitor(kind, index, uint16_t(vm), number);
            break;
        }
        case VormVmBinding: {
            Take();
            const uint8_t selector = Selector();
            Expect('=');
            builder_->BindVirtualMatrix(uint16_t(VmRef()), selector);
            break;
        }
        case VormButton:
            ButtonBinding();
            break;
        case VormPassword: {
            Take();
            // Counted from 1 in the file and from 0 in the builder call, with 1 as the default:
            // "password 2 = 4 7" gives SetPassword(1, {4, 7}, 0).
            uint32_t index = 1;
            if (Peek() == VormDecimal)
                index = Take().number;
            Expect('=');
            VormBuilder::NumberList digits;
            while (Peek() == VormDecimal) {
                const uint32_t digit = Take().number;
                // A range of one number, so that the digits fall under the same length limit as
                // other lists.
                Append(digits, digit, digit);
            }
            builder_->SetPassword(uint16_t(index - 1), digits, 0);
            break;
        }
        case VormName:
        case VormSource:
        case VormDestination: {
            const VormTokenValue word = Take();
            // Source and destination have tokens of their own and get their numbers here. Other
            // words go through the button kind table, where "level" is 2; the results must match
            // that table.
            uint32_t kind = token == VormSource ? 0u : 1u;
            if (token == VormName)
                kind = CheckSymbol(*builder_, word.text, VormBuilder::ButtonKindTable);
            Expect(VormButton);
            const uint16_t button = uint16_t(Expect(VormDecimal).number);
            Expect('=');
            builder_->SetPanelButton(kind, button, uint16_t(Expect(VormDecimal).number));
            break;
        }
        case VormIoSlot:
        case VormCenterSlot:
        case VormCpuSlot: {
            Take();
            const uint16_t slot = uint16_t(Expect(VormDecimal).number);
            Expect('=');
            // The slot is written in decimal but the board in hexadecimal.
            const uint16_t board = uint16_t(Expect(VormHexadecimal).number);
            if (token == VormIoSlot)
                builder_->IOSlot(slot, board);
            else if (token == VormCenterSlot)
                builder_->CenterSlot(slot, board);
            else
                builder_->CpuSlot(slot, board);
            break;
        }
        case VormDisplay:
            Take();
            Expect('=');
            builder_->SetDisplay(uint16_t(Expect(VormDecimal).number));
            break;
        case VormSerialNumber: {
            Take();
            Expect('=');
            Expect('"');
            const char* text = Expect(VormName).text;
            Expect('"');
            builder_->SetSerialNumber(text);
            break;
        }
        case VormSubVm: {
            Take();
            const uint16_t number = uint16_t(Expect(VormDecimal).number);
            Expect('=');
            builder_->AddSubVm(number, Name());
            break;
        }
        default:
            // A token that starts no entry has to be the end of the declaration, so an unknown
            // word fails here as a syntax error.
            Expect(VormEndWord);
            Expect(VormDeclare);
            if (!builder_->EndObject())
                VormParseError("invalid or incomplete node detected");
            return;
        }
    }
}

void VormParser::SerialPort()
{
    Take();
    builder_->BeginSerialPort(uint8_t(Expect(VormDecimal).number));
    // The settings belong to the port just begun and may come in any order. The first other token
    // is left for NodeDeclaration, which may then meet the next port.
    for (;;) {
        const int token = Peek();
        switch (token) {
        case VormBaud:
            Take();
            Expect('=');
            builder_->SetBaud(uint16_t(Expect(VormDecimal).number));
            break;
        case VormControlClass:
            Take();
            Expect('=');
            builder_->SetControlClass(uint16_t(Expect(VormDecimal).number));
            break;
        case VormMode: {
            Take();
            Expect('=');
            // The token kind is kept before Take, because the value that Take returns does not
            // tell a keyword from a name.
            const int mode = Peek();
            const VormTokenValue word = Take();
            uint32_t protocol = 0;
            switch (mode) {
            case VormName:
                protocol = CheckSymbol(*builder_, word.text, VormBuilder::SerialProtocolTable);
                break;
            // The four keyword modes carry the same numbers as their words in the serial protocol
            // table; the remaining modes, such as dynair, come through that table.
            case VormBlock232:
                protocol = 0;
                break;
            case VormBlock422:
                protocol = 1;
                break;
            case VormCharacter232:
                protocol = 63;
                break;
            case VormCharacter422:
                protocol = 2;
                break;
            default:
                SyntaxError();
            }
            builder_->SetSerialMode(protocol);
            break;
        }
        case VormFlowControl: {
            Take();
            Expect('=');
            const char* word = Expect(VormName).text;
            builder_->SetFlowControl(CheckSymbol(*builder_, word, VormBuilder::FlowControlTable));
            break;
        }
        case VormSet:
        case VormClear: {
            Take();
            // "set echo mode flag" gives SetModeFlag(128), and with clear in place of set
            // ClearModeFlag(128).
            const uint32_t flag = CheckSymbol(*builder_, Expect(VormName).text, VormBuilder::StatusFlagTable);
            Expect(VormMode);
            Expect(VormFlag);
            if (token == VormSet)
                builder_->SetModeFlag(flag);
            else
                builder_->ClearModeFlag(flag);
            break;
        }
        default:
            return;
        }
    }
}

void VormParser::Topology()
{
    const uint32_t side = Peek() == VormInternal ? 0u : 1u;
    Take();
    Expect(VormTopology);
    if (Peek() == '(') {
        Take();
        uint16_t values[5] = {};
        values[0] = uint16_t(Expect(VormDecimal).number);
        Expect(',');
        values[1] = uint16_t(Expect(VormDecimal).number);
        Expect(',');
        values[2] = uint16_t(Expect(VormDecimal).number);
        // A fourth value makes the fifth one compulsory. "(1,2,3,4,5)" is passed on as written,
        // while the short form "(2,4,8)" becomes 2, 2, 4, 4, 8.
        if (Peek() == ',') {
            Take();
            values[3] = uint16_t(Expect(VormDecimal).number);
            Expect(',');
            values[4] = uint16_t(Expect(VormDecimal).number);
            Expect(')');
            builder_->SetTopology(side, values[0], values[1], values[2], values[3], values[4]);
        } else {
            Expect(')');
            // The short form gives each of its first two values twice.
            builder_->SetTopology(side, values[0], values[0], values[1], values[1], values[2]);
        }
    } else {
        // Without parentheses only the side is reported, 0 for internal and 1 for external.
        builder_->SetTopologyKind(side);
    }
    TopologyBody();
    if (Peek() == VormEndTopology)
        Take();
}

void VormParser::TopologyBody()
{
    // A base topology has links but no groups, so nothing else is looked for.
    if (Peek() == VormBase) {
        Take();
        builder_->SetTopologyBase();
        Links();
        return;
    }
    // Either plain groups, or exactly one replicated group.
    for (bool first = true; Peek() == VormExpandable || Peek() == VormDecimal; first = false) {
        uint8_t expandable = 0;
        if (Peek() == VormExpandable) {
            Take();
            expandable = 1;
        }
        const uint16_t firstValue = uint16_t(Expect(VormDecimal).number);
        Expect(',');
        const uint16_t secondValue = uint16_t(Expect(VormDecimal).number);
        // Replication is looked for only after the first group. After a later one the word is left
        // unread and fails in the caller.
        if (first && Peek() == VormReplicate) {
            Take();
            const uint8_t count = uint8_t(Expect(VormDecimal).number);
            // The third argument changes its meaning with the form. An expandable group 4,8
            // replicated 3 times gives (4, 8, 3, 1); the same group without replication gives (4,
            // 8, 1, 0).
            builder_->AddTopologyGroup(firstValue, secondValue, count, expandable);
            Links();
            return;
        }
        builder_->AddTopologyGroup(firstValue, secondValue, expandable, 0);
        Links();
    }
    // Takes links that stand without any group. After a group this finds nothing, as the loop has
    // already read its links.
    Links();
}

void VormParser::Links()
{
    // Front and back links may be mixed and none need be present; the builder receives them in
    // file order.
    for (;;) {
        const int token = Peek();
        if (token != VormFrontLink && token != VormBackLink)
            return;
        Take();
        Expect('(');
        const uint16_t first = uint16_t(Expect(VormDecimal).number);
        Expect(',');
        const uint16_t second = uint16_t(Expect(VormDecimal).number);
        Expect(')');
        if (token == VormFrontLink)
            builder_->AddFrontLink(first, second);
        else
            builder_->AddBackLink(first, second);
    }
}

void VormParser::ButtonBinding()
{
    Take();
    const uint16_t button = uint16_t(Expect(VormDecimal).number);
    Expect(VormBinding);
    Expect('=');
    // A preset directly after the equals sign is a global one; a preset after a matrix reference,
    // further down, is local to that matrix.
    switch (Peek()) {
    case VormMacro:
        Take();
        builder_->BindButtonMacro(button, uint16_t(Expect(VormDecimal).number));
        return;
    case VormPreset:
        Take();
        builder_->BindButtonGlobalPreset(button, uint16_t(Expect(VormDecimal).number));
        return;
    case VormNop:
        Take();
        builder_->BindButtonNop(button);
        return;
    default:
        break;
    }
    const uint16_t vm = uint16_t(VmRef());
    // Optional, 0 when absent. A binding of button 5 to "2 1 input 7" reads matrix 2, selector 1,
    // kind 0 and number 7, and calls BindButtonChannel(0, 5, 2, 1, 7).
    const uint8_t selector = Selector();
    if (Peek() == VormPreset) {
        Take();
        builder_->BindButtonLocalPreset(button, vm, selector, uint16_t(Expect(VormDecimal).number));
        return;
    }
    const uint32_t kind = IoKind();
    builder_->BindButtonChannel(kind, button, vm, selector, uint16_t(Expect(VormDecimal).number));
}

void VormParser::SignalStatement()
{
    if (Peek() == VormAggregate) {
        Take();
        Expect(VormSignal);
        const char* name = Name();
        const char* description = OptDescription();
        Expect('=');
        // Read before the builder is told of the aggregate, so one without members fails without a
        // builder call. Further members follow without separators.
        const char* member = Name();
        builder_->BeginAggregateSignal(name, description);
        builder_->AddAggregateMember(member);
        while (AtName())
            builder_->AddAggregateMember(Name());
        return;
    }
    Take();
    const char* name = Name();
    const char* description = OptDescription();
    Expect('=');
    const char* type = Expect(VormName).text;
    // The type word is resolved first, so an unknown type throws before the builder sees the
    // signal.
    builder_->DefineSignal(CheckSymbol(*builder_, type, VormBuilder::SignalTypeTable), name, description);
}

void VormParser::DeviceDescription()
{
    Take();
    const uint32_t deviceClass = CheckSymbol(*builder_, Expect(VormName).text, VormBuilder::DeviceClassTable);
    const char* name = Name();
    const char* description = OptDescription();
    builder_->DescribeDevice(deviceClass, name, description);
    // Source and destination sets may alternate and repeat; each starts with its own
    // BeginDeviceSignalSet, to which the following entries belong.
    for (;;) {
        const int token = Peek();
        if (token != VormSource && token != VormDestination)
            break;
        Take();
        Expect(VormSignal);
        Expect(VormSet);
        Expect('=');
        builder_->BeginDeviceSignalSet(token == VormSource ? 0u : 1u);
        while (AtName()) {
            const char* member = Name();
            if (Peek() == ':') {
                Take();
                // Unlike in the signal set of a virtual matrix, no second colon stands between the
                // node and the number.
                const uint32_t node = NodeRef();
                builder_->AddDeviceSignalEntry(member, node, uint16_t(Expect(VormDecimal).number));
            } else {
                builder_->AddDeviceSignalMember(member);
            }
        }
    }
    Expect(VormEndWord);
    Expect(VormDescribe);
    if (!builder_->EndObject())
        VormParseError("invalid or incomplete signal device detected");
}

// ---- shared constructs -----------------------------------------------------------

const char* VormParser::Name()
{
    // Accepts a bare word or one between single quotes and returns the text without the quotes.
    // The characters belong to the scanner and are not copied.
    if (Peek() == VormName)
        return Take().text;
    Expect('\'');
    const char* text = Expect(VormName).text;
    Expect('\'');
    return text;
}

// Null tells the builder that the name is absent.
const char* VormParser::OptName()
{
    return AtName() ? Name() : nullptr;
}

const char* VormParser::OptDescription()
{
    // Double quotes mark a description and single quotes a name, which lets both be optional side
    // by side.
    if (Peek() != '"')
        return nullptr;
    Take();
    const char* text = Expect(VormName).text;
    Expect('"');
    return text;
}

uint32_t VormParser::NumberValue()
{
    if (Peek() != VormHexadecimal && Peek() != VormDecimal)
        SyntaxError();
    return Take().number;
}

uint32_t VormParser::VmRef()
{
    // A number is passed on without checking that such a matrix was defined; a name must have been
    // defined earlier in the file.
    if (Peek() == VormHexadecimal || Peek() == VormDecimal)
        return Take().number;
    const char* name = Name();
    const uint32_t vm = LookupSymbol(name, vms_);
    if (vm == kUnknownSymbol)
        VormParseError("undefined reference to virtual matrix", name);
    return vm;
}

uint32_t VormParser::NodeRef()
{
    // A hexadecimal address need not be declared, but a name must be. Decimal numbers are not node
    // references, which is what ends a node list that is followed by a number.
    if (Peek() == VormHexadecimal)
        return Take().number;
    const char* name = Name();
    const uint32_t node = LookupSymbol(name, nodes_);
    if (node == kUnknownSymbol)
        VormParseError("undeclared reference to node", name);
    return node;
}

// The results 0, 1 and 2 are the kinds that ChannelDefinition documents, so the order must stay.
uint32_t VormParser::IoKind()
{
    switch (Peek()) {
    case VormInput:
        Take();
        return 0;
    case VormOutput:
        Take();
        return 1;
    case VormChannel:
        Take();
        return 2;
    default:
        SyntaxError();
    }
}

uint32_t VormParser::MappingMode()
{
    switch (Peek()) {
    case VormSequenced:
        Take();
        return 2;
    case VormDirect:
        Take();
        return 0;
    case VormSpanning:
        Take();
        return 1;
    case VormOffset:
        Take();
        // Offset may stand alone (3) or be followed by spanning (4), so one more token has to be
        // seen before the mode is known.
        if (Peek() == VormSpanning) {
            Take();
            return 4;
        }
        return 3;
    default:
        SyntaxError();
    }
}

uint8_t VormParser::Selector()
{
    if (Peek() == VormDecimal)
        return uint8_t(Take().number);
    // A name in this place is accepted and consumed, but gives 0 just as a missing selector does.
    if (AtName())
        Name();
    return 0;
}

void VormParser::NumberList(VormBuilder::NumberList& list)
{
    // Numbers may be separated by commas or just by space, and ranges include both ends: "3..5 8,
    // 9" gives 3, 4, 5, 8, 9. After a comma a single number is read, not a range. The list may
    // stay empty; the first other token is left to the caller.
    for (;;) {
        if (Peek() == VormDecimal) {
            const uint32_t first = Take().number;
            if (Peek() == '.') {
                Take();
                Expect('.');
                Append(list, first, Expect(VormDecimal).number);
            } else {
                Append(list, first, first);
            }
        } else if (Peek() == ',') {
            Take();
            const uint32_t number = Expect(VormDecimal).number;
            Append(list, number, number);
        } else {
            return;
        }
    }
}

void VormParser::Members(VormBuilder::NumberList& list)
{
    for (;;) {
        // Cut to 16 bits, the width of a list entry. At least one member is required, and after a
        // comma another.
        const uint32_t member = VmRef() & 0xFFFFu;
        Append(list, member, member);
        if (Peek() != ',')
            return;
        Take();
    }
}

void VormParser::Append(VormBuilder::NumberList& list, uint32_t first, uint32_t last)
{
    // Ascending, inclusive; nothing when first > last. Counted in 32 bits so a
    // range ending at 65535 stops there.
    if (first > last)
        return;
    // Checked before anything is added, so a range that is too long leaves the list as it was.
    // 3..5 counts as 5 - 3 + 1 = 3 entries. The subtraction on the right cannot wrap, because the
    // callers start with an empty list and it grows only under this limit.
    if (last - first + 1 > kMaxListLength - list.size())
        VormParseError("number list too long");
    for (uint32_t value = first; value <= last; ++value)
        list.push_back(uint16_t(value));
}

} // namespace ky
