/*
 * Reads command text one character at a time into a ParlCommand, with a table-driven state machine
 * that keeps its states on a stack. Parse finds the class of the character, and Engine looks it up
 * for the state on top: the entry pops, stays or pushes, and may run an action that edits the
 * record or feeds in text for parts left out. Digits go to the entry that list_ and cursor_ name
 * together, so a change of list must move both. A terminator checks the lists by the rule in mode_
 * and leaves the outcome in result_, which holds only for the character just read.
 */
#include "ParlParse.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace ky {

namespace {

// kPop and kStay share the next field with real state numbers, which end at 34 in the table, so a
// new state must not take 35 or 36.
constexpr uint8_t kPop = 35;
constexpr uint8_t kStay = 36;
constexpr uint8_t kNoAction = 72;
// "+" or "-" right after the "V" of a gain set: a gain step as the library
// writes it (the system echoes it as it came).
constexpr uint8_t kGainStep = 73;
constexpr int kMaxFeedDepth = 4;

struct Entry {
    uint8_t next;
    uint8_t action;
};

using ClassTable = std::array<int8_t, 256>;
using Table = std::array<std::array<Entry, ParlParse::kClassCount>, ParlParse::kStateCount>;

// Class 0 is shared by "X" and every character not listed below, so a control character or a stray
// symbol acts just as an "X" does. Letters are entered in both cases, which makes the parser blind
// to case.
ClassTable BuildClasses()
{
    ClassTable t {};
    t.fill(0);
    auto set = [&t](const char* chars, int8_t cls) {
        for (const char* p = chars; *p; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            t[c] = cls;
            if (c >= 'A' && c <= 'Z')
                t[c + ('a' - 'A')] = cls;
        }
    };
    set("?", 1); set("^", 2); set(")", 3); set("(", 4); set("T", 5); set(".", 6); set("!", 7);
    set("0123456789", 8); set("L", 9); set("M", 10); set("I", 11); set("O", 12); set("C", 13);
    set("D", 14); set("S", 15); set("Q", 16); set("R", 17); set("~", 18); set("@", 19); set("$", 20);
    set(" ,", 21); set("B", 22); set("V", 23); set("P", 24); set("-", 25); set("*", 26); set(":", 27);
    set("+", 28); set("=", 29); set("A", 30); set("E", 31); set("F", 32); set("G", 33); set("H", 34);
    set("J", 35); set("K", 36); set("N", 37); set("U", 38); set("W", 39); set("Y", 40); set("Z", 41);
    return t;
}

const ClassTable& Classes()
{
    static const ClassTable table = BuildClasses();
    return table;
}

// Starts from the default entries and then overwrites single cells, so when two calls name the
// same state and class, the later one wins.
Table BuildTable()
{
    Table t {};
    const ClassTable& cls = Classes();
    // Rows whose unlisted classes pop, except states 10 and 11 (close and pop
    // by action) and state 16 (pops on everything).
    for (int s = 0; s < ParlParse::kStateCount; ++s)
        for (int c = 0; c < ParlParse::kClassCount; ++c)
            t[s][c] = (s == 10 || s == 11) ? Entry {kStay, 35} : Entry {kPop, kNoAction};
    auto on = [&](int state, const char* chars, uint8_t next, uint8_t action) {
        for (const char* p = chars; *p; ++p)
            t[state][cls[static_cast<unsigned char>(*p)]] = Entry {next, action};
    };
    // One character stands for its whole class: "0" sets the cell for all ten digits, and " " the
    // one for blank and comma.
    const char* digits = "0";
    const char* sep = " ";

    on(0, "LM", kStay, 14); on(0, "IO", kStay, 15); on(0, "X", kStay, 1); on(0, "?", kStay, 2);
    on(0, "^", kStay, 0); on(0, ")", kStay, 4); on(0, "(", 1, 3); on(0, "T", kStay, 10);
    on(0, ".", kStay, 11); on(0, "!", kStay, 49); on(0, digits, kStay, 13); on(0, "C", 2, 16);
    on(0, "D", 2, 17); on(0, "S", 2, 18); on(0, "Q", 2, 19); on(0, "R", 3, 20); on(0, "~", 4, 21);
    on(0, "@", 5, 21); on(0, "$", 6, 60);

    on(1, digits, 7, 32); on(1, sep, kStay, kNoAction);

    on(2, "LM", 8, 22); on(2, "I", 8, 23); on(2, "O", 8, 26); on(2, "D", kStay, 29);
    on(2, sep, kStay, kNoAction); on(2, "B", 8, 27); on(2, "V", 9, 28);

    on(3, "IO", kStay, 12); on(3, digits, 7, 25); on(3, "L", 8, 22); on(3, "R", kStay, 31);
    on(3, sep, kStay, kNoAction); on(3, "P", 8, 24);

    on(4, "X", 16, 44); on(4, "I", 13, kNoAction); on(4, "D", 15, kNoAction); on(4, "S", 17, kNoAction);
    on(4, "Q", 18, kNoAction); on(4, "A", 14, kNoAction); on(4, "N", 16, 45);

    on(5, "D", 2, 51); on(5, "R", kStay, 52); on(5, "E", kStay, 50);

    on(6, "C", 25, kNoAction); on(6, "B", 24, 67); on(6, "V", 26, kNoAction);

    on(7, digits, 10, 33); on(7, sep, kStay, 36); on(7, ":", kStay, 37);

    on(8, digits, 7, 32); on(8, sep, kStay, kNoAction); on(8, "-", kStay, 38); on(8, "*", kStay, 39);

    on(9, digits, 8, 33); on(9, "M", kStay, 55); on(9, "S", 12, 57);
    on(9, "R", kStay, 54); on(9, "A", kStay, 53); on(9, "U", kStay, 56);
    // A gain step as the library writes it ("V+", "V-", without the "S"):
    // its echo is the system's answer. A "-" is parsed again as a sign.
    on(9, "+", kStay, kGainStep); on(9, "-", 8, kGainStep);

    // A popped character is looked up again one state down. That is how ":" gets to state 7, where
    // action 37 takes the number just read as the start of a range.
    on(10, "?^)(.$:", kPop, kNoAction); on(10, digits, kStay, 34); on(10, "=", 11, 6);

    on(11, "?^)(.$:", kPop, kNoAction); on(11, digits, kStay, 34); on(11, sep, kStay, 7);
    on(11, "-", kStay, 38); on(11, "=", kStay, 8);

    on(12, "-", kStay, 59); on(12, "+", kStay, 58);
    on(13, "O", 19, kNoAction);
    on(14, "P", 20, kNoAction);
    on(15, "I", 8, 42); on(15, "B", 8, 43); on(15, "E", 21, kNoAction);
    on(17, "C", 22, kNoAction);
    on(18, "R", 23, kNoAction);
    on(19, "S", 16, 40);
    on(20, "P", 16, 41);
    on(21, "F", kStay, 46);
    on(22, "R", kStay, 47);
    on(23, "Y", kStay, 48);
    on(24, "I", 28, kNoAction); on(24, "=", 27, 68);
    on(25, "L", 31, kNoAction);
    on(26, "M", 34, 65);
    // The digit class and the letters A to F are all taken here; action 69 works out their worth
    // from the character itself.
    on(27, "0CDBAEF", kStay, 69);
    on(28, "N", 29, kNoAction);
    on(29, "D", 30, 61);
    on(30, "=", 27, 62);
    on(31, "A", 32, kNoAction);
    on(32, "S", 33, 63);
    on(33, "=", 27, 64);
    on(34, "=", 27, 66);
    return t;
}

const Table& Transitions()
{
    static const Table table = BuildTable();
    return table;
}

} // namespace

