/*
 * Compiles a pattern with ICU and tests UTF-8 texts against it, ignoring case. The constructor
 * either leaves a usable regex or throws with the reason and position of the error. Matches finds
 * the pattern anywhere in the text and reuses one UText between calls, so an object holds state
 * that changes with each test and must not be used by two threads at once.
 */
#include "store/uieregex.h"

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include <climits>

#include "core/uieformato.h"
#include "core/uietypes.h"

namespace {

// What is wrong with a pattern, in the words of the message.
const char* Reason(UErrorCode err) {
    switch (err) {
        case U_REGEX_MISMATCHED_PAREN:
            return "los paréntesis no están emparejados";
        case U_REGEX_MISSING_CLOSE_BRACKET:
            return "falta el corchete de cierre";
        case U_REGEX_BAD_ESCAPE_SEQUENCE:
            return "una secuencia de escape desconocida";
        case U_REGEX_BAD_INTERVAL:
        case U_REGEX_MAX_LT_MIN:
        case U_REGEX_NUMBER_TOO_BIG:
            return "una repetición {n,m} incorrecta";
        case U_REGEX_INVALID_RANGE:
            return "un rango de caracteres incorrecto";
        case U_REGEX_PROPERTY_SYNTAX:
            return "una propiedad Unicode incorrecta";
        case U_REGEX_LOOK_BEHIND_LIMIT:
            return "una búsqueda hacia atrás sin longitud máxima";
        default:
            return "la sintaxis no es correcta";
    }
}

}  // namespace

RegexPattern::RegexPattern(std::string_view pattern) : pattern_(pattern) {
    if (pattern.size() > INT32_MAX) throw EIEError("La expresión regular es demasiado larga.");
    UErrorCode err = U_ZERO_ERROR;
    UParseError where{};
    UText* source =
        utext_openUTF8(nullptr, pattern.data(), static_cast<int64_t>(pattern.size()), &err);
    regex_ = uregex_openUText(source, UREGEX_CASE_INSENSITIVE, &where, &err);
    // ICU has taken its own copy of the pattern, so the source can be closed whether or not it
    // compiled.
    utext_close(source);
    if (U_FAILURE(err)) {
        // Released here because the destructor does not run when a constructor throws.
        uregex_close(regex_);
        regex_ = nullptr;
        throw EIEError(Format("La expresión regular \"%s\" no es válida: %s (carácter %d).",
                              pattern_, Reason(err), where.offset + 1));
    }
    // Counted in steps of the match engine, not in time; it stops patterns that backtrack
    // excessively.
    uregex_setTimeLimit(regex_, kTimeLimitSteps, &err);
}

RegexPattern::~RegexPattern() {
    uregex_close(regex_);
    if (text_) utext_close(text_);
}

bool RegexPattern::Matches(std::string_view text) {
    // ICU's match positions are int32_t, so a match beyond the first INT32_MAX bytes goes unseen.
    if (text.size() > INT32_MAX) text = text.substr(0, INT32_MAX);
    UErrorCode err = U_ZERO_ERROR;
    // The same UText is pointed at each text in turn: no allocation per cell.
    text_ = utext_openUTF8(text_, text.data(), static_cast<int64_t>(text.size()), &err);
    // The regex refers to the caller's bytes without copying them, so each call sets the text
    // before searching. A failure in err makes the following ICU calls do nothing, which lets one
    // check after the search cover all three.
    uregex_setUText(regex_, text_, &err);
    const bool found = uregex_find(regex_, 0, &err) != 0;
    if (err == U_REGEX_TIME_OUT)
        throw EIEError(
            Format("La expresión regular \"%s\" tarda demasiado en comprobar un valor y se "
                   "detuvo. Simplifíquela (por ejemplo, sin repeticiones anidadas como (a+)+).",
                   pattern_));
    if (U_FAILURE(err))
        throw EIEError(Format("No se pudo comprobar la expresión regular \"%s\".", pattern_));
    return found;
}
