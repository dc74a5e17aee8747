/*
 * Consuming a token shortens the stored text, while peeking leaves it alone.
 */
#include "DelimiterParser.h"

namespace ky {

std::string DelimiterParser::NextToken()
{
    const size_t at = text_.find(delimiter_);
    if (at == std::string::npos)
        return {};
    std::string token = text_.substr(0, at);
    // The + 1 drops the delimiter too: "a;b" leaves "b".
    text_.erase(0, at + 1);
    return token;
}

std::string DelimiterParser::PeekToken()
{
    const size_t at = text_.find(delimiter_);
    return at == std::string::npos ? std::string() : text_.substr(0, at);
}

} // namespace ky