int8_t ParlParse::ClassOf(uint8_t character)
{
    return Classes()[character];
}

ParlParse::ParlParse()
{
    Transitions(); // built once, before the first character
    stack_[0] = 0;
    depth_ = 1;
    record_ = &scratch_;
    list_ = &scratch_.outputs;
}

// Rewinds the state stack as well as the record. Reset alone leaves the stack, since actions call
// it while Engine is still working on it.
void ParlParse::Restart()
{
    depth_ = 1;
    stack_[0] = 0;
    list_ = &record_->outputs;
    cursor_ = 0;
    done_ = true;
    Reset();
}

// Lists are emptied by their counts only, so old numbers stay in the entries until StartList or
// AdvanceEntry zeroes a slot. The default verb, level and B value survive. Mode 12 matches no
// rule, so a terminator with no command before it is an error.
void ParlParse::Reset()
{
    newEntry_ = false;
    negative_ = false;
    result_ = kInProgress;
    ParlCommand& r = *record_;
    r.kind = ParlCommand::kNoKind;
    r.gainMode = 0;
    r.b.entries[0] = r.defaultB;
    r.levels.count = r.inputs.count = r.outputs.count = r.values.count = 0;
    r.overflow = false;
    mode_ = 12;
    rangeStart_ = 0xFFFF;
}

