// Builds small BIFF record streams and workbooks for the .xls tests.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/uiebinario.h"
#include "formats/uieole2.h"

namespace biff {

// A record body assembled field by field.
class Body {
public:
    Body& u8(unsigned v) {
        s_ += static_cast<char>(v);
        return *this;
    }
    Body& u16(unsigned v) {
        PutLe16(s_, static_cast<uint16_t>(v));
        return *this;
    }
    Body& u32(uint32_t v) {
        PutLe32(s_, v);
        return *this;
    }
    Body& f64(double v) {
        PutLeDouble(s_, v);
        return *this;
    }
    Body& raw(std::string_view bytes) {
        s_.append(bytes);
        return *this;
    }
    // A BIFF8 string: count (16 or 8 bits), option byte 0, Latin-1 bytes.
    Body& str8(std::string_view latin1, bool count16 = true) {
        if (count16)
            u16(static_cast<unsigned>(latin1.size()));
        else
            u8(static_cast<unsigned>(latin1.size()));
        return u8(0).raw(latin1);
    }
    const std::string& bytes() const { return s_; }

private:
    std::string s_;
};

inline std::string Rec(uint16_t id, const Body& body = Body()) {
    std::string out;
    PutLe16(out, id);
    PutLe16(out, static_cast<uint16_t>(body.bytes().size()));
    return out + body.bytes();
}

inline std::string Bof8(uint16_t type) {
    return Rec(0x0809, Body().u16(0x0600).u16(type).u32(0).u32(0).u32(0));
}
inline std::string Eof() {
    return Rec(0x000A);
}

inline std::string Number(int row, int col, int xf, double v) {
    return Rec(0x0203, Body().u16(row).u16(col).u16(xf).f64(v));
}
inline std::string Label(int row, int col, std::string_view latin1) {
    return Rec(0x0204, Body().u16(row).u16(col).u16(0).str8(latin1));
}
inline std::string Rk(int row, int col, int xf, uint32_t rk) {
    return Rec(0x027E, Body().u16(row).u16(col).u16(xf).u32(rk));
}
inline std::string Xf(int format) {
    return Rec(0x00E0, Body().u16(0).u16(format).raw(std::string(16, '\0')));
}

struct Sheet {
    std::string name;
    std::string cells;     // records between the sheet's BOF and EOF
    uint16_t options = 0;  // BOUNDSHEET options: 1 hidden, 0x0200 chart
};

// A BIFF8 workbook stream: globals (BOF, extra records, BOUNDSHEETs with
// their offsets filled in, EOF) and then each sheet.
inline std::string Workbook(const std::vector<Sheet>& sheets, const std::string& globals = {}) {
    std::string head = Bof8(0x0005) + globals;
    std::vector<size_t> offsetAt;
    for (const Sheet& s : sheets) {
        offsetAt.push_back(head.size() + 4);
        head += Rec(0x0085, Body().u32(0).u16(s.options).str8(s.name, false));
    }
    head += Eof();
    std::string out = head;
    for (size_t i = 0; i < sheets.size(); ++i) {
        SetLe32(out.data() + offsetAt[i], static_cast<uint32_t>(out.size()));
        out += Bof8(0x0010) + sheets[i].cells + Eof();
    }
    return out;
}

// The stream inside a compound file, padded to the small-stream cutoff.
inline std::string Container(std::string stream) {
    if (stream.size() < 4096) stream.resize(4096, '\0');
    std::ostringstream out;
    WriteOle2(out, stream);
    return out.str();
}

}  // namespace biff
