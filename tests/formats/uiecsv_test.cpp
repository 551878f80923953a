/*
 * Tests the CSV importer, exporter and separator detection, first on their own and then through
 * ImportFile and ExportTable. The direct tests write bytes to a temporary file, run one importer
 * or exporter on it, and compare the cells, column names and log lines exactly. The driver tests
 * fill the global registry with the CSV format alone and check what the engine adds, such as type
 * inference, removal of blank rows and the detection line in the log. Round trips and files made
 * by other programs tie both halves together: what is exported must be detected, split and typed
 * again as the same table.
 */
#include "formats/uiecsv.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/uietexto.h"
#include "core/uietiposql.h"
#include "engine/uieengine.h"
#include "formattest.h"
#include "tablecells.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// The table sits behind a pointer, so a run can be returned and reassigned cheaply while the
// importer only ever sees a reference to the table.
struct TImportRun {
    std::unique_ptr<TIETable> table = std::make_unique<TIETable>();
    std::vector<std::string> log;
};

// Runs the importer alone (no driver clean-up) on the given bytes.
TImportRun ImportBytes(const std::string& bytes, const TIEOptions& options = TIEOptions()) {
    TempDir dir;
    const std::string path = dir.File("datos.csv");
    WriteAll(path, bytes);
    TImportRun run;
    TIECsvImporter importer;
    // The callback writes into the local run, which outlives the importer because it was declared
    // before it.
    importer.OnLog = [&](const std::string& line) { run.log.push_back(line); };
    importer.Import(path, *run.table, options);
    return run;
}

// Makes the first line a data row, so that a test sees each parsed line in TableCells and none is
// used up as column names.
TIEOptions NoHeader() {
    TIEOptions options;
    options.HasHeader = false;
    return options;
}

// ---- Separator detection ----

TEST(CsvDetectSeparator, PicksTheCommonestCandidateOutsideQuotes) {
    // The line-end cases work by position. Five lone CRs use up the five lines examined, so the
    // semicolons behind them are not counted and the comma wins. Four CR LF pairs use up only four
    // lines, so the three semicolons on the fifth are counted and beat the single comma.
    struct Case {
        const char* text;
        char expected;
    } cases[] = {
        {"a;b;c\n1;2;3\n", ';'},
        {"a,b,c\n1,2,3\n", ','},
        {"a\tb\n1\t2\n", '\t'},
        {"a|b\n1|2\n", '|'},
        {"a;b,c,d\n", ','},                   // more commas than semicolons
        {"a;b,c\n", ';'},                     // a tie goes to the earlier candidate
        {"a,b\t\tc\n", '\t'},                 // tab outnumbers comma
        {"\"x;y;z;w\",b,c\n", ','},           // separators inside quotes do not count
        {"\"x\"\";;;\",b\n", ','},            // nor after a doubled quote inside quotes
        {"solo\nuna\ncolumna\n", 0},          // nothing to find
        {"a,b\n\n\n\n\n;;;;;;;;\n", ','},     // only the first five lines count
        {"a,b\r\r\r\r\r;;;;;;;;\r", ','},     // a lone CR ends a line too
        {"a,b\r\n\r\n\r\n\r\n;;;\r\n", ';'},  // CR LF is one line end, not two
        {"dijo \"hola;que;tal\",x\n", ';'},   // a quote inside a field opens nothing
        {"a, \"b;c;d\"\n", ','},              // blanks may precede an opening quote
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectSeparator(c.text, '"'), c.expected) << c.text;
}

TEST(CsvDetectSeparator, PrefersACandidateThatSplitsEveryLineAlike) {
    // The second case has four commas against three semicolons, but the commas sit on one line
    // only while each line has one semicolon, so the semicolon wins. In the fourth both candidates
    // split each line alike, and in the fifth neither does, so the majority of commas stands. In
    // the last the first line has no semicolon.
    struct Case {
        const char* text;
        char expected;
    } cases[] = {
        // Commas outvote the tab, but only the tab gives each line two fields.
        {"a\tb\nuno, dos, tres\tx\ncuatro\ty, z\n", '\t'},
        {"a;b\nuno, dos, tres, cuatro, cinco;4\nx;y\n", ';'},
        // Blank lines are not lines of fields.
        {"a|b\n\nuno, dos, tres|4\n   \nx|y\n", '|'},
        // The vote stands when the winner is regular or no other candidate is.
        {"a,b,c;d\n1,2,3;4\n", ','},
        {"a,b,c,d;e\n1,2;3;4\n", ','},
        // A candidate absent from some line does not split every line.
        {"a,b,c\n1,2,3,4;x\n5,6;y\n", ','},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectSeparator(c.text, '"'), c.expected) << c.text;
}

TEST(CsvDetectSeparator, HonoursAnotherQuoteCharacter) {
    // With the apostrophe as quote only the two commas lie outside quotes. With the double quote
    // nothing is quoted, two semicolons meet two commas, and the tie goes to the semicolon.
    EXPECT_EQ(DetectSeparator("'a;b;c',d,e\n", '\''), ',');
    EXPECT_EQ(DetectSeparator("'a;b;c',d,e\n", '"'), ';');
}