// Returns the result of the last character read, so a blank after a finished command gives
// kInProgress again. It stops at the first error and leaves the rest of the text unread.
int32_t ParlParse::Feed(const char* text)
{
    int32_t result = result_;
    for (const char* p = text; *p; ++p) {
        result = Parse(static_cast<uint8_t>(*p));
        if (result == kError)
            break;
    }
    return result;
}

int32_t ParlParse::Parse(uint8_t character)
{
    if (record_ == nullptr)
        record_ = &scratch_;
    // A character that no state takes leaves nothing behind: the result of
    // an earlier command is not reported again for a following blank.
    if (feedDepth_ == 0)
        result_ = kInProgress;
    character_ = character;
    class_ = ClassOf(character);
    Engine();
    return result_;
}

// One character may take several rounds. For the "1" of "CL1", state 8 pushes 7, state 7 pushes
// 10, and state 10 adds the digit. A following "I" then pops 10, 7 and 8 until state 2 takes it.
void ParlParse::Engine()
{
    const Table& table = Transitions();
    // Bounded: every repeat either pops a state or follows a push that the
    // next round consumes; the guard only matters for a table fault.
    for (int rounds = 0; rounds < 4 * static_cast<int>(kStackSize) + 16; ++rounds) {
        // Each round counts as the last unless a pop or an action clears the flag to have the same
        // character looked up again.
        done_ = true;
        const uint32_t top = stack_[depth_ - 1];
        const Entry e = table[top][class_];
        if (e.next == kPop) {
            // The bottom state is never popped: a character it does not know is dropped there.
            if (top != 0) {
                --depth_;
                done_ = false;
            }
        } else {
            if (e.action != kNoAction)
                RunAction(e.action);
            // The top is read afresh, since the action may have changed the stack by feeding text
            // or popping.
            if (e.next != kStay && e.next != stack_[depth_ - 1])
                Push(e.next);
        }
        if (done_)
            return;
    }
}

void ParlParse::Push(uint32_t state)
{
    if (depth_ >= kStackSize) {
        // Deeper than any command goes: drop the text read so far.
        depth_ = 1;
        Reset();
        result_ = kError;
        // Overrides an action that asked for another round, so the character that overflowed the
        // stack is not read again from state 0.
        done_ = true;
        return;
    }
    stack_[depth_++] = state;
}

char ParlParse::VerbLetter() const
{
    switch (record_->defaultVerb) {
    case 0: return 'C';
    case 2: return 'D';
    default: return 'S';
    }
}

// Runs text through Engine as if it had stood on the line, from within an action. The depth limit
// ends a chain of actions that feed each other. Each nested Engine call normally ends with done_
// set, so an action that wants its own character read again must clear done_ after this call.
void ParlParse::FeedText(const char* text)
{
    if (feedDepth_ >= kMaxFeedDepth) {
        result_ = kError;
        return;
    }
    // Saved because the outer Engine may still look up the character that caused the feeding.
    const uint8_t savedChar = character_;
    const int8_t savedClass = class_;
    ++feedDepth_;
    for (const char* p = text; *p; ++p) {
        character_ = static_cast<uint8_t>(*p);
        class_ = ClassOf(character_);
        Engine();
    }
    --feedDepth_;
    character_ = savedChar;
    class_ = savedClass;
}

