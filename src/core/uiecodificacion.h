// Code pages through ICU converters: an encoding looked up by any name ICU
// knows, bytes decoded to UTF-8 piece by piece, and the guess of the code
// page of a text file that is not UTF-8 and carries no mark.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// ICU's own name of an encoding given by any of its names ("cp850",
// "latin9", "UTF-16LE"); nothing when ICU knows no such encoding.
std::optional<std::string> KnownEncoding(std::string_view name);

// Decodes the bytes of one encoding to UTF-8. A character cut between two
// pieces waits for the rest; bytes that are no character become U+FFFD,
// except in Windows-1252, whose five unassigned bytes are the control
// characters of the same number, so that no byte is lost.
class TextDecoder {
public:
    explicit TextDecoder(std::string_view name);  // EIEError for an unknown name
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Appends the UTF-8 of bytes to out; last: no bytes follow them.
    void Decode(std::string_view bytes, bool last, std::string& out);
    void Reset();
    const std::string& Name() const { return name_; }

private:
    struct Converter;
    std::unique_ptr<Converter> converter_;
    std::string name_;
};

// The whole of bytes in one encoding as UTF-8.
std::string DecodeAs(std::string_view bytes, std::string_view name);

// An encoding chosen for a file, with the words the log gives for it.
struct EncodingGuess {
    std::string Name;    // ICU's name of the encoding
    std::string Label;   // as the log names it
    std::string Reason;  // why it was chosen
};

// The reasons the log gives for an encoding that is not guessed.
inline constexpr const char* kMarkReason = "marca de orden de bytes al principio";
inline constexpr const char* kValidUtf8Reason = "texto UTF-8 válido";
inline constexpr const char* kForcedReason = "indicada en las opciones";

// The label the log gives an encoding ("DOS 850", "Windows-1252"...),
// ICU's name for one it has no label of.
std::string EncodingLabel(std::string_view icuName);

// The Western code page that reads sample (bytes that are not UTF-8) as the
// most plausible text: letters of the Spanish and Western European alphabets
// inside words, and no box-drawing or control characters. Windows-1252 wins
// ties, then DOS 850, ISO-8859-15 and DOS 437.
EncodingGuess GuessCodePage(std::string_view sample);
