#pragma once
// Splits a text at a delimiter character. A token is the text before the
// next delimiter; text after the last delimiter is no token (Remainder
// gives it). Plain value, one thread at a time.
#include "KyParser.h"

namespace ky {

class DelimiterParser : public KyParser {
public:
    DelimiterParser(char delimiter, std::string text) : delimiter_(delimiter), text_(std::move(text)) {}

    // The text before the first delimiter, which is consumed with it; empty
    // (and nothing consumed) when no delimiter is left.
    std::string NextToken() override;
    // The same without consuming.
    std::string PeekToken() override;
    // A copy of the text not yet consumed.
    virtual std::string Remainder() { return text_; }

    // True while a delimiter is left (an empty field before it included).
    bool HasToken() const { return text_.find(delimiter_) != std::string::npos; }

private:
    char delimiter_;
    std::string text_;
};

} // namespace ky