void ParlParse::StartList(ParlList& list)
{
    list_ = &list;
    list.count = 0;
    cursor_ = 0;
    list.entries[0] = 0;
    negative_ = false;
}

// Opens a fresh zeroed entry at the end of the list. With room for two, "1 2 3" sets overflow at
// the 3, which then replaces the 2.
void ParlParse::AdvanceEntry()
{
    ParlList& l = *list_;
    if (l.capacity == 0)
        return;
    if (l.count < l.capacity) {
        cursor_ = l.count;
        ++l.count;
    } else {
        // Full: the command is refused whole. The cursor stays on the last
        // entry, which takes the numbers that have no room.
        record_->overflow = true;
        cursor_ = static_cast<uint16_t>(l.capacity - 1);
    }
    l.entries[cursor_] = 0;
    negative_ = false;
}

// Called at the first digit of a number that follows a list letter. The entry is not cleared,
// because a "-" before the digit may already have left its 0x8000 there.
void ParlParse::CountEntry()
{
    ParlList& l = *list_;
    if (l.capacity == 0)
        return;
    if (l.count == 0) {
        cursor_ = 0;
        l.count = 1;
    } else if (newEntry_) {
        AdvanceEntry();
    }
    newEntry_ = false;
}

// Adds one decimal digit to the current entry. For "-12" the entry goes from 0x8000 to -1 and then
// to -12; the limit of 32767 keeps a real number from ever reading as the 0x8000 mark.
void ParlParse::Accumulate(uint8_t digit)
{
    ParlList& l = *list_;
    if (l.capacity == 0)
        return;
    if (newEntry_) {
        AdvanceEntry();
        newEntry_ = false;
    }
    if (l.count == 0)
        l.count = 1;
    uint16_t& entry = l.entries[cursor_];
    if (negative_) {
        // Held as a negative 16-bit value; 0x8000 means no digit yet.
        const int32_t magnitude = entry == 0x8000 ? 0 : -static_cast<int32_t>(static_cast<int16_t>(entry));
        entry = static_cast<uint16_t>(-std::min<int32_t>(magnitude * 10 + digit, 32767));
    } else {
        // Saturates: an over-long number reads as 65535 and fails every range check.
        entry = static_cast<uint16_t>(std::min<uint32_t>(entry * 10u + digit, 0xFFFF));
    }
}

// Writes out a range once its second number is complete. For "1:4" rangeStart_ is 1 and the entry
// holds 4; the entry becomes 1, and 2, 3 and 4 are appended. "4:1" gives the same rising list. A
// start of 0xFFFF means that no range is open.
void ParlParse::CloseRange()
{
    if (rangeStart_ == 0xFFFF || list_ == nullptr) {
        rangeStart_ = 0xFFFF;
        return;
    }
    ParlList& l = *list_;
    const uint16_t a = rangeStart_;
    const uint16_t b = l.entries[cursor_];
    rangeStart_ = 0xFFFF;
    const uint16_t lo = std::min(a, b);
    const uint16_t hi = std::max(a, b);
    l.entries[cursor_] = lo;
    // The counter is 32 bits wide so that the loop also ends when hi is 65535.
    for (uint32_t v = lo + 1u; v <= hi; ++v) {
        if (l.count >= l.capacity) {
            record_->overflow = true;  // a range longer than the room left
            break;
        }
        cursor_ = l.count;
        l.entries[l.count++] = static_cast<uint16_t>(v);
    }
}

