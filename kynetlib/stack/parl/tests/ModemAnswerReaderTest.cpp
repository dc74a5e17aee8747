// The modem's lines as a table: what it sends and the answers recognised in it.
#include "ModemAnswerReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ky {
namespace {

using Answer = ModemAnswerReader::Answer;

std::vector<Answer> AnswersIn(const std::string& bytes)
{
    ModemAnswerReader reader;
    std::vector<Answer> answers;
    for (char c : bytes) {
        Answer answer;
        if (reader.Take(static_cast<uint8_t>(c), answer))
            answers.push_back(answer);
    }
    return answers;
}

TEST(ModemAnswerReader, RecognisesAnswersAndPassesOverTheRest)
{
    struct Case {
        std::string bytes;
        std::vector<Answer> answers;
    } cases[] = {
        {"ATZ\r\r\nOK\r\n", {Answer::Ok}},
        {"\r\nCONNECT 9600\r\n", {Answer::Connect}},
        {"BUSY\nNO ANSWER\nNO CARRIER\nNO DIALTONE\nNO DIAL TONE\nERROR\n",
         {Answer::Busy, Answer::NoAnswer, Answer::NoCarrier, Answer::NoDialTone, Answer::NoDialTone, Answer::Error}},
        {"OK", {}},                  // not ended yet
        {"OKAY\n ok\nok\n", {}},     // only the exact words
        // A line of 129 bytes is dropped up to its end; one of 128 is read.
        {"CONNECT" + std::string(122, 'x') + "\nOK\n", {Answer::Ok}},
        {"CONNECT" + std::string(121, 'x') + "\n", {Answer::Connect}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnswersIn(c.bytes), c.answers) << c.bytes;
}

} // namespace
} // namespace ky
