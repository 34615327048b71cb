// The JSON that rescat-inspect writes with --json: strings made from the
// bytes of names and paths, and the pieces of an object.
//
// A string carries every byte so that it can be had back: '"' and '\' are
// escaped with a backslash, and every byte below 0x20, 0x7F and every byte
// from 0x80 on is written as \u00XX, the code point of the same number.  A
// reader gets the bytes back by taking each code point of the string as one
// byte; a name of plain ASCII reads as it is.
#pragma once

#include <cstddef>
#include <cstdint>

// bytes (length of them) as a JSON string, quotes included, on standard
// output.
void rescatJsonString(const char* bytes, std::size_t length);

// A terminated text as a JSON string; null as the JSON null.
void rescatJsonText(const char* text);

// "  "key": " on standard output: a member's name at the given indent, with
// the comma in front of it unless it is the object's first.
void rescatJsonKey(int indent, const char* key, bool first);

// A header word in hexadecimal, as the text output shows it: "0x01000000".
void rescatJsonHex(std::uint32_t word);
