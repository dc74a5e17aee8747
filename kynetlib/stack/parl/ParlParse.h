#pragma once
// Reader of the command language, one character at a time: a table-driven
// pushdown automaton over 42 character classes that fills a ParlCommand.
// It reads the commands a controller sends (cl1i2o3t), the echo a system
// sends back, and the parenthesised number lists of status answers ( 5 ).
//
// Threads: none of its own; one caller at a time (the owner's thread).
// Nothing received is trusted: lists stop at their capacity (a command with
// more numbers than the room is marked overflowed, ParlCommand), numbers
// saturate instead of wrapping, the state stack and the shorthand expansion
// are bounded, and every byte value has a class.
#include "AbstractParser.h"
#include "ParlCommand.h"

#include <cstdint>

namespace ky {

class ParlParse : public AbstractParser {
public:
    enum Result : int32_t {
        kComplete = 0,      // terminator "T" accepted
        kCompleteDot = 1,   // ended by "."
        kInProgress = 2,
        kError = 3,         // the text does not form a command
        kCancelled = 4,     // "X" (or any byte without a class)
        kBang = 6,          // a "~", "@" or "$" command completed by "!"
        kAtComplete = 8,
        kPrefix = 9,
        kListOpen = 10,     // "("
        kListClose = 11,    // ")"
        kSetting = 12,      // a "$" setting completed
    };
    static constexpr uint32_t kStackSize = 64;
    static constexpr int kClassCount = 42;
    static constexpr int kStateCount = 35;

    ParlParse();

    void SetRecord(ParlCommand* record) { record_ = record; }
    ParlCommand* Record() const { return record_; }
    // Clears the record's counts and kind; the state stack unwinds by itself.
    void Reset();
    // Reset, and the state stack back to state 0: the next character is read
    // as the first of a text.
    void Restart();
    int32_t Parse(uint8_t character) override;
    // Parses a NUL-terminated text, stopping early on an error; the last result.
    int32_t Feed(const char* text);

    // The class of a byte (0 for every byte without one).
    static int8_t ClassOf(uint8_t character);

private:
    void Engine();
    void RunAction(int action);
    void Push(uint32_t state);
    void TerminatorCheck();
    bool Rule() const;
    void StartList(ParlList& list);
    void CountEntry();
    void AdvanceEntry();
    void Accumulate(uint8_t digit);
    void CloseRange();
    void FeedText(const char* text);
    char VerbLetter() const;

    int32_t result_ = kInProgress;
    uint8_t character_ = 0;
    int8_t class_ = 0;
    bool done_ = true;
    bool newEntry_ = false;
    bool negative_ = false;
    uint32_t stack_[kStackSize] = {};
    uint32_t depth_ = 0;
    ParlCommand* record_ = nullptr;
    ParlCommand scratch_ {1, 1, 1, 1}; // used until a record is set
    ParlList* list_ = nullptr;
    uint16_t cursor_ = 0;
    uint16_t rangeStart_ = 0xFFFF;
    uint8_t mode_ = 12;
    uint8_t radix_ = 10;
    int feedDepth_ = 0;
};

} // namespace ky