// ---- Import ----

TEST(CsvImport, SplitsFieldsAsQuotingSays) {
    // Trimming is on by default here, yet the blank before an opening quote survives in the
    // expected value, because a field that contains a quoted part is not trimmed. An unclosed
    // quote also swallows the last line end, which then belongs to the field.
    struct Case {
        const char* name;
        std::string text;
        Cells expected;
    } cases[] = {
        {"quoted separator and doubled quote", "a;\"b;c\";\"d\"\"e\"\n", {{"a", "b;c", "d\"e"}}},
        {"quoted field spanning lines",
         "1;\"uno\ndos\"\n2;tres\n",
         {{"1", "uno\ndos"}, {"2", "tres"}}},
        {"CR LF inside quotes becomes LF",
         "1;\"uno\r\ndos\"\r\n2;x\r\n",
         {{"1", "uno\ndos"}, {"2", "x"}}},
        {"adjacent separators give null, quoted empty gives text",
         "a;;\"\";b\n",
         {{"a", Null, "", "b"}}},
        {"a quote inside the text is an ordinary character",
         "ab\"c;d\"e;f\n",
         {{"ab\"c", "d\"e", "f"}}},
        {"blanks may precede the opening quote", "a; \"b;c\"\n", {{"a", " b;c"}}},
        {"after the closing quote the rest is plain text", "\"a\"b\"c;d\n", {{"ab\"c", "d"}}},
        {"unclosed quote runs to the end", "a;\"b;c\nd;e\n", {{"a", "b;c\nd;e\n"}}},
        {"CR-only line ends", "a;b\r1;2\r", {{"a", "b"}, {"1", "2"}}},
        {"last line without line end", "a;b\n1;2", {{"a", "b"}, {"1", "2"}}},
        {"shorter rows are padded with nulls", "a;b;c\n1\n", {{"a", "b", "c"}, {"1", Null, Null}}},
        {"a blank line is a row of one null cell",
         "a;b\n\n1;2\n",
         {{"a", "b"}, {Null, Null}, {"1", "2"}}},
        {"quote closed at the very end of the text", "\"a;b\"", {{"a;b"}}},
    };
    // The delimiter is fixed so that these cases test splitting alone. Detection could choose
    // differently or find nothing in texts as short as these.
    TIEOptions options = NoHeader();
    options.Delimiter = ';';
    for (const Case& c : cases)
        EXPECT_EQ(TableCells(*ImportBytes(c.text, options).table), c.expected) << c.name;
}

TEST(CsvImport, TrimsOnlyUnquotedFields) {
    TIEOptions options = NoHeader();
    options.Delimiter = ';';
    // The third field is a single blank: trimmed it becomes a null, and with trimming off, below,
    // it stays a blank text. The quoted blanks around b survive both times.
    EXPECT_EQ(TableCells(*ImportBytes("  a  ;\"  b  \"; \n", options).table),
              (Cells{{"a", "  b  ", Null}}));
    options.TrimValues = false;
    EXPECT_EQ(TableCells(*ImportBytes("  a  ;\"  b  \"; \n", options).table),
              (Cells{{"  a  ", "  b  ", " "}}));
}

TEST(CsvImport, HeaderNamesTheColumnsAndExtraFieldsGetMadeUpNames) {
    // The header has two names but the first data row has four fields, so the table grows to four
    // columns. The invented names carry the position of the column, hence Columna_3 and not
    // Columna_1. The row for Luis is padded with nulls up to the same width.
    TImportRun run = ImportBytes("Nombre;Edad\nAna;30;x;y\nLuis\n");
    EXPECT_EQ(ColumnNames(*run.table),
              (std::vector<std::string>{"Nombre", "Edad", "Columna_3", "Columna_4"}));
    EXPECT_EQ(TableCells(*run.table), (Cells{{"Ana", "30", "x", "y"}, {"Luis", Null, Null, Null}}));
}

// ---- Where the table starts ----

