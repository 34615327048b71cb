// The JSON that rescat-inspect writes with --json: strings made from the
// bytes of names and paths, and the pieces of an object.
//
// A string carries every byte so that it can be had back, and a name in
// UTF-8 reads as text: '"' and '\' are escaped with a backslash, every byte
// below 0x20 and 0x7F is written as \u00XX; a well-formed UTF-8 sequence is
// written as it is; every other byte from 0x80 on is written as \uDCXX, the
// lone surrogate that stands for the byte 0xXX (the convention of Python's
// "surrogateescape", PEP 383).  A reader gets the bytes back by encoding the
// string as UTF-8 with each of U+DC80 to U+DCFF turned back into its byte.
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