// Tells whether the lists filled so far fit the command. Only the low six bits of mode_ choose the
// rule; 64 and 128 are flags for how the command may end. In rules 3 and 9, in != out asks for
// exactly one side, inputs or outputs.
bool ParlParse::Rule() const
{
    const ParlCommand& r = *record_;
    const bool lv = r.levels.count != 0, in = r.inputs.count != 0, out = r.outputs.count != 0;
    switch (mode_ & 63) {
    case 0: return true;
    case 1: return lv && in && out;
    case 2: return in && out;
    case 3: return in != out;
    case 4: return r.levels.count == 1 && !in && !out;
    case 5: return r.levels.count == 1 && in && !out;
    case 7: return !in && out;
    case 8: return !in && r.outputs.count == 1;
    case 9: return r.values.count != 0 && lv && in != out;
    default: return false;
    }
}

// Overflow plays no part in this check: a command with a list past its room can still end as
// kComplete, with the record's overflow flag set.
void ParlParse::TerminatorCheck()
{
    if ((mode_ & 63) == 10)
        result_ = kSetting;
    else
        result_ = Rule() ? kComplete : kError;
    if (result_ != kError && mode_ >= 128)
        result_ = kAtComplete;
    // Comes last, so that even a setting or an "@" command fails if no kind was ever read.
    if (record_->kind == ParlCommand::kNoKind)
        result_ = kError;
    // A second terminator in a row thus finds no rule and gives an error, while the record keeps
    // the finished command for the caller.
    mode_ = 12;
}