// Report lines above the header are left out and named in the log; the
// header then names the columns and the figures below it stay figures.
TEST(CsvImport, LinesAboveTheTableAreLeftOutAndNamed) {
    // Three columns over several regular lines make plain where the table starts. The same block
    // is reused under different openings, and by itself must cause no warning.
    const std::string table = "Zona;Mes;Importe\nNorte;1;10,5\nSur;2;7\nEste;3;1\n";
    // The logged text leaves out blank lines and empty fields but counts each line. The title with
    // a date skips 4 lines and quotes 2 of them, and the two fields of the note are joined by a
    // blank.
    struct Case {
        const char* what;
        std::string text;
        const char* logged;  // "" when nothing is left out
    } cases[] = {
        {"a title", "Informe de ventas\n" + table,
         "AVISO: 1 línea(s) antes de la tabla no son datos y se saltan: \"Informe de ventas\"."},
        {"a title, a date and blank lines", "Informe de ventas\n\nFecha: 01/02/2024\n\n" + table,
         "AVISO: 4 línea(s) antes de la tabla no son datos y se saltan: \"Informe de ventas\", "
         "\"Fecha: 01/02/2024\"."},
        {"a title padded with separators", "Ventas 2024;;\n" + table,
         "AVISO: 1 línea(s) antes de la tabla no son datos y se saltan: \"Ventas 2024\"."},
        {"a note of two fields over a wide table",
         "Generado por;Caja 3\nZona;Mes;Importe;Notas;Cliente\nNorte;1;10,5;a;b\nSur;2;7;c;d\n",
         "AVISO: 1 línea(s) antes de la tabla no son datos y se saltan: \"Generado por Caja 3\"."},
        {"a clean file", table, ""},
        {"one column", "Nombres\nAna\nLuis\n", ""},
        {"blank lines only", "\n\n" + table,
         "AVISO: 2 línea(s) en blanco antes de la tabla se saltan."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImportRun run = ImportBytes(c.text);
        // The log also holds the line about the detected separator, so only the warnings are
        // picked out for the comparison.
        std::vector<std::string> warnings;
        std::copy_if(run.log.begin(), run.log.end(), std::back_inserter(warnings),
                     [](const std::string& line) { return line.starts_with("AVISO"); });
        // An empty expectation means no warning at all; otherwise exactly one is allowed.
        EXPECT_EQ(warnings,
                  *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
        // The case with a single column has no Zona to look for; for it the absence of a warning
        // is the whole test.
        if (ColumnNames(*run.table).size() < 3) continue;
        EXPECT_EQ(ColumnNames(*run.table)[0], "Zona");
        EXPECT_EQ(ColumnNames(*run.table)[2], "Importe");
        // If one of the opening lines had been taken for the header, the row with the column names
        // would be here instead of Norte.
        EXPECT_EQ(TableCells(*run.table)[0][0], Cell("Norte"));
    }
}

// --skip leaves out exactly the lines asked for, found or not; 0 none.
TEST(CsvImport, AForcedSkipWins) {
    TIEOptions options;
    // The two lines skipped look just like the rest of the table, so only the explicit request can
    // explain that x and y become the header.
    options.SkipRows = 2;
    TImportRun run = ImportBytes("a;b\n1;2\nx;y\n3;4\n", options);
    EXPECT_EQ(ColumnNames(*run.table), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(TableCells(*run.table), (Cells{{"3", "4"}}));
    EXPECT_NE(
        std::find(run.log.begin(), run.log.end(),
                  "Se saltan 2 línea(s) del principio, como se ha indicado: \"a b\", \"1 2\"."),
        run.log.end());
    // Zero is a request in its own right and turns the search for the start of the table off. The
    // title then becomes the header, although with default options such a line is left out.
    options.SkipRows = 0;
    run = ImportBytes("Informe\nZona;Mes\nNorte;1\nSur;2\n", options);
    EXPECT_EQ(ColumnNames(*run.table)[0], "Informe");
}

TEST(CsvImport, HeaderlessFileGetsNumberedColumns) {
    // The widest row sets the number of columns: the first line has two fields and the second
    // four, so four names are made up.
    TImportRun run = ImportBytes("1,2\n3,4,5,6\n", NoHeader());
    EXPECT_EQ(ColumnNames(*run.table),
              (std::vector<std::string>{"Columna_1", "Columna_2", "Columna_3", "Columna_4"}));
    EXPECT_EQ(run.table->RowCount(), 2);
}

TEST(CsvImport, LogsTheDetectedSeparator) {
    struct Case {
        const char* text;
        const char* line;
        int columns;
    } cases[] = {
        {"a\tb\n1\t2\n", "Separador detectado: TAB", 2},
        {"a|b\n1|2\n", "Separador detectado: \"|\"", 2},
        {"a,b\n1,2\n", "Separador detectado: \",\"", 2},
        {"uno\ndos\n", "No se detecto separador; se asume \";\" (una sola columna).", 1},
    };
    for (const Case& c : cases) {
        TImportRun run = ImportBytes(c.text);
        // The whole log is compared, so an import of a tidy file may say nothing beyond its
        // separator.
        EXPECT_EQ(run.log, std::vector<std::string>{c.line}) << c.text;
        EXPECT_EQ(run.table->ColumnCount(), c.columns) << c.text;
    }
}

TEST(CsvImport, GivenDelimiterIsUsedWithoutDetection) {
    TIEOptions options = NoHeader();
    options.Delimiter = ',';
    // The text has two semicolons and one comma, so detection would have chosen the semicolon.
    // Getting two fields split at the comma, and an empty log, shows that it did not run.
    TImportRun run = ImportBytes("a;b,c;d\n", options);
    EXPECT_TRUE(run.log.empty());
    EXPECT_EQ(TableCells(*run.table), (Cells{{"a;b", "c;d"}}));
}

TEST(CsvImport, EmptyFileLogsAndLeavesTheTableEmpty) {
    // No bytes means no separator, header or row. The importer reports it and returns normally, so
    // an empty file is not an error at this level.
    TImportRun run = ImportBytes("");
    EXPECT_EQ(run.log, std::vector<std::string>{"El archivo esta vacio."});
    EXPECT_EQ(run.table->ColumnCount(), 0);
    EXPECT_EQ(run.table->RowCount(), 0);
}

TEST(CsvImport, MaxRowsStopsReadingAfterTheHeaderAndThatManyRows) {
    TIEOptions options;
    // The header does not count towards the limit: h1;h2 is read first, then two data rows.
    options.MaxRows = 2;
    TempDir dir;
    const std::string path = dir.File("largo.csv");
    WriteAll(path, "h1;h2\n1;a\n2;b\n3;c\n4;d\n");
    TIETable table;
    TIECsvImporter importer;
    int progressCalls = 0;
    importer.OnProgress = [&](int64_t, int64_t, bool&) { ++progressCalls; };
    importer.Import(path, table, options);
    EXPECT_EQ(TableCells(table), (Cells{{"1", "a"}, {"2", "b"}}));
    EXPECT_EQ(progressCalls, 2);  // three lines read; the third ends the reading
}

TEST(CsvImport, ReportsProgressAtLineEndsAndStopsWhenCancelled) {
    TempDir dir;
    const std::string path = dir.File("filas.csv");
    // Each line is four bytes long, line end included, so the positions reported are multiples of
    // 4 and the total is the file size, 16.
    const std::string text = "a;b\n1;2\n3;4\n5;6\n";
    WriteAll(path, text);
    TIETable table;
    TIECsvImporter importer;
    std::vector<std::string> log;
    std::vector<std::pair<int64_t, int64_t>> calls;
    importer.OnLog = [&](const std::string& line) { log.push_back(line); };
    importer.OnProgress = [&](int64_t current, int64_t total, bool& cancel) {
        calls.emplace_back(current, total);
        // Cancels on the second call, at byte 8. The lines completed by then are kept, which makes
        // two rows because there is no header.
        cancel = calls.size() == 2;
    };
    importer.Import(path, table, NoHeader());
    EXPECT_TRUE(importer.Cancelled());
    EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{{4, 16}, {8, 16}}));
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(log.back(), "Importación cancelada por el usuario.");
}

TEST(CsvImport, DecodesTheFileBeforeSplitting) {
    // The same two cells in each encoding. The literals are split after the byte-order marks
    // because a hexadecimal escape would otherwise take in the letter a that follows. The UTF-16
    // texts hold null bytes, so their length is given: 2 bytes for the mark plus 6 characters of 2
    // bytes makes 14.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with BOM",
         "\xEF\xBB\xBF"
         "a\xC3\xB1o;x\n"},
        {"UTF-8 without BOM", "a\xC3\xB1o;x\n"},
        {"Windows-1252", "a\xF1o;x\n"},
        {"UTF-16LE with BOM", std::string("\xFF\xFE"
                                          "a\0\xF1\0o\0;\0x\0\n\0",
                                          14)},
        {"UTF-16BE with BOM", std::string("\xFE\xFF\0a\0\xF1\0o\0;\0x\0\n", 14)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableCells(*ImportBytes(c.bytes, NoHeader()).table), (Cells{{"año", "x"}}))
            << c.name;
}

