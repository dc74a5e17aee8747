#pragma once
// Splits what a modem sends in command mode into lines and recognises the
// answers among them (OK, CONNECT..., BUSY, NO ANSWER, NO CARRIER,
// NO DIALTONE, ERROR); echoes of commands and noise are passed over.
// Nothing received is trusted: a line longer than kMaxLine is dropped whole,
// up to its end.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ky {

class ModemAnswerReader {
public:
    static constexpr size_t kMaxLine = 128;
    enum class Answer { Ok, Connect, Busy, NoAnswer, NoCarrier, NoDialTone, Error };

    // Takes one received byte: true with the answer when it ends an answer line.
    bool Take(uint8_t c, Answer& answer);
    // Forgets a line begun before (a new command starts).
    void Clear();

    static bool Classify(const std::string& line, Answer& answer);

private:
    std::string pending_; // bytes of a line not yet ended
    bool dropping_ = false; // inside an over-long line, up to its end
};

} // namespace ky
