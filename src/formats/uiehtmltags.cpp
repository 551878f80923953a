/*
 * Searches HTML text for tags and attributes without building a tree. The two finders remember
 * their last hit and can be rewound simply by asking from an earlier position, which starts a new
 * search; the text they view must outlive them.
 */
#include "formats/uiehtmltags.h"

#include "formats/uiecomun.h"

namespace {

bool MatchesAt(std::string_view text, size_t at, std::string_view lowerPattern) {
    // The position must not exceed the text's length, or the unsigned subtraction would wrap and
    // let the loop read past the end.
    if (text.size() - at < lowerPattern.size()) return false;
    for (size_t i = 0; i < lowerPattern.size(); ++i)
        if (LowerAsciiChar(text[at + i]) != lowerPattern[i]) return false;
    return true;
}

bool EndsName(char c) {
    return c == '>' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/';
}

// Case-insensitive search of a lower-case pattern.
size_t FindNoCase(std::string_view text, std::string_view lowerPattern) {
    if (lowerPattern.empty()) return 0;
    for (size_t at = 0; at + lowerPattern.size() <= text.size(); ++at)
        if (LowerAsciiChar(text[at]) == lowerPattern[0] && MatchesAt(text, at, lowerPattern))
            return at;
    return std::string_view::npos;
}

}  // namespace

TIETagFinder::TIETagFinder(std::string_view text, std::string_view name, bool endTag)
    : text_(text), pattern_(endTag ? "/" : "") {
    for (char c : name)
        pattern_ += LowerAsciiChar(c);
}

size_t TIETagFinder::Find(size_t from) {
    // No tag starts between searchedFrom_ and hit_, so every position in that stretch has the same
    // answer; a hit_ of npos holds for all later positions.
    if (searchedFrom_ != npos && from >= searchedFrom_ && (hit_ == npos || from <= hit_))
        return hit_;
    searchedFrom_ = from;
    hit_ = Search(from);
    return hit_;
}

size_t TIETagFinder::Search(size_t from) const {
    while (from < text_.size()) {
        const size_t lt = text_.find('<', from);
        if (lt == npos) return npos;
        const size_t after = lt + 1 + pattern_.size();
        // A match means that after is at most the text's length, so the character there is read
        // only when it exists.
        if (MatchesAt(text_, lt + 1, pattern_) && (after == text_.size() || EndsName(text_[after])))
            return lt;
        from = lt + 1;
    }
    return npos;
}

size_t TIETagEndFinder::Find(size_t from) {
    if (searchedFrom_ != std::string_view::npos && from >= searchedFrom_ && from <= hit_)
        return hit_;
    searchedFrom_ = from;
    const size_t gt = from < text_.size() ? text_.find('>', from) : std::string_view::npos;
    hit_ = gt == std::string_view::npos ? text_.size() : gt;
    return hit_;
}

std::string AttributeValue(std::string_view startTag, std::string_view name) {
    if (startTag.find('=') == std::string_view::npos) return {};
    std::string pattern;
    for (char c : name)
        pattern += LowerAsciiChar(c);
    pattern += '=';
    const size_t at = FindNoCase(startTag, pattern);
    if (at == std::string_view::npos) return {};
    std::string_view rest = startTag.substr(at + pattern.size());
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
        const size_t close = rest.find(rest[0], 1);
        // For a quoted 12 the closing quote is at 3, so 2 characters from position 1 are taken;
        // without a closing quote the rest of the tag is the value.
        return std::string(rest.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    const size_t stop = rest.find_first_of(" \t\n\r>");
    return std::string(rest.substr(0, stop));
}