// Decoding is lenient: a broken byte costs one character, never the file.
TEST(CsvImport, BrokenEncodingsLoseOnlyTheBrokenCharacter) {
    // The first text is cut to 9 bytes: the mark, three whole characters, and one byte of a
    // fourth, which turns into the replacement character. In the second the invalid byte makes the
    // decoder fall back to Windows-1252 for the text, where that byte is a letter; the mark is
    // still removed and does not end up in the first cell.
    struct Case {
        const char* name;
        std::string bytes;
        const char* second;
    } cases[] = {
        {"UTF-16LE with an odd byte count",
         std::string("\xFF\xFE"
                     "a\0;\0b\0c",
                     9),
         "b\xEF\xBF\xBD"},  // U+FFFD for the lone byte
        {"UTF-8 BOM before an invalid byte",
         "\xEF\xBB\xBF"
         "a;b\xC3",
         "b\xC3\x83"},  // read as 1252
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableCells(*ImportBytes(c.bytes, NoHeader()).table), (Cells{{"a", c.second}}))
            << c.name;
}

TEST(CsvImport, UnreadableFileIsAnErrorNamingIt) {
    TempDir dir;
    TIETable table;
    TIECsvImporter importer;
    // Two ways to fail: a path that does not exist, and a directory, which exists but cannot be
    // read as a file. Both messages must contain the path.
    for (const std::string& path : {dir.File("no-existe.csv"), dir.Path().string()}) {
        try {
            importer.Import(path, table, TIEOptions());
            ADD_FAILURE() << "no error for " << path;
        } catch (const EIEError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// Files that are no text at all are refused before anything is split.
TEST(CsvImport, RefusesFilesThatAreNotText) {
    // The running test program serves as a binary that is certain to exist on Linux. Its first 64
    // KiB are plenty to judge by.
    const std::string program = ReadAll("/proc/self/exe").substr(0, 1 << 16);
    std::string controls;
    // Three of the eight bytes in each line are control characters. A text with just a few of them
    // is accepted, as the next test shows, so the share has to be high throughout.
    for (int i = 0; i < 200; ++i)
        controls += std::string("a;\x01\x02\x03;b\n");
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a program", program},
        {"UTF-16 without byte-order mark", std::string("a\0;\0b\0\n\0", 8)},
        {"control characters throughout", controls},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("binario.csv");
        WriteAll(path, c.bytes);
        TIETable table;
        TIECsvImporter importer;
        try {
            // The refusal has to come before the table is touched, which the row count after the
            // catch confirms.
            importer.Import(path, table, TIEOptions());
            ADD_FAILURE() << c.what << ": imported " << table.RowCount() << " rows";
        } catch (const EIEError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("no es de texto"), std::string::npos) << message;
            EXPECT_NE(message.find(path), std::string::npos) << message;
        }
        EXPECT_EQ(table.RowCount(), 0) << c.what;
    }
}

// Texts that hold a few odd characters are still texts.
TEST(CsvImport, AcceptsTextsWithTheControlsExportersUse) {
    // Counterpart of the refusals above: the mark is what makes the UTF-16 text acceptable, and
    // single control characters stay in the cells unchanged. The end-of-file mark forms a last
    // line of its own, whose only field is trimmed to nothing and padded to a row of nulls.
    struct Case {
        const char* what;
        std::string bytes;
        Cells rows;
    } cases[] = {
        // Line breaks inside fields written as VT, repeated values split by GS.
        {"vertical tab and group separator",
         "a;b\nuno\vdos;x\x1Dy\n",
         {{"a", "b"}, {"uno\vdos", "x\x1Dy"}}},
        {"UTF-16 with byte-order mark",
         std::string("\xFF\xFE"
                     "a\0;\0b\0\n\0",
                     10),
         {{"a", "b"}}},
        {"a DOS end-of-file mark", "a;b\n\x1A", {{"a", "b"}, {Null, Null}}},  // trimmed away
    };
    for (const Case& c : cases) {
        TImportRun run = ImportBytes(c.bytes, NoHeader());
        EXPECT_EQ(TableCells(*run.table), c.rows) << c.what;
    }
}

// ---- Export ----

TEST(CsvQuoteField, QuotesOnlyWhatNeedsIt) {
    // Blanks at either end force quotes because the importer trims unquoted fields. Quotes inside
    // the text are doubled, which is how the importer tells them from the closing one.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a b", "a b"},
        {" a", "\" a\""},
        {"a ", "\"a \""},
        {"\tx", "\"\tx\""},
        {"a;b", "\"a;b\""},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {"d\"e", "\"d\"\"e\""},
        // Every separator candidate is quoted, so that the file's own
        // separator still wins when it is detected again.
        {"a,b", "\"a,b\""},
        {"a|b", "\"a|b\""},
        {"a\tb", "\"a\tb\""},
        {"a:b", "a:b"},  // not a candidate
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteField(c.text, ';', '"'), c.expected) << c.text;
    EXPECT_EQ(QuoteField("a,b", ',', '\''), "'a,b'");
    // Only the quote character in use is doubled, so with the apostrophe chosen the one in it's
    // needs both the quotes and the doubling.
    EXPECT_EQ(QuoteField("it's", ',', '\''), "'it''s'");
}

