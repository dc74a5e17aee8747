#include "ModemAnswerReader.h"

namespace ky {

bool ModemAnswerReader::Classify(const std::string& line, Answer& answer)
{
    auto starts = [&line](const char* word) { return line.rfind(word, 0) == 0; };
    if (line == "OK")
        answer = Answer::Ok;
    else if (starts("CONNECT"))
        answer = Answer::Connect;
    else if (line == "BUSY")
        answer = Answer::Busy;
    else if (line == "NO ANSWER")
        answer = Answer::NoAnswer;
    else if (line == "NO CARRIER")
        answer = Answer::NoCarrier;
    else if (line == "NO DIALTONE" || line == "NO DIAL TONE")
        answer = Answer::NoDialTone;
    else if (line == "ERROR")
        answer = Answer::Error;
    else
        return false; // the echo of a command, or noise
    return true;
}

bool ModemAnswerReader::Take(uint8_t c, Answer& answer)
{
    // Verbose answers come as CR LF, text, CR LF: a line ends at the LF,
    // so nothing of the answer is left for the driver to read as data.
    if (c == '\r')
        return false;
    if (c == '\n') {
        const bool known = !dropping_ && Classify(pending_, answer);
        Clear();
        return known;
    }
    if (dropping_)
        return false;
    if (pending_.size() >= kMaxLine) {
        pending_.clear();
        dropping_ = true;
        return false;
    }
    pending_ += static_cast<char>(c);
    return false;
}

void ModemAnswerReader::Clear()
{
    pending_.clear();
    dropping_ = false;
}

} // namespace ky
