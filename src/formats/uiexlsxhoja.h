// The XML of one worksheet read as it arrives, piece by piece, instead of as
// a document held whole: only the cell being read is kept.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XML_ParserStruct;

// One cell as the sheet gives it: its attributes r, t and s, the text of its
// first v child and, when it has an is child, the text of that item.
struct TIEXlsxCelda {
    std::string Ref, Type, Style;
    std::string Value;
    std::string Inline;
};

// What the reader is told, in document order, about the first sheetData
// element of the sheet: its rows (with their r attribute) and their cells.
// A handler returning false stops the reading; one that throws stops it too,
// and the exception comes out of Feed or Finish.
struct TIEXlsxEventos {
    std::function<void()> OnSheetData;
    std::function<bool(std::string_view rowNumber)> OnRow;
    std::function<void(const TIEXlsxCelda&)> OnCell;  // empty: cells are not read
    std::function<bool()> OnRowEnd;
};

class TIEXlsxHoja {
public:
    explicit TIEXlsxHoja(TIEXlsxEventos events);
    ~TIEXlsxHoja();
    TIEXlsxHoja(const TIEXlsxHoja&) = delete;
    TIEXlsxHoja& operator=(const TIEXlsxHoja&) = delete;

    // Parses the next piece; false once the reading has stopped (a handler
    // asked, or the XML is not well formed).
    bool Feed(std::string_view piece);
    // The end of the document.
    void Finish();
    // Set when the XML is not well formed: the reason in Spanish and the
    // byte where it was found.
    bool Malformed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    int64_t ErrorOffset() const { return errorOffset_; }

private:
    struct TTextCollector;
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnCdataStart(void* self);
    static void OnCdataEnd(void* self);
    static void OnOther(void* self, const char*);
    static void OnPi(void* self, const char*, const char*);
    void Start(std::string_view name, const char** attributes);
    void End();
    void EndTextRun(bool byParentEnd);
    bool IsTextElement(std::string_view name) const;
    std::string_view NamespaceOf(std::string_view prefix) const;
    bool Parse(const char* data, size_t size, bool last);
    void Stop();
    template <class F>
    void Guarded(F&& f);

    XML_ParserStruct* parser_ = nullptr;
    TIEXlsxEventos events_;
    std::exception_ptr failure_;
    std::string error_;
    int64_t errorOffset_ = 0;
    bool stopped_ = false;

    int depth_ = 0;
    bool sawSheetData_ = false;
    int sheetData_ = 0;  // depth of the sheetData being read, 0 outside it
    bool inRow_ = false;
    bool inCell_ = false;
    bool sawValue_ = false, sawInline_ = false;
    int inline_ = 0;  // depth of the cell's is element, 0 outside it
    TIEXlsxCelda cell_;
    std::vector<std::pair<int, std::pair<std::string, std::string>>> namespaces_;

    // The direct text of one element, as the document model of the other
    // parts of the workbook gives it: its text and CDATA children joined,
    // a run of blanks kept only as the element's whole content.
    int textDepth_ = 0;  // depth of the element whose text is read; 0: none
    std::string* textOut_ = nullptr;
    bool textHasChild_ = false;
    std::string run_;
    bool inCdata_ = false;
};