// Each awkward value needs its own treatment when written: a separator in a column name, quotes
// and a line break in a text, a leading blank, and a null. Two tests below compare the resulting
// file byte for byte, so a change here has to be carried over to them.
std::unique_ptr<TIETable> SampleTable() {
    auto table = std::make_unique<TIETable>();
    table->AddColumn("Nombre");
    table->AddColumn("Nota; final");
    table->AddColumn("Comentario");
    TIERow& a = table->AddRow();
    a.SetValue(0, "Ana");
    a.SetValue(1, "9.5");
    a.SetValue(2, "dijo \"hola\"\nadiós");
    TIERow& b = table->AddRow();
    b.SetValue(0, " Luis");
    b.SetNull(1);
    b.SetValue(2, "x");
    return table;
}

TEST(CsvExport, WritesUtf8WithBomCrLfAndQuotedFields) {
    TempDir dir;
    const std::string path = dir.File("salida.csv");
    TIECsvExporter exporter;
    exporter.Export(*SampleTable(), path, TIEOptions());
    // Rows end in CR LF, but the line break inside the field stays the LF it was in the table. The
    // null is written as nothing between two separators, without quotes, which is what sets it
    // apart from an empty text.
    EXPECT_EQ(ReadAll(path),
              "\xEF\xBB\xBF"
              "Nombre;\"Nota; final\";Comentario\r\n"
              "Ana;9.5;\"dijo \"\"hola\"\"\nadiós\"\r\n"
              "\" Luis\";;x\r\n");
}

TEST(CsvExport, HonoursSeparatorQuoteAndHeaderOptions) {
    TempDir dir;
    const std::string path = dir.File("salida.txt");
    TIEOptions options;
    options.Delimiter = '\t';
    options.QuoteChar = '\'';
    options.WriteHeader = false;
    TIECsvExporter exporter;
    exporter.Export(*SampleTable(), path, options);
    // The text with double quotes is quoted with apostrophes because of its line break, and its
    // double quotes are not doubled, since they are ordinary characters here. Without the header
    // the first row follows the byte-order mark directly.
    EXPECT_EQ(ReadAll(path),
              "\xEF\xBB\xBF"
              "Ana\t9.5\t'dijo \"hola\"\nadiós'\r\n"
              "' Luis'\t\tx\r\n");
}

