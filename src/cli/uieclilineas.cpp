/*
 * Decides line by line what reaches the terminal. Shows lets warnings and errors through before
 * touching any state, so one in the middle of a structure block does not end that block. Other
 * lines depend on those before them, so each must pass through Shows once, in log order.
 */
#include "cli/uieclilineas.h"

namespace {

bool IsWarningOrError(const std::string& text) {
    return text.starts_with("AVISO") || text.starts_with("ERROR");
}

bool StartsStructure(const std::string& text) {
    return text.starts_with("Estructura deducida (");
}

bool IsColumnLine(const std::string& text) {
    return text.starts_with("   ");
}

}  // namespace

bool LogLineFilter::Shows(const std::string& text) {
    if (IsWarningOrError(text)) return true;
    switch (detail_) {
        case LogDetail::WarningsOnly:
            return false;
        case LogDetail::Course:
            return !InStructure(text);
        case LogDetail::Everything:
            return !InStructure(text) || NewInStructure(text);
    }
    return true;
}

bool LogLineFilter::InStructure(const std::string& text) {
    if (StartsStructure(text))
        inBlock_ = true;
    else
        inBlock_ = inBlock_ && (IsColumnLine(text) || text.starts_with("DDL ejecutado: "));
    return inBlock_;
}

bool LogLineFilter::NewInStructure(const std::string& text) {
    if (StartsStructure(text)) {
        repeating_ = !shown_.empty() && shown_.front() == text;
        repeatAt_ = 0;
        if (!repeating_) shown_ = {text};
        return !repeating_;
    }
    // With title T and columns a, b in shown_, a second T, a, b moves repeatAt_ from 0 to 2 and
    // stays hidden.
    if (repeating_ && repeatAt_ + 1 < shown_.size() && shown_[repeatAt_ + 1] == text) {
        ++repeatAt_;
        return false;
    }
    repeating_ = false;
    if (IsColumnLine(text)) shown_.push_back(text);
    return true;
}
