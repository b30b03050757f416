// The words of a scenario line as values: numbers, and whether a line is text at all. Times,
// hex bytes and the quoting of words in messages are declared in scenario.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::scenario {

// Whether a line is well-formed UTF-8: the trace's JSON form can carry no other text, and raw
// bytes have their own hex words.
bool validUtf8(std::string_view s);
// The blanks between words: spaces, tabs, and a carriage return left by a CRLF line end.
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool allDigits(std::string_view s);
// A whole number within 64 bits, and a finite decimal number; nothing for anything else.
std::optional<int64_t> parseInt(std::string_view s);
std::optional<double> parseReal(std::string_view s);

}  // namespace sim::scenario
