// How a section name, a key or a value of the settings file is written when
// the file could not carry it as it is: a key holding "=" would be split
// there, a key beginning with ";" or "#" would be a comment, one beginning
// with "[" a section; a value beginning with "<<<" would open a multi-line
// block that swallows the lines after it; line breaks would start new lines,
// and blanks at either end would be trimmed away on reading.
//
// Such a text is written as the mark "\~" followed by the text, every
// backslash doubled and every byte the file cannot carry in its place as
// "\x" and two hexadecimal digits. A text the file carries as it is, is
// written as it is, byte for byte as before this escape existed; so is every
// text written by an older version, none of which begins with "\~" but by a
// very unlikely accident. A text that begins with the mark is escaped too, so
// that it reads back as itself.
#pragma once

#include <string>
#include <string_view>

// Where the text goes in the file: what it may not hold differs.
enum class TIEIniPlace { Section, Key, Value };

std::string EscapeIniText(std::string_view text, TIEIniPlace place);
// Texts without the mark are returned as they are; after it, "\\" is a
// backslash, "\xHH" that byte, and any other backslash stays as it is.
std::string UnescapeIniText(std::string_view text);
