/*
 * Compares texts through an ICU collator and builds the ORDER BY clause that names the matching
 * SQL collation, so that sorting in memory and in SQL can follow one order.
 */
#include "store/uieorden.h"

#include <unicode/ucol.h>

#include <climits>

#include "store/uiesqltexto.h"

SpanishCollator::SpanishCollator() {
    UErrorCode err = U_ZERO_ERROR;
    collator_ = ucol_open("es", &err);
    if (U_FAILURE(err)) {
        ucol_close(collator_);
        collator_ = nullptr;
        return;
    }
    // Primary strength: base letters only, so that case and accents do not
    // separate; "ñ" stays a letter of its own in Spanish.
    ucol_setStrength(collator_, UCOL_PRIMARY);
}

SpanishCollator::~SpanishCollator() {
    // Null after a failed open, which ucol_close ignores.
    ucol_close(collator_);
}

int SpanishCollator::Compare(std::string_view a, std::string_view b) const {
    // ICU takes lengths as int32_t, so a longer text falls to the byte comparison below, as does a
    // failed ICU call.
    if (collator_ && a.size() <= INT32_MAX && b.size() <= INT32_MAX) {
        UErrorCode err = U_ZERO_ERROR;
        const UCollationResult r =
            ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                             static_cast<int32_t>(b.size()), &err);
        if (U_SUCCESS(err)) return r;
    }
    return a.compare(b);
}

std::string OrderByToSQL(std::string_view field, TIEFieldKind kind, bool descending) {
    std::string key = QuotedIdent(field);
    if (kind == fkText || kind == fkMemo) key += std::string(" COLLATE ") + kSpanishCollation;
    return " ORDER BY " + key + (descending ? " DESC" : "") + " NULLS LAST, rowid";
}
