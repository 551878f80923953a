/*
 * Turns worksheet XML, fed in pieces through expat, into calls for the rows and cells of its first
 * sheetData element. Start and End count the depth of the open elements and use it to tell rows,
 * cells and their contents apart. Text gathers in run_, and EndTextRun moves it into the Value or
 * Inline of the cell being read. The caller uses Feed as often as needed and then Finish, which
 * returns nothing, so Malformed has to be asked afterwards. Once the reading has stopped, neither
 * parses more.
 */
#include "formats/uiexlsxhoja.h"

#include <expat.h>

#include <algorithm>
#include <climits>

#include "core/uietexto.h"

namespace {

// Element names are compared by their local part in any letter case.
bool NameIs(std::string_view name, std::string_view local) {
    const size_t colon = name.find(':');
    // The prefix is dropped whatever it is bound to, so x:row and row both match row.
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return SameTextAscii(name, local);
}

const char* Attribute(const char** attributes, std::string_view name) {
    // Expat gives names and values by turns, ended by a null pointer. An absent attribute reads as
    // empty, so callers cannot tell it from one that is present but empty.
    for (const char** a = attributes; *a; a += 2)
        if (name == a[0]) return a[1];
    return "";
}

bool AllBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

constexpr std::string_view kSpreadsheetNamespaces[] = {
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "http://purl.oclc.org/ooxml/spreadsheetml/main",
};

std::string ErrorText(XML_Error code) {
    switch (code) {
        case XML_ERROR_NO_MEMORY:
            return "memoria insuficiente";
        case XML_ERROR_TAG_MISMATCH:
            return "etiqueta de cierre que no corresponde o falta";
        case XML_ERROR_NO_ELEMENTS:
            return "no hay elemento raíz";
        case XML_ERROR_DUPLICATE_ATTRIBUTE:
            return "atributo mal formado";
        case XML_ERROR_UNCLOSED_CDATA_SECTION:
            return "sección CDATA mal formada";
        case XML_ERROR_UNDEFINED_ENTITY:
            return "entidad no definida";
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
            return "contenido después del elemento raíz";
        // Each branch must give some text, since Malformed takes an empty error to mean there was
        // none.
        default:
            return "documento mal formado";
    }
}

}  // namespace

TIEXlsxHoja::TIEXlsxHoja(TIEXlsxEventos events) : events_(std::move(events)) {
    // Expat's namespace handling is not turned on, so names arrive as written, prefix included,
    // and the bindings have to be tracked in namespaces_.
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &TIEXlsxHoja::OnStart, &TIEXlsxHoja::OnEnd);
    XML_SetCharacterDataHandler(parser_, &TIEXlsxHoja::OnText);
    XML_SetCdataSectionHandler(parser_, &TIEXlsxHoja::OnCdataStart, &TIEXlsxHoja::OnCdataEnd);
    // A comment or a processing instruction ends a run of text, as in the
    // document model of the other parts.
    XML_SetCommentHandler(parser_, &TIEXlsxHoja::OnOther);
    XML_SetProcessingInstructionHandler(parser_, &TIEXlsxHoja::OnPi);
}

TIEXlsxHoja::~TIEXlsxHoja() {
    XML_ParserFree(parser_);
}

template <class F>
void TIEXlsxHoja::Guarded(F&& f) {
    // Expat can still make some callbacks after XML_StopParser, and these must not reach the event
    // handlers.
    if (stopped_) return;
    try {
        f();
    } catch (...) {
        // An exception must not unwind through expat's C code, so it is held here until Parse has
        // control again.
        failure_ = std::current_exception();
        Stop();
    }
}

void TIEXlsxHoja::Stop() {
    if (stopped_) return;
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
}