TEST(CsvExport, StopsAndLogsWhenCancelled) {
    TempDir dir;
    const std::string path = dir.File("salida.csv");
    TIECsvExporter exporter;
    std::vector<std::string> log;
    std::vector<int64_t> rows;
    exporter.OnLog = [&](const std::string& line) { log.push_back(line); };
    exporter.OnProgress = [&](int64_t current, int64_t total, bool& cancel) {
        EXPECT_EQ(total, 2);
        rows.push_back(current);
        // Cancels at the first call, which reports row 0. That the list of rows then holds a
        // single 0 shows that the exporter stops at once and does not ask again.
        cancel = true;
    };
    exporter.Export(*SampleTable(), path, TIEOptions());
    EXPECT_TRUE(exporter.Cancelled());
    EXPECT_EQ(rows, std::vector<int64_t>{0});
    EXPECT_EQ(log, std::vector<std::string>{"Exportación cancelada por el usuario."});
}

// ---- Through the drivers ----

class CsvDrivers : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is global, so it is emptied first. With CSV as the only format in it,
        // detection cannot settle on another one that a different test left registered.
        ClearRegistry();
        RegisterCsvFormat();
    }
    void TearDown() override { ClearRegistry(); }
};

TEST_F(CsvDrivers, RoundTripGivesTheSameCells) {
    TempDir dir;
    const std::string path = dir.File("vuelta.csv");
    auto original = SampleTable();
    TIERow& c = original->AddRow();
    c.SetValue(0, "  ");  // only blanks: survives thanks to the quotes
    c.SetValue(1, "\"");
    c.SetValue(2, "a\r\nb");
    // Neither a format nor options are given, so the engine has to work out the exporter and use
    // the defaults.
    ExportTable(original.get(), path, ifUnknown, nullptr, nullptr, nullptr);

    TIEOptions options;
    // Inference is off so that cells come back as the texts that were written, and the source
    // column is off because the original has no such column to compare with.
    options.InferTypes = false;
    options.AddSourceColumn = false;
    auto back = ImportFile(path, ifUnknown, &options, nullptr, nullptr);
    EXPECT_EQ(ColumnNames(*back), ColumnNames(*original));
    Cells expected = TableCells(*original);
    expected[2][2] = "a\nb";  // line ends inside a field are read back as LF
    EXPECT_EQ(TableCells(*back), expected);
}

// A table exported with any candidate as separator reads back as the same
// table, its separator detected again: commas, tabs, bars and semicolons in
// the texts do not outvote it, and empty texts stay apart from nulls.
TEST_F(CsvDrivers, RoundTripOfMixedTypesKeepsColumnsValuesAndKinds) {
    auto original = formattest::AllKindsTable();
    TIERow& awkward = original->AddRow();
    // Most cells of the extra row are null, so it does not disturb the kinds inferred for the
    // number and date columns. Its two texts hold each separator candidate, with the commas in the
    // majority.
    for (int c = 0; c < original->ColumnCount(); ++c)
        awkward.SetNull(c);
    awkward.SetValue(0, "uno, dos, tres, cuatro | cinco\tseis; siete");
    awkward.SetValue(1, "a,b,c,d,e,f,g,h");
    for (char separator : kCsvSeparators) {
        TempDir dir;
        const std::string path = dir.File("vuelta.csv");
        TIEOptions exportOptions;
        // The separator is given to the exporter only. The import below has to find it again,
        // which is what this test is about.
        exportOptions.Delimiter = separator;
        ExportTable(original.get(), path, ifCsv, &exportOptions, nullptr, nullptr);

        // Inference stays on because the kinds are compared too. The derived columns are off, or
        // the table read back would be wider than the original.
        TIEOptions options;
        options.AddSourceColumn = false;
        options.DeriveDates = false;
        options.DeriveLogicals = false;
        auto back = ImportFile(path, ifUnknown, &options, nullptr, nullptr);
        const std::string shown(1, separator);
        EXPECT_EQ(ColumnNames(*back), ColumnNames(*original)) << shown;
        EXPECT_EQ(TableCells(*back), TableCells(*original)) << shown;
        for (int c = 0; c < back->ColumnCount(); ++c) {
            // Plain text cannot tell 1 and 0 from numbers.
            const TIEFieldKind expected =
                original->Column(c).Kind == fkBool ? fkInteger : original->Column(c).Kind;
            EXPECT_EQ(back->Column(c).Kind, expected) << shown << " " << back->Column(c).Name;
        }
    }
}

// LibreOffice saves long texts full of commas unquoted in a tab-separated
// file: the tab is the separator all the same.
TEST_F(CsvDrivers, TabSeparatedFileOfLongTextsFromLibreOffice) {
    std::vector<std::string> log;
    TIEOptions options;
    options.AddSourceColumn = false;
    auto table = ImportFile(
        Fixture("csv/comentarios_libreoffice.tsv"), ifUnknown, &options,
        [&](const std::string& line) { log.push_back(line); }, nullptr);
    // The text of the second row is full of commas, so this line shows that regular splitting
    // counted for more than their number. The comparison of that cell below makes sure none of
    // them cut it.
    EXPECT_NE(std::find(log.begin(), log.end(), "Separador detectado: TAB"), log.end());
    EXPECT_EQ(ColumnNames(*table), (std::vector<std::string>{"nombre", "comentario", "cantidad"}));
    ASSERT_EQ(table->RowCount(), 4);
    EXPECT_EQ(table->Row(1).GetValue(1),
              "Pidió pan, queso, vino, aceitunas, jamón, y luego, ya de pie, café, agua, la "
              "cuenta, y un taxi");
    EXPECT_EQ(table->Column(2).Kind, fkInteger);
}

