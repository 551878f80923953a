// Delimited text: the importer with separator detection and the exporter.
// A field may be enclosed in quotes, inside which separators and line breaks
// are plain characters and a doubled quote is one quote. A quote opens such a
// stretch only at the start of a field (blanks may precede it); elsewhere it
// is part of the text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/uiecodificacion.h"
#include "engine/uiefilasexport.h"

class TIECsvImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifCsv; }
    std::string Description() const override {
        return "Texto delimitado (CSV/TXT/TSV) con entrecomillado RFC 4180";
    }
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;
    std::unique_ptr<ChunkSource> OpenChunks(const std::string& fileName,
                                            const TIEOptions& options) override;
};

class TIECsvExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifCsv; }
    std::string Description() const override { return "Texto delimitado (CSV) en UTF-8 con BOM"; }
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

// The separator candidates, in order of priority on equal counts.
constexpr char kCsvSeparators[] = {';', ',', '\t', '|'};

// The candidate seen most often outside quotes in the first five lines, or 0
// when none occurs. When that one splits those lines into different numbers
// of fields while another splits each of them into the same number, the
// other wins. A lone CR counts as a line end, like CR LF and LF.
char DetectSeparator(std::string_view text, char quote);
// True when the first five lines end within text: DetectSeparator looks no
// further, so a longer text gives the same separator.
bool SeparatorSampleComplete(std::string_view text, char quote);
// The log line of the separator found (0: none, the default assumed).
void LogSeparator(char detected, const TIELogEvent& log);
// "Codificación: ..." with the encoding's name and why it was chosen, for
// an encoding guessed or given (UTF-8 and marked files are no guess).
void LogEncoding(const EncodingGuess& encoding, const TIELogEvent& log);
// The quote of an import, and its separator: the one asked for, or the one
// found at the start of text (logged), or ";" when none is found.
char CsvQuoteOf(const TIEOptions& options);
char CsvSeparatorOf(std::string_view text, char quote, const TIEOptions& options,
                    const TIELogEvent& onLog);
// The field as written to a file: quoted when it holds the quote, a line
// break, blanks at either end, the separator or any other separator candidate.
std::string QuoteField(std::string_view text, char separator, char quote);
// Appends QuoteField(text, separator, quote) to out.
void AppendQuotedField(std::string& out, std::string_view text, char separator, char quote);

void RegisterCsvFormat();
