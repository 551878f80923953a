/*
 * Turns numbers and strings into PDF syntax and writes numbered objects to a file through an
 * output buffer. The position of the next byte is written_ plus the size of the buffer; each
 * object's start goes into offsets_, from which Finish makes the cross-reference table. Bodies
 * passed to AddObject are also remembered in bodies_, so that RewriteObject can replace them later
 * without moving anything. Finish has to come last, since it closes the file.
 */
#include "formats/uiepdfescribe.h"

#include <cerrno>
#include <charconv>
#include <cmath>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"

// ---- Numbers ----

// Appends hundredths as a number: 28130 -> "281.3".
static void AppendHundredths(std::string& out, int64_t hundredths) {
    if (hundredths == 0) {
        out += '0';
        return;
    }
    if (hundredths < 0) out += '-';
    const uint64_t n = static_cast<uint64_t>(hundredths < 0 ? -hundredths : hundredths);
    out += std::to_string(n / 100);
    const unsigned cents = static_cast<unsigned>(n % 100);
    if (cents == 0) return;
    out += '.';
    // The tens digit is written even when it is 0, the units digit only when it is not: 5
    // hundredths give "0.05" and 50 give "0.5".
    out += static_cast<char>('0' + cents / 10);
    if (cents % 10) out += static_cast<char>('0' + cents % 10);
}

// Takes a quick integer path for most page coordinates and goes through decimal digits only near a
// tie or from a million up. NaN and infinities come out as 0, because PDF has no notation for
// them.
void AppendPdfNumber(std::string& out, double value) {
    if (!std::isfinite(value) || value == 0) {
        out += '0';
        return;
    }
    // Page coordinates are small: unless the value lies next to a tie of the
    // hundredths, rounding its binary value gives the same as rounding its
    // decimal text.
    if (std::fabs(value) < 1e6) {
        const double scaled = value * 100;
        const double nearest = std::round(scaled);
        // 28.125 scales to 2812.5, a tie, and 1.005 to just under 100.5, so both go on to the
        // decimal path; 28.13 scales to about 2813 and is finished here.
        if (std::fabs(std::fabs(scaled - nearest) - 0.5) > 1e-6) {
            AppendHundredths(out, static_cast<int64_t>(nearest));
            return;
        }
    }
    // The 15 significant digits of the value, so that 28.125 and 1.005 round
    // as their decimal texts read, not as their binary approximations.
    char sci[32];
    // Precision 14 means one digit before the point and 14 after it: 28.125 gives
    // "2.81250000000000e+01", so digits starts with 28125 and exponent is 1.
    auto r =
        std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14);
    std::string digits;
    const char* p = sci;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    int exponent = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over; a minus sign is left
    // for it to read.
    std::from_chars(p + 1 + (p + 1 < r.ptr && p[1] == '+'), r.ptr, exponent);

    // Keep the digits down to the hundredths and round on the next one.
    const int keep = exponent + 1 + 2;
    if (keep < 0) {
        out += '0';
        return;
    }
    std::string kept = digits.substr(0, static_cast<size_t>(std::min<int>(keep, 15)));
    // For 28.125 keep is 4: "2812" is kept, the next digit is 5, and the result is 2813
    // hundredths.
    if (keep < 15 && digits[static_cast<size_t>(keep)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        // Carries through trailing nines. 9.995 keeps "999", which turns into "000" and gets a 1
        // in front: 1000 hundredths, written as 10.
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9')
            kept[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
            ++kept[static_cast<size_t>(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    if (keep > 15) kept.append(static_cast<size_t>(keep - 15), '0');
    // At least three digits are needed, one for the whole part and two for the cents: 0.005 rounds
    // to "1", which becomes "001" and is written as 0.01.
    if (kept.size() < 3) kept.insert(0, 3 - kept.size(), '0');

    std::string_view whole(kept.data(), kept.size() - 2);
    std::string_view cents(kept.data() + kept.size() - 2, 2);
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!cents.empty() && cents.back() == '0')
        cents.remove_suffix(1);
    // Tested before the sign is written, so a tiny negative value that rounds to zero gives "0"
    // and not "-0".
    if (whole == "0" && cents.empty()) {
        out += '0';
        return;
    }
    if (value < 0) out += '-';
    out += whole;
    if (!cents.empty()) {
        out += '.';
        out += cents;
    }
}

std::string PdfNumber(double value) {
    std::string s;
    AppendPdfNumber(s, value);
    return s;
}

// ---- Strings ----

void AppendPdfEscaped(std::string& out, std::string_view cp1252, TIEPdfSaltos saltos) {
    // Runs of ordinary bytes are copied whole; only the five special ones are
    // looked at one by one.
    size_t run = 0;
    for (size_t i = 0; i < cp1252.size(); ++i) {
        const char c = cp1252[i];
        if (c != '(' && c != ')' && c != '\\' && c != '\r' && c != '\n') continue;
        out.append(cp1252.data() + run, i - run);
        run = i + 1;
        // A CR LF pair is handled as two separate bytes, so it becomes an escaped r and a space
        // here, or two spaces with Espacios.
        if (c == '\r' && saltos == TIEPdfSaltos::CrEscapado) {
            out += "\\r";
        } else if (c == '\r' || c == '\n') {
            out += ' ';
        } else {
            out += '\\';
            out += c;
        }
    }
    out.append(cp1252.data() + run, cp1252.size() - run);
}

static bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void AppendPdfText(std::string& out, std::string_view utf8, TIEPdfSaltos saltos) {
    // ASCII is its own code page 1252 form: escaped straight from the cell,
    // without a converted copy.
    if (IsAscii(utf8))
        AppendPdfEscaped(out, utf8, saltos);
    else
        AppendPdfEscaped(out, ToCp1252(utf8), saltos);
}

std::string PdfText(std::string_view utf8, TIEPdfSaltos saltos) {
    std::string s;
    AppendPdfText(s, utf8, saltos);
    return s;
}

// Counts the bytes that are not continuation bytes (binary 10xxxxxx), so "ñ", two bytes long,
// counts as one.
size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Stops at the first byte of character n + 1, so a character is not cut in half: for "año" and n =
// 2 the result is 3. A text with n characters or fewer gives its full length.
size_t Utf8Prefix(std::string_view text, size_t n) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n) return i;
            ++seen;
        }
    }
    return text.size();
}