// pandas writes instants with their offsets: a column that mixes offsets
// stays text, one whose values share an offset becomes date-times and the
// log names the offset dropped.
TEST_F(CsvDrivers, TimeZoneOffsetsFromPandas) {
    std::vector<std::string> log;
    TIEOptions options;
    options.AddSourceColumn = false;
    options.DeriveDates = false;
    auto table = ImportFile(
        Fixture("csv/zonas_pandas.csv"), ifUnknown, &options,
        [&](const std::string& line) { log.push_back(line); }, nullptr);
    ASSERT_EQ(ColumnNames(*table), (std::vector<std::string>{"evento", "mixta", "madrid"}));
    // The mixed column must keep its values untouched, offset included, since dropping different
    // offsets would make the instants incomparable.
    EXPECT_EQ(table->Column(1).Kind, fkText);
    EXPECT_EQ(table->Row(1).GetValue(1), "2020-01-01 15:00:00+02:00");
    EXPECT_EQ(table->Column(2).Kind, fkDateTime);
    // Normalizing before comparing makes the check independent of the exact form in which the
    // import left the value in the cell.
    EXPECT_EQ(NormalizeValue(fkDateTime, table->Row(1).GetValue(2)), "2020-02-03 08:30:00");
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "AVISO: las horas de la columna \"madrid\" llevan la zona horaria +01:00; "
                        "se guardan sin ella."),
              log.end());
    // Exactly one warning: the column with mixed offsets lost nothing, so it must not cause one of
    // its own.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("AVISO", 0) == 0; }),
              1);
}

// Day-first dates with dots are dates, not numbers with thousands separators.
TEST_F(CsvDrivers, DottedDatesFromPandas) {
    TIEOptions options;
    options.AddSourceColumn = false;
    options.DeriveDates = false;
    auto table =
        ImportFile(Fixture("csv/fechas_punto_pandas.csv"), ifUnknown, &options, nullptr, nullptr);
    ASSERT_EQ(ColumnNames(*table), (std::vector<std::string>{"obra", "von", "bis"}));
    EXPECT_EQ(table->Column(1).Kind, fkDate);
    EXPECT_EQ(table->Column(2).Kind, fkDate);
    // The third part of a dotted date is the year. Were the dots taken for thousands separators,
    // the column would have become a number and the kind checks above would fail first.
    EXPECT_EQ(NormalizeValue(fkDate, table->Row(1).GetValue(1)), "2020-09-30");
    EXPECT_EQ(NormalizeValue(fkDate, table->Row(0).GetValue(2)), "2019-05-08");
}

TEST_F(CsvDrivers, ExportedFileReadsBackWithPythonCsv) {
    if (!PythonHasModule("csv")) GTEST_SKIP() << "Debian's python3 with csv is not available";
    TempDir dir;
    const std::string path = dir.File("py.csv");
    ExportTable(SampleTable().get(), path, ifCsv, nullptr, nullptr, nullptr);
    // The encoding utf-8-sig removes the byte-order mark, which would otherwise stick to the first
    // name. The empty newline argument leaves line breaks to the csv module, so the one inside a
    // field is not altered. Printing as JSON gives a single line of plain ASCII.
    const std::string script =
        "import csv,json,sys\n"
        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n";
    const std::string scriptPath = dir.File("leer.py");
    WriteAll(scriptPath, script);
    std::string output;
    ASSERT_EQ(
        RunCommand("/usr/bin/python3 " + ShellQuote(scriptPath) + " " + ShellQuote(path), &output),
        0);
    // The null comes back as an empty string because the csv module does not distinguish the two.
    // The accented letter appears as a Unicode escape, the default of json.dumps.
    EXPECT_EQ(output,
              "[[\"Nombre\", \"Nota; final\", \"Comentario\"], "
              "[\"Ana\", \"9.5\", \"dijo \\\"hola\\\"\\nadi\\u00f3s\"], "
              "[\" Luis\", \"\", \"x\"]]\n");
}