bool TIEXlsxHoja::Parse(const char* data, size_t size, bool last) {
    if (stopped_) return false;
    while (size > 0 || last) {
        // XML_Parse takes its length as an int, so a very large piece goes in several calls, and
        // only the last of them can be final. From Finish the size is 0 and the loop runs once.
        const int n = static_cast<int>(std::min<size_t>(size, INT_MAX / 2));
        const bool final = last && size_t(n) == size;
        // A stop that was asked for also comes back as an error status; testing stopped_ keeps it
        // from being recorded as malformed XML.
        if (XML_Parse(parser_, data, n, final) == XML_STATUS_ERROR && !stopped_) {
            error_ = ErrorText(XML_GetErrorCode(parser_));
            errorOffset_ = XML_GetCurrentByteIndex(parser_);
            stopped_ = true;
        }
        // The exchange empties failure_, so the exception comes out once. Later calls return false
        // because stopped_ stays set.
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        if (stopped_) return false;
        data += n, size -= size_t(n);
        if (final) break;
    }
    return true;
}

bool TIEXlsxHoja::Feed(std::string_view piece) {
    return Parse(piece.data(), piece.size(), false);
}

void TIEXlsxHoja::Finish() {
    Parse("", 0, true);
}

void TIEXlsxHoja::OnStart(void* self, const char* name, const char** attributes) {
    auto* h = static_cast<TIEXlsxHoja*>(self);
    h->Guarded([&] { h->Start(name, attributes); });
}

void TIEXlsxHoja::OnEnd(void* self, const char*) {
    auto* h = static_cast<TIEXlsxHoja*>(self);
    h->Guarded([&] { h->End(); });
}

void TIEXlsxHoja::OnText(void* self, const char* text, int length) {
    auto* h = static_cast<TIEXlsxHoja*>(self);
    // Expat may split one text over several calls, so it gathers in run_ until the next markup,
    // when EndTextRun can judge it whole.
    if (h->textDepth_ != 0 && h->depth_ == h->textDepth_) h->run_.append(text, size_t(length));
}

void TIEXlsxHoja::OnCdataStart(void* self) {
    auto* h = static_cast<TIEXlsxHoja*>(self);
    if (h->textDepth_ == 0 || h->depth_ != h->textDepth_) return;
    // The text before the section is a run of its own, so blanks there are dropped even though
    // blanks inside the section are kept.
    h->EndTextRun(false);
    h->inCdata_ = true;
}

void TIEXlsxHoja::OnCdataEnd(void* self) {
    auto* h = static_cast<TIEXlsxHoja*>(self);
    if (!h->inCdata_) return;
    // A CDATA section is a child of its own, blank or not.
    *h->textOut_ += h->run_;
    h->run_.clear();
    h->textHasChild_ = true;
    h->inCdata_ = false;
}

void TIEXlsxHoja::OnOther(void* self, const char*) {
    auto* h = static_cast<TIEXlsxHoja*>(self);
    if (h->textDepth_ != 0 && h->depth_ == h->textDepth_) h->EndTextRun(false);
}

void TIEXlsxHoja::OnPi(void* self, const char*, const char*) {
    OnOther(self, nullptr);
}

// A run of text ends at the next markup. A run of blanks counts only as the
// whole content of its element: the first child, closed by the element's end.
void TIEXlsxHoja::EndTextRun(bool byParentEnd) {
    if (run_.empty()) return;
    // Two blanks that are all a v element holds are kept, but the same two before a comment or a
    // child element are dropped. Blanks within a longer text stay with it.
    if (!AllBlank(run_) || (byParentEnd && !textHasChild_)) {
        *textOut_ += run_;
        textHasChild_ = true;
    }
    run_.clear();
}

std::string_view TIEXlsxHoja::NamespaceOf(std::string_view prefix) const {
    // The newest binding comes first, so an inner declaration hides an outer one of the same
    // prefix. An unbound prefix gives an empty name, which matches no spreadsheet namespace.
    for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it)
        if (it->second.first == prefix) return it->second.second;
    return {};
}