// ---- The file ----

static constexpr size_t kBufferSize = 1 << 20;

TIEPdfWriter::TIEPdfWriter(const std::string& fileName) : fileName_(fileName) {
    file_ = std::fopen(fileName.c_str(), "wb");
    if (!file_)
        throw EIEError(
            Format("No se puede crear el archivo \"%s\": %s.", fileName, FileErrorReason(errno)));
    buffer_.reserve(kBufferSize);
    // The second line is a PDF comment with four bytes above 127, the customary sign that the file
    // holds binary data.
    Write("%PDF-1.4\n%\xC7\xEC\x8F\xA2\n");
}

// Closes the file without flushing: if Finish was not reached, what is still in the buffer is
// dropped.
TIEPdfWriter::~TIEPdfWriter() {
    if (file_) std::fclose(file_);
}

void TIEPdfWriter::Fail() {
    // errno is saved first because fclose may change it. Clearing file_ keeps the destructor from
    // closing the file a second time.
    const int err = errno;
    std::fclose(file_);
    file_ = nullptr;
    throw EIEError(
        Format("No se pudo escribir el archivo \"%s\": %s.", fileName_, FileErrorReason(err)));
}

void TIEPdfWriter::Flush() {
    if (!file_) throw EIEError(Format("El archivo \"%s\" ya está cerrado.", fileName_));
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        Fail();
    written_ += buffer_.size();
    buffer_.clear();
}