// Carries out one table action. Engine pushes the next state only after this returns, so an action
// works on the old stack. Actions call each other where one is a longer form of another.
void ParlParse::RunAction(int action)
{
    ParlCommand& r = *record_;
    char text[32];
    switch (action) {
    case 0: Reset(); break;
    case 1: Reset(); result_ = kCancelled; break;
    case 2: Reset(); result_ = kError; break;
    case 3: {
        // Kind and gain mode are carried across the Reset, so an opened list still shows which
        // command came before it, though that command's numbers are gone.
        const uint8_t kind = r.kind, gain = r.gainMode;
        Reset();
        r.kind = kind;
        r.gainMode = gain;
        StartList(r.outputs);
        result_ = kListOpen;
        break;
    }
    case 4: result_ = kListClose; break;
    case 5: StartList(r.outputs); break;
    case 6:
        // The first "=" in a list starts the values. In "(1=5 2=6)" each blank leads back to the
        // outputs and each later "=" to the values, so outputs 1, 2 and values 5, 6 match by
        // index.
        StartList(r.values);
        r.values.count = r.values.capacity ? 1 : 0;
        break;
    case 7:
        newEntry_ = true;
        list_ = &r.outputs;
        cursor_ = r.outputs.count ? r.outputs.count - 1 : 0;
        break;
    case 8:
        // The cursor moves with the list: left on its place in the outputs,
        // the next digit would land past a shorter values list.
        list_ = &r.values;
        if (r.values.count < r.values.capacity) {
            cursor_ = r.values.count++;
        } else {
            // Full: refused whole, as for a separator.
            r.overflow = true;
            cursor_ = r.values.capacity > 0 ? static_cast<uint16_t>(r.values.capacity - 1) : 0;
        }
        r.values.entries[cursor_] = 0;
        negative_ = false;
        break;
    case 9: result_ = kPrefix; break;
    case 10: TerminatorCheck(); break;
    case 11:
        TerminatorCheck();
        if (result_ == kComplete)
            result_ = kCompleteDot;
        break;
    case 12:
        // Feeding "X" unwinds the stack to state 0 and resets the record. It leaves kCancelled, so
        // the error is set afterwards.
        FeedText("X");
        result_ = kError;
        break;
    // A digit at the start of a line gets the default verb and level: with "C" and level 1, "5" is
    // read as "CL1I5". done_ is cleared after the feeding so that the 5 itself is still taken.
    case 13:
        std::snprintf(text, sizeof text, "%cL%uI", VerbLetter(), static_cast<unsigned>(r.defaultLevel));
        FeedText(text);
        done_ = false;
        break;
    // The "L" in the fed text stands for the letter just read, so unlike in the cases around it
    // the character is not read again.
    case 14:
        std::snprintf(text, sizeof text, "%cL", VerbLetter());
        FeedText(text);
        break;
    case 15:
        std::snprintf(text, sizeof text, "%cL%u", VerbLetter(), static_cast<unsigned>(r.defaultLevel));
        FeedText(text);
        done_ = false;
        break;
    case 16: Reset(); r.kind = 0; mode_ = 1; break;
    case 17: Reset(); r.kind = 2; mode_ = 3; break;
    case 18: Reset(); r.kind = 1; mode_ = 3; break;
    case 19: Reset(); r.kind = 9; mode_ = 1; break;
    case 20: Reset(); r.kind = 3; mode_ = 8; break;
    // Mode 13 has no rule, so a prefix alone cannot complete; the word after it must set its own
    // mode.
    case 21: Reset(); result_ = kPrefix; mode_ = 13; break;
    case 22:
        newEntry_ = false;
        StartList(r.levels);
        break;
    case 23:
        newEntry_ = false;
        // In mode 3 only one side may be given, so the side named last replaces the other.
        if (mode_ == 3)
            r.outputs.count = 0;
        if (r.levels.count == 0) {
            std::snprintf(text, sizeof text, "L%u", static_cast<unsigned>(r.defaultLevel));
            FeedText(text);
        }
        // Must follow the feeding, which leaves list_ on the levels. The fed states stay on the
        // stack under the new one and are popped later like the rest.
        StartList(r.inputs);
        break;
    case 24:
        RunAction(26);
        r.kind = 4;
        mode_ = 3;
        break;
    case 25:
        // The order counts: action 26 empties the outputs, and action 32 then opens the first
        // entry. "R5T" so ends with the single output 5, as rule 8 asks.
        RunAction(26);
        RunAction(32);
        break;
    case 26:
        newEntry_ = false;
        if (mode_ == 3 || mode_ == 7 || mode_ == 8)
            r.inputs.count = 0;
        if (r.levels.count == 0 && mode_ != 7) {
            std::snprintf(text, sizeof text, "L%u", static_cast<unsigned>(r.defaultLevel));
            FeedText(text);
        }
        StartList(r.outputs);
        break;
    case 27: StartList(r.b); break;
    case 28:
        // A gain set stays in mode 12 until the next letter or sign picks its gain mode, so
        // "CL1O3VT" is an error. A gain status needs no value and can end at once.
        if (r.kind == 0) {
            r.kind = 12;
            mode_ = 12;
        } else if (r.kind == 1) {
            r.kind = 13;
            mode_ = 3;
        } else {
            result_ = kError;
        }
        StartList(r.values);
        break;
    case 29:
        if (r.kind == 9) {
            r.kind = 11;
            mode_ = 3;
        }
        break;
    case 30: r.kind = 4; mode_ = 3; break;
    case 31: r.kind = r.kind == 3 ? 18 : 3; break;
    case 32:
        CountEntry();
        rangeStart_ = 0xFFFF;
        // The same digit goes on through state 7 to state 10, where action 34 adds it to the
        // entry.
        done_ = false;
        break;
    case 33: done_ = false; break;
    case 34: Accumulate(static_cast<uint8_t>(character_ - '0')); break;
    case 35:
        CloseRange();
        if (depth_ > 1)
            --depth_;
        done_ = false;
        break;
    case 36: newEntry_ = true; break;
    case 37:
        if (list_ != nullptr) {
            // The first number moves to rangeStart_ and its entry is zeroed, so the second number
            // builds up from 0 in the same slot.
            rangeStart_ = list_->entries[cursor_];
            list_->entries[cursor_] = 0;
        }
        break;
    case 38:
        // After a separator the sign comes before any digit, so it has to open the new entry
        // itself; clearing newEntry_ keeps the digit from opening another.
        if (newEntry_) {
            AdvanceEntry();
            newEntry_ = false;
        }
        list_->entries[cursor_] = 0x8000;
        negative_ = true;
        break;
    case 39:
        // "CL1I5O*" connects one input on one level without an output list, and "DL1*" names one
        // level only. Rules 5 and 4 hold them to that.
        if (r.kind == 0) {
            r.kind = 14;
            mode_ = 5;
        } else if (r.kind == 2) {
            r.kind = 8;
            mode_ = 4;
        }
        break;
    // Mode 64 is rule 0 with the flag that allows "!" as the end: "~IOS!" pops back to state 0 and
    // gives kBang. Mode 72 further down adds rule 8, so exactly one number must follow.
    case 40: r.kind = 3; mode_ = 64; break;
    case 41: r.kind = 8; mode_ = 64; break;
    case 42: mode_ = 72; r.kind = 9; StartList(r.outputs); break;
    case 43: mode_ = 72; r.kind = 11; StartList(r.outputs); break;
    case 44: r.kind = 12; mode_ = 64; break;
    case 45: r.kind = 13; mode_ = 64; break;
    case 46: r.kind = 16; mode_ = 64; break;
    case 47: r.kind = 15; r.gainMode = 0; mode_ = 64; break;
    case 48: r.kind = 0; mode_ = 64; break;
    case 49:
        // "!" ends only settings and modes 64 to 127; after an ordinary command such as "CL1I2O3"
        // it is an error.
        if (mode_ == 10 || (mode_ >= 64 && mode_ < 128)) {
            result_ = (mode_ & 63) == 10 ? kSetting : (Rule() ? kComplete : kError);
            if (result_ == kComplete)
                result_ = kBang;
            if (r.kind == ParlCommand::kNoKind)
                result_ = kError;
        } else {
            result_ = kError;
        }
        mode_ = 12;
        break;
    // Mode 128 is rule 0 with the flag that turns kComplete into kAtComplete.
    case 50: r.kind = 11; mode_ = 128; break;
    case 51:
        r.kind = 18;
        r.inputs.entries[0] = 0;
        r.outputs.entries[0] = 0;
        mode_ = 128;
        break;
    case 52: r.kind = 10; mode_ = 128; break;
    case 53: r.gainMode = 0; mode_ = 9; break;
    case 54: r.gainMode = 1; mode_ = 9; break;
    case 55: r.gainMode = 4; mode_ = 3; break;
    case 56: r.gainMode = 5; mode_ = 3; break;
    case 57: r.gainMode = 2; break;
    case 58: r.gainMode = 2; mode_ = 3; break;
    case 59: r.gainMode = 3; mode_ = 3; break;
    case 60: Reset(); mode_ = 10; break;
    // A setting name alone gives an even kind, and "=" lowers it by one: 2 becomes 1 here, and 4,
    // 6 and 8 become 3, 5 and 7. These numbers overlap with the command kinds, so kind must be
    // read together with the kSetting result.
    case 61: r.kind = 2; break;
    case 62: r.kind = 1; r.settingValue = 0; radix_ = 16; break;
    case 63: r.kind = 4; break;
    case 64: r.kind = 3; r.settingValue = 0; radix_ = 10; break;
    case 65: r.kind = 6; break;
    case 66: r.kind = 5; r.settingValue = 0; radix_ = 10; break;
    case 67: r.kind = 8; break;
    case 68: r.kind = 7; r.settingValue = 0; radix_ = 10; break;
    case 69: {
        const uint8_t c = character_;
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        // Worked out in 64 bits, so the largest value times 16 still fits before it is capped at
        // 0xFFFFFFFF. "$BIND=1F" goes from 1 to 1 * 16 + 15 = 31.
        const uint64_t v = static_cast<uint64_t>(r.settingValue) * radix_ + digit;
        r.settingValue = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
        break;
    }
    case 70: r.settingValue = 0; radix_ = 16; break;
    case 71: r.settingValue = 0; radix_ = 10; break;
    case kGainStep:
        // Only right after the "V": after "A" or "R" a "-" is the value's sign.
        if (r.kind == 12 && mode_ == 12) {
            r.gainMode = character_ == '+' ? 2 : 3;
            mode_ = 3;
        }
        // The sign is looked up again in state 8, where action 38 marks the value as negative; a
        // "+" is used up here.
        if (character_ == '-')
            done_ = false;
        break;
    default: break;
    }
}

} // namespace ky