// A text element of a string item: "t" unprefixed, or with a prefix bound to
// the spreadsheet namespace.
bool TIEXlsxHoja::IsTextElement(std::string_view name) const {
    if (name == "t") return true;
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos || name.substr(colon + 1) != "t") return false;
    const std::string_view uri = NamespaceOf(name.substr(0, colon));
    return std::find(std::begin(kSpreadsheetNamespaces), std::end(kSpreadsheetNamespaces), uri) !=
           std::end(kSpreadsheetNamespaces);
}

void TIEXlsxHoja::Start(std::string_view name, const char** attributes) {
    // A child of the text element ends the run before it. The child's own text is not read,
    // because its depth differs from textDepth_.
    if (textDepth_ != 0 && depth_ == textDepth_) {
        EndTextRun(false);
        textHasChild_ = true;
    }
    // The depth is raised first so that the declarations below are stored under this element, and
    // they are stored before its name is judged because an element may declare its own prefix.
    ++depth_;
    for (const char** a = attributes; *a; a += 2) {
        const std::string_view attribute = a[0];
        if (attribute.starts_with("xmlns:"))
            namespaces_.push_back({depth_, {std::string(attribute.substr(6)), a[1]}});
    }
    if (textDepth_ != 0) return;  // inside an element whose direct text is read
    if (inline_ != 0) {
        // The t need not be a direct child of is, so the pieces of a formatted text are joined:
        // Hel and lo give Hello.
        if (IsTextElement(name)) {
            textDepth_ = depth_;
            textOut_ = &cell_.Inline;
            textHasChild_ = false;
        }
        return;
    }
    if (depth_ == 2 && !sawSheetData_ && NameIs(name, "sheetData")) {
        sawSheetData_ = true;
        sheetData_ = depth_;
        if (events_.OnSheetData) events_.OnSheetData();
    } else if (sheetData_ != 0 && depth_ == sheetData_ + 1 && NameIs(name, "row")) {
        inRow_ = true;
        // OnRow comes before the cells of the row; a row without an r attribute passes an empty
        // string.
        if (events_.OnRow && !events_.OnRow(Attribute(attributes, "r"))) Stop();
    } else if (inRow_ && depth_ == sheetData_ + 2 && NameIs(name, "c") && events_.OnCell) {
        // Set only when an OnCell handler exists, so End can call it without a test. The cell
        // object is reused, and its texts are emptied because EndTextRun appends to them.
        inCell_ = true;
        sawValue_ = sawInline_ = false;
        cell_.Ref = Attribute(attributes, "r");
        cell_.Type = Attribute(attributes, "t");
        cell_.Style = Attribute(attributes, "s");
        cell_.Value.clear();
        cell_.Inline.clear();
    } else if (inCell_ && depth_ == sheetData_ + 3) {
        if (!sawValue_ && NameIs(name, "v")) {
            sawValue_ = true;
            textDepth_ = depth_;
            textOut_ = &cell_.Value;
            textHasChild_ = false;
        } else if (!sawInline_ && NameIs(name, "is")) {
            sawInline_ = true;
            inline_ = depth_;
        }
    }
}

void TIEXlsxHoja::End() {
    if (textDepth_ != 0) {
        if (depth_ == textDepth_) {
            EndTextRun(true);
            textDepth_ = 0;
        }
    }
    if (depth_ == inline_) inline_ = 0;
    if (inCell_ && depth_ == sheetData_ + 2) {
        inCell_ = false;
        // The cell is handed over at its end tag, when v and is have been read in whichever order
        // they came.
        events_.OnCell(cell_);
    } else if (inRow_ && depth_ == sheetData_ + 1) {
        inRow_ = false;
        if (events_.OnRowEnd && !events_.OnRowEnd()) Stop();
    } else if (depth_ == sheetData_) {
        // sawSheetData_ stays set, so a second sheetData element is not read.
        sheetData_ = 0;
    }
    // The bindings are removed while depth_ is still that of the element being closed, the depth
    // under which Start stored them.
    while (!namespaces_.empty() && namespaces_.back().first == depth_)
        namespaces_.pop_back();
    --depth_;
}
