// The import against PDFs of one table written by the programs that make
// PDFs on Debian (tests/fixtures/pdf/generate_pdf_fixtures.py): each must
// give the table its pages show, header and every cell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/uietypes.h"
#include "formats/uiepdf.h"
#include "testsupport.h"

using testing::HasSubstr;
using testsupport::Fixture;
using testsupport::ReadAll;

namespace {

using TTexts = std::vector<std::vector<std::string>>;

// The header and rows of a fixture CSV (";", no quoting in these).
TTexts ReadExpected(const std::string& name) {
    // A line with n separators gives n + 1 cells, so "a;;" reads as "a", "" and "", and a blank
    // line would give a row of one empty cell. Cell positions therefore match the columns that
    // Texts builds.
    TTexts rows;
    const std::string text = ReadAll(Fixture("pdf/" + name));
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // On a last line without a newline, end is npos; the subtraction then gives a huge count,
        // which substr cuts down to what is left.
        const std::string line = text.substr(start, end - start);
        std::vector<std::string> cells;
        size_t from = 0;
        for (size_t at; (at = line.find(';', from)) != std::string::npos; from = at + 1)
            cells.push_back(line.substr(from, at - from));
        cells.push_back(line.substr(from));
        rows.push_back(cells);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return rows;
}

// The table as texts, its header first; a null cell reads as empty, as on the page.
TTexts Texts(const TIETable& t) {
    // Starts with one row, so index 0 exists even for a table without columns and the test may
    // read the header unchecked.
    TTexts rows(1);
    for (const auto& c : t.Columns)
        rows[0].push_back(c->Name);
    for (int r = 0; r < t.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < t.ColumnCount(); ++c)
            rows.back().push_back(t.Row(r).IsNull(c) ? "" : t.Row(r).GetValue(c));
    }
    return rows;
}

TTexts ImportTexts(const std::string& file, const TIEOptions& o = {}) {
    // Calls the importer itself, not ImportFile, so the texts compared are those the importer put
    // in the table.
    TIETable t;
    TIEPdfImporter imp;
    imp.Import(Fixture("pdf/" + file), t, o);
    return Texts(t);
}

}  // namespace

TEST(PdfFixtures, EveryProducerGivesTheTableOnThePage) {
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"reportlab_helvetica.pdf", "ventas.csv"},
        {"reportlab_truetype.pdf", "ventas.csv"},
        {"reportlab_dos_marcos.pdf", "cuadro.csv"},
        {"reportlab_texto_girado.pdf", "cuadro.csv"},
        {"reportlab_pagina_girada.pdf", "cuadro.csv"},
        {"groff_tbl.pdf", "ventas.csv"},
        {"groff_tbl_ps2pdf.pdf", "ventas.csv"},
        {"pdftex_t1.pdf", "ventas.csv"},
        {"pdftex_ot1.pdf", "ventas.csv"},
        {"enscript.pdf", "ventas.csv"},
        {"a2ps.pdf", "ventas.csv"},
        {"writer_con_bordes.pdf", "ventas.csv"},
        {"writer_sin_bordes.pdf", "ventas.csv"},
        {"calc.pdf", "ventas.csv"},
        {"weasyprint.pdf", "ventas.csv"},
        {"qpdf_objstm.pdf", "ventas.csv"},
        {"qpdf_linearizado.pdf", "ventas.csv"},
        {"qpdf_aes_sin_clave.pdf", "ventas.csv"},
        {"qpdf_rc4_sin_clave.pdf", "ventas.csv"},
        {"qpdf_sello.pdf", "ventas.csv"},
        {"pdftocairo.pdf", "ventas.csv"},
        {"gs_pdfwrite.pdf", "ventas.csv"},
    };
    for (const auto& c : cases) {
        TTexts want = ReadExpected(c.expected);
        // Matches both "girado" and "girada": those two files are compared with the header and
        // first 25 rows of cuadro.csv, while reportlab_dos_marcos.pdf must give all of it.
        if (std::string(c.file).find("girad") != std::string::npos) want.resize(26);
        TTexts got;
        try {
            got = ImportTexts(c.file);
        } catch (const EIEError& e) {
            // A refused file is recorded and the loop goes on, so one run reports on all the
            // producers.
            ADD_FAILURE() << c.file << ": " << e.what();
            continue;
        }
        EXPECT_EQ(got[0], want[0]) << c.file;
        EXPECT_EQ(got.size(), want.size()) << c.file;
        int wrong = 0;
        // Row 0 was compared above. The shorter length bounds the loop, because a wrong row count
        // is only noted by EXPECT_EQ and does not stop the test.
        for (size_t r = 1; r < std::min(got.size(), want.size()); ++r)
            if (got[r] != want[r]) {
                // Counts each wrong row but prints just the first three, so one shifted column
                // does not flood the output; the total is checked after the loop.
                if (++wrong <= 3)
                    ADD_FAILURE() << c.file << " fila " << r << ": "
                                  << testing::PrintToString(got[r]) << " en vez de "
                                  << testing::PrintToString(want[r]);
            }
        EXPECT_EQ(wrong, 0) << c.file;
    }
}