void TIEPdfWriter::Write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    // The buffer is empty at this point if it held anything, because the sum above then passed the
    // limit and it was flushed. The large block can go straight to the file without getting ahead
    // of earlier bytes.
    if (bytes.size() >= kBufferSize) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
        written_ += bytes.size();
        return;
    }
    buffer_ += bytes;
}

int TIEPdfWriter::AddObject(std::string_view body) {
    const int number = NextObject();
    // Taken before the "obj" line is written, because the cross-reference table must point at the
    // object's number.
    offsets_.push_back(written_ + buffer_.size());
    Write(Format("%d 0 obj\n", number));
    // Stream objects leave gaps in bodies_; the resize fills them with length 0, which
    // RewriteObject refuses.
    if (bodies_.size() < offsets_.size()) bodies_.resize(offsets_.size());
    bodies_[static_cast<size_t>(number - 1)] = {written_ + buffer_.size(), body.size()};
    Write(body);
    Write("\nendobj\n");
    return number;
}

// The Length entry counts the data alone; the line feed that may be put before "endstream" is not
// part of it.
int TIEPdfWriter::AddStream(std::string_view data, std::string_view entries,
                            bool lineFeedBeforeEnd) {
    const int number = NextObject();
    offsets_.push_back(written_ + buffer_.size());
    Write(Format("%d 0 obj\n<< %s/Length %d >>\nstream\n", number, entries, data.size()));
    Write(data);
    Write(lineFeedBeforeEnd ? "\nendstream\nendobj\n" : "endstream\nendobj\n");
    return number;
}

void TIEPdfWriter::RewriteObject(int number, std::string_view body) {
    const size_t index = static_cast<size_t>(number - 1);
    if (number < 1 || index >= bodies_.size() || bodies_[index].second == 0 ||
        body.size() > bodies_[index].second)
        throw EIEError(
            Format("No se puede reescribir el objeto %d del archivo \"%s\".", number, fileName_));
    std::string padded(body);
    padded.resize(bodies_[index].second, ' ');
    const uint64_t at = bodies_[index].first;
    // A body goes through a single Write, so it lies wholly in the buffer or wholly in the file.
    // With written_ at 1000 and the body at 1500, it is replaced at buffer position 500.
    if (at >= written_) {
        buffer_.replace(static_cast<size_t>(at - written_), padded.size(), padded);
        return;
    }
    Flush();
    // The last seek goes back to the end, where the next flush has to continue. written_ stays as
    // it is, since the file has not grown.
    if (std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fwrite(padded.data(), 1, padded.size(), file_) != padded.size() ||
        std::fseek(file_, 0, SEEK_END) != 0)
        Fail();
}

void TIEPdfWriter::Finish(std::string_view trailerDictionary) {
    // Taken before the table is written: startxref must give the position of the word "xref".
    const uint64_t xref = written_ + buffer_.size();
    Write(Format("xref\n0 %d\n0000000000 65535 f \n", offsets_.size() + 1));
    char entry[32];
    for (uint64_t offset : offsets_) {
        auto r = std::to_chars(entry, entry + sizeof entry, offset);
        const size_t len = static_cast<size_t>(r.ptr - entry);
        // Table entries have a fixed size of 20 bytes, so the offset is padded to ten digits: 1234
        // gets six zeros in front.
        Write(std::string(len < 10 ? 10 - len : 0, '0'));
        Write(std::string_view(entry, len));
        Write(" 00000 n \n");
    }
    Write(Format("trailer\n%s\nstartxref\n%d\n%%%%EOF\n", trailerDictionary, xref));
    Flush();
    // file_ is cleared before closing so that the destructor leaves it alone even when fclose
    // reports a late write error and this throws.
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw EIEError(Format("No se pudo escribir el archivo \"%s\": %s.", fileName_,
                              FileErrorReason(errno)));
}