// The fixtures made by other programs, read as their descriptions say.
TEST_F(CsvDrivers, ReadsTheSharedFixtures) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    // The lists firstNames and firstRow are prefixes: only as many columns as they hold are
    // compared. An empty firstRow skips the check of the row, as for the files whose first row is
    // not spelled out.
    struct Case {
        const char* file;
        const char* separatorLog;
        int rows;  // data rows left: header and blank rows excluded
        int columns;
        std::vector<std::string> firstNames;
        std::vector<Cell> firstRow;
    } cases[] = {
        {"csv/xlrd_Formate.xls.0.csv",
         "Separador detectado: \",\"",
         9,
         3,
         {"Huber", "03/07/1907"},
         {"\xC3\x84"
          "cker",
          "23/02/2005", Null}},
        {"csv/merge_cells.xls.0.csv",
         "Separador detectado: \",\"",
         2,
         4,
         {"A1:B2", "Columna_2", "C1:C2", "Separate blocks"},
         {}},
        {"csv/write.txt",
         "Separador detectado: TAB",
         3,
         4,
         {"1", "2", "3", "Columna_4"},
         {"TRUE", "FALSE", Null, "sheetjs"}},
        {"csv/text_and_numbers.txt",
         "Separador detectado: TAB",
         2,
         5,
         {"English", "Hello", "World", "Columna_4", "Columna_5"},
         {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}},
        {"csv/ErrorTypes.txt",
         "Separador detectado: TAB",
         13,
         10,
         {"Error", "Bang", "Que", "Non", "Val", "ErrType", "Type", "ISERR"},
         {"#NULL!", "#NULL!", "#NULL?", "#NULL", "1", "1", "16", "TRUE"}},
        {"csv/ErrorTypes.csv",
         "Separador detectado: \",\"",
         13,
         10,
         {"Error", "Bang", "Que", "Non", "Val", "ErrType", "Type", "ISERR"},
         {"#NULL!", "#NULL!", "#NULL?", "#NULL", "1", "1", "16", "TRUE"}},
        {"csv/crlf.csv",
         "Separador detectado: \",\"",
         2,
         2,
         {"Normal", "abc\ndef"},
         {"Formula", "abc\ndef"}},
        {"csv/event-notification-rpt-lastmonth.txt",
         "Separador detectado: \"|\"",
         72,
         72,
         {"Event Desc", "En No", "Site Name", "Licensee Name"},
         {"Power Reactor", "46521", "PILGRIM", "ENTERGY NUCLEAR"}},
        {"csv/test_utf16_big.csv",
         "Separador detectado: \",\"",
         2,
         3,
         {"a", "b", "c"},
         {"1", "2", "3"}},
        {"csv/issue-811.csv",
         "Separador detectado: \";\"",
         7904,
         26,
         {"Codice Regione"},
         {"01", "201", "001", "001", "001001", "Agli\xC3\xA8", "Agli\xC3\xA8", Null}},
        {"csv/number_format.xls.2.csv",
         "Separador detectado: \",\"",
         63,
         11,
         {"General", "1", "-1.2", "12.3", "-12.34", "123.45", "-123.456", "1234.567"},
         {}},
    };
    TIEOptions options;
    // Values are compared as the file has them, so inference is off; a code such as 01 would
    // otherwise risk losing its leading zero. The derived and source columns are off because the
    // column counts are those of the file.
    options.InferTypes = false;
    options.DeriveDates = options.DeriveLogicals = options.AddSourceColumn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = SharedFixture(c.file);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        std::vector<std::string> log;
        auto table = ImportFile(
            path, ifUnknown, &options, [&](const std::string& line) { log.push_back(line); },
            nullptr);
        // The order matters: the engine logs the format before the importer logs the separator.
        // The length is asserted first because the next lines index into the log.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "Formato detectado: CSV / texto");
        EXPECT_EQ(log[1], c.separatorLog);
        EXPECT_EQ(table->RowCount(), c.rows);
        EXPECT_EQ(table->ColumnCount(), c.columns);
        const std::vector<std::string> names = ColumnNames(*table);
        // The size is asserted before the prefix is taken, since iterators past the end of the
        // names would be undefined behaviour.
        ASSERT_GE(names.size(), c.firstNames.size());
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.firstNames.size()),
                  c.firstNames);
        if (!c.firstRow.empty()) {
            ASSERT_GE(table->RowCount(), 1);
            const std::vector<Cell> first = TableCells(*table)[0];
            ASSERT_GE(first.size(), c.firstRow.size());
            EXPECT_EQ(std::vector<Cell>(first.begin(), first.begin() + c.firstRow.size()),
                      c.firstRow);
        }
    }
}

TEST_F(CsvDrivers, Windows1252FixtureKeepsTheEuroAndTheEllipsis) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    TIEOptions options;
    // Without a header the first line is searched as well, so the characters are found wherever
    // they stand.
    options.HasHeader = false;
    options.InferTypes = false;
    auto merge =
        ImportFile(SharedFixture("csv/merge_cells.xls.0.csv"), ifCsv, &options, nullptr, nullptr);
    bool ellipsis = false;
    for (const auto& row : TableCells(*merge))
        for (const Cell& cell : row)
            if (cell && cell->find("\xE2\x80\xA6") != std::string::npos) ellipsis = true;
    EXPECT_TRUE(ellipsis) << "0x85 should read as U+2026";

    auto numbers =
        ImportFile(SharedFixture("csv/number_format.xls.2.csv"), ifCsv, &options, nullptr, nullptr);
    bool euro = false;
    for (const auto& row : TableCells(*numbers))
        for (const Cell& cell : row)
            if (cell && cell->find("\xE2\x82\xAC") != std::string::npos) euro = true;
    EXPECT_TRUE(euro) << "0x80 should read as U+20AC";
}

}  // namespace
