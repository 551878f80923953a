// The border where other encodings come in and go out: reading text files in
// any encoding as UTF-8, writing them, escaping for XML, HTML and SQL, entities,
// HTML to text, list splitting, code pages (through ICU) and file names.
#pragma once

#include <cstdio>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/uiecodificacion.h"
#include "core/uietypes.h"

struct TEntidad {
    const char* Nombre;
    const char* Texto;
};
extern const TEntidad Entidades[26];

// Why a file operation failed, in Spanish, for an errno value.
std::string FileErrorReason(int err);
// Whole file as bytes; EIEError naming the file when it cannot be read.
std::string ReadFileBytes(const std::string& fileName);
// Whole file decoded to UTF-8 (BOM, UTF-16, UTF-8 or Windows-1252 guess).
std::string ReadTextFile(const std::string& fileName);
// Decodes bytes read from fileName as ReadTextFile does. Decoding never fails
// and always gives valid UTF-8: in UTF-16 a final odd byte and a lone
// surrogate become U+FFFD; after a UTF-8 mark each byte that is not part of a
// valid sequence is read as Windows-1252; Windows-1252's five unassigned bytes
// become the control characters of the same number.
std::string DecodeText(std::string bytes, const std::string& fileName);

// The text of a whole file and the encoding it was read in: forced (any
// name ICU knows; EIEError naming it when ICU knows none) when not empty,
// else the one of its byte-order mark, else UTF-8 when the bytes are valid
// UTF-8, else the Western code page that reads them most plausibly.
struct DecodedText {
    std::string Text;
    EncodingGuess Encoding;
};
DecodedText DecodeTextFile(std::string bytes, std::string_view forced);
// Where the code page of bytes that are not valid UTF-8 shows: a piece of
// them around the first byte that is not.
std::string_view CodePageSample(std::string_view bytes);

// The same decoding for a file read in pieces. The first bytes give the
// encoding; without a mark it is UTF-8, and Windows-1252 once any piece
// turns out not to be valid UTF-8 (the whole file is then read again so).
enum TIECodificacion : int { tcUtf8, tcUtf8Marcado, tcUtf16LE, tcUtf16BE, tcCp1252 };
// markBytes: the length of the byte-order mark that start begins with.
TIECodificacion EncodingFromMark(std::string_view start, size_t& markBytes);
// How many leading bytes of bytes can be decoded now without cutting a
// character in two; the rest waits for the bytes that follow it.
size_t DecodableBytes(std::string_view bytes, TIECodificacion encoding);
// Decodes one piece (without mark) as DecodeText decodes a whole file in
// that encoding; tcUtf8 gives the bytes as they are.
std::string DecodePiece(std::string_view bytes, TIECodificacion encoding);
// A file written in pieces (UTF-8, with a BOM when asked), for output too
// large to build in memory first. Failures name the file as WriteTextFile's.
class TIEArchivoTexto {
public:
    TIEArchivoTexto(const std::string& fileName, bool withBom);
    ~TIEArchivoTexto();
    TIEArchivoTexto(const TIEArchivoTexto&) = delete;
    TIEArchivoTexto& operator=(const TIEArchivoTexto&) = delete;
    void Write(std::string_view text);
    void Close();  // raises when the last bytes cannot be written

private:
    [[noreturn]] void Fail(int err);
    std::string fileName_;
    std::FILE* file_ = nullptr;
};

void WriteTextFile(const std::string& fileName, std::string_view text, bool withBom);
void WriteLines(const std::string& fileName, const TIEStringArray& lines, bool withBom);

// One entry point for every code page. Names are any ICU knows ("CP1252", "CP850",
// "UTF-16LE"...). Characters the target lacks are skipped; invalid input
// bytes are skipped too. Raises EIEError when ICU does not know a name.
std::string ConvertCodePage(std::string_view text, const char* fromCode, const char* toCode);
std::string ToCp1252(std::string_view text);
std::string FromCp1252(std::string_view text);
bool IsValidUtf8(std::string_view text);
// Bytes of a no-break space starting at text[i]: 2 for its UTF-8 form (C2 A0),
// 1 for a lone Windows-1252 byte A0 (one that is not inside a UTF-8 character
// such as "à"), 0 otherwise.
size_t NoBreakSpaceAt(std::string_view text, size_t i);
// Bytes of a no-break space ending just before text[end], as above.
size_t NoBreakSpaceBefore(std::string_view text, size_t end);

std::string XmlEscape(std::string_view text);
std::string XmlEscapeAttr(std::string_view text);
std::string HtmlEscape(std::string_view text);
std::string SqlQuote(std::string_view text);
// UTF-8 of a code point; U+FFFD for a surrogate or a code beyond U+10FFFF.
std::string Utf8Char(uint32_t code);
// Named and numeric references; a numeric one that names no character (0, a
// surrogate, beyond U+10FFFF) is left as written.
std::string DecodeEntities(std::string_view text);
std::string HtmlToText(std::string_view text);
// Runs of TAB, LF, CR, blanks and no-break spaces become one blank.
std::string CollapseSpaces(std::string_view text);
std::string NormalizeLineEnds(std::string_view text);
TIEStringArray SplitList(std::string_view text);
// The parts one after another with separator between each two.
std::string JoinText(const TIEStringArray& parts, std::string_view separator);
// 1-based position of sub in text at or after from (1-based), ASCII case
// ignored; 0 when absent.
int PosText(std::string_view sub, std::string_view text, int from = 1);
// "name_yyyymmdd_hhnnss.ext" from a path and a date-time (day count).
std::string TimestampedName(std::string_view fileName, double moment);

// Path helpers used across the engine.
std::string ExtractFileName(std::string_view path);  // without folder
std::string ExtractFileExt(std::string_view path);   // with the dot, or ""
std::string ChangeFileExt(std::string_view path, std::string_view ext);
bool FileExists(const std::string& path);
