// Whether the contents of a file can be text at all. Readers of text formats
// call this on what ReadTextFile gave them, before they parse anything, so
// that a program, an image or a compressed file with a text extension is
// refused instead of being split into a table of garbage.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why text (decoded as ReadTextFile decodes a file) cannot be the contents of
// a text file, or nothing when it can. No text in the encodings a file is read
// in holds a NUL character, and a text holds control characters other than
// line breaks, tabs and the separator marks of some exporters only now and
// then, never at every hundredth character of its first 64 KiB.
std::optional<std::string> NonTextReason(std::string_view text);

// Raises EIEError naming the file when NonTextReason finds something.
void RequireText(std::string_view text, const std::string& fileName);
// RequireText for a text read in pieces: every piece is looked through for
// NUL characters, the first one (at least TextSampleBytes() long unless it is
// the whole text) also for control characters.
void RequireTextPiece(std::string_view piece, bool first, const std::string& fileName);
size_t TextSampleBytes();
