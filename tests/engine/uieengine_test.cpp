/*
 * Drives the import and export engine from outside, with small fake workers in place of real
 * formats. The registry is shared state across tests, so the Registry and Drivers fixtures empty
 * it before and after each test, and a worker must be registered before a driver call can find it.
 * Import tests write a source file, run ImportFile and inspect the returned table and the
 * collected log. Export tests run ExportTable and then look at the target, the folder listing and
 * the log, since a failed or cancelled run must leave the folder as it was.
 */
#include "engine/uieengine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "formats/uiecsv.h"
#include "tablecells.h"
#include "testsupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// ---- Workers ----

class TProbe : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifXml; }
    // Left empty because the tests use this class for its progress, its description and its
    // registration, and no test here imports with it.
    void Import(const std::string&, TIETable&, const TIEOptions&) override {}
    using TIEWorker::Progress;
};

TEST(WorkerProgress, GoesOnWithoutCallbackAndStopsForGoodOnceCancelled) {
    TProbe probe;
    // With no OnProgress set there is nobody to cancel, so the worker is told to go on.
    EXPECT_TRUE(probe.Progress(0, 10));

    int calls = 0;
    // The cancel flag is an in-out argument: it must arrive false, and what the callback leaves in
    // it decides whether the work goes on.
    probe.OnProgress = [&](int64_t current, int64_t total, bool& cancel) {
        EXPECT_FALSE(cancel);
        EXPECT_EQ(total, 10);
        ++calls;
        cancel = current == 3;
    };
    // Steps 0, 1 and 2 leave the flag false. Step 3 sets it, so that call itself already returns
    // false.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(probe.Progress(i, 10));
    EXPECT_FALSE(probe.Cancelled());
    EXPECT_FALSE(probe.Progress(3, 10));
    EXPECT_TRUE(probe.Cancelled());
    EXPECT_FALSE(probe.Progress(4, 10));  // no further call once cancelled
    // Steps 0 to 3 make four calls. A fifth would mean that step 4 still reached the callback
    // after the cancellation.
    EXPECT_EQ(calls, 4);
}

// TProbe does not override Description, so its text comes from the base class and its format,
// while the CSV classes are expected to give fuller texts of their own.
TEST(WorkerDescription, BaseNamesTheFormat) {
    EXPECT_EQ(TProbe().Description(), "Importador XML");
    EXPECT_EQ(TIECsvImporter().Description(),
              "Texto delimitado (CSV/TXT/TSV) con entrecomillado RFC 4180");
    EXPECT_EQ(TIECsvExporter().Description(), "Texto delimitado (CSV) en UTF-8 con BOM");
}

// ---- Registry ----

template <TIEFormat F>
class TFakeExporter : public TIEExporter {
public:
    TIEFormat FileFormat() const override { return F; }
    void Export(const TIETable&, const std::string& fileName, const TIEOptions&) override {
        WriteAll(fileName, "fake");
        lastPath = fileName;
    }
    // The driver is given a class, not an object, so a test has no instance to ask afterwards; a
    // static keeps the path. Each format's instantiation has its own copy, and TSecondXmlExporter
    // shares the one for ifXml.
    static inline std::string lastPath;
};
// A distinct type with the same format as its base, which lets a test tell "same class again" from
// "another class for the same format".
class TSecondXmlExporter : public TFakeExporter<ifXml> {};

class Registry : public ::testing::Test {
protected:
    void SetUp() override { ClearRegistry(); }
    void TearDown() override { ClearRegistry(); }
};

TEST_F(Registry, KeepsEachClassOnceAndFindsTheFirstForAFormat) {
    EXPECT_FALSE(HasExporter(ifXml));
    RegisterExporter<TFakeExporter<ifXml>>();
    RegisterExporter<TSecondXmlExporter>();
    // A repeat of the first class must not add an entry, so three registrations give a size of 2.
    RegisterExporter<TFakeExporter<ifXml>>();
    EXPECT_EQ(RegisteredExporters().size(), 2u);
    ASSERT_NE(FindExporter(ifXml), nullptr);
    // Both registered classes write XML, so comparing types is what shows that the earlier
    // registration wins.
    EXPECT_EQ(FindExporter(ifXml)->Type, std::type_index(typeid(TFakeExporter<ifXml>)));
    EXPECT_EQ(FindExporter(ifXml)->Description, "Exportador XML");
    // An exporter for a format must not make that format importable: the two kinds of worker are
    // looked up separately.
    EXPECT_EQ(FindImporter(ifXml), nullptr);
    EXPECT_FALSE(HasImporter(ifXml));
}

// Registration runs PDF, XML, CSV, yet the text must read CSV, XML, PDF. XML gets both
// capabilities from two separate classes, merged into one entry.
TEST_F(Registry, FormatsTextListsCapabilitiesInFormatOrder) {
    EXPECT_EQ(FormatsText(), "");
    RegisterExporter<TFakeExporter<ifPdf>>();
    RegisterExporter<TFakeExporter<ifXml>>();
    RegisterImporter<TProbe>();
    RegisterCsvFormat();
    EXPECT_EQ(FormatsText(),
              "CSV / texto (importar/exportar), XML (importar/exportar), PDF (exportar)");
    ClearRegistry();
    RegisterImporter<TProbe>();
    EXPECT_EQ(FormatsText(), "XML (importar)");
}

// ---- Import driver ----

class Drivers : public ::testing::Test {
protected:
    // CSV is the one real format registered here; a test that needs another adds its own worker,
    // and the error cases rely on PDF and dBase having no importer.
    void SetUp() override {
        ClearRegistry();
        RegisterCsvFormat();
    }
    void TearDown() override { ClearRegistry(); }

    std::string Write(const std::string& name, const std::string& bytes) {
        return dir_.Write(name, bytes);
    }
    // The returned callback holds a pointer to the fixture, so it must not be used after the test
    // ends. Lines from several runs in one test pile up in log_.
    TIELogEvent Collect() {
        return [this](const std::string& line) { log_.push_back(line); };
    }
    // Compares whole lines, so a message that merely contains the text does not count.
    bool Logged(const std::string& line) const {
        return std::find(log_.begin(), log_.end(), line) != log_.end();
    }
    // Names in the folder, to see that nothing was left behind.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    std::vector<std::string> log_;
};

TEST_F(Drivers, ImportRunsTheWholeRoad) {
    const std::string path = Fixture("csv/ventas.csv");
    auto table = ImportFile(path, ifUnknown, nullptr, Collect(), nullptr);

    EXPECT_EQ(table->SourceFile, path);
    EXPECT_EQ(table->Name, "ventas");
    EXPECT_EQ(ColumnNames(*table),
              (std::vector<std::string>{"Código", "Fecha", "Importe", "Pagado", "Fecha_Año",
                                        "Fecha_Periodo", "Fecha_Mes", "Fecha_Dia", "Pagado_Alt",
                                        "Archivo_Origen"}));
    // Field names are the column names without accents: "Código" becomes "Codigo" and "Fecha_Año"
    // becomes "Fecha_Ano".
    EXPECT_EQ(FieldNames(*table),
              (std::vector<std::string>{"Codigo", "Fecha", "Importe", "Pagado", "Fecha_Ano",
                                        "Fecha_Periodo", "Fecha_Mes", "Fecha_Dia", "Pagado_Alt",
                                        "Archivo_Origen"}));
    std::vector<TIEFieldKind> kinds;
    for (const auto& c : table->Columns)
        kinds.push_back(c->Kind);
    EXPECT_EQ(kinds, (std::vector<TIEFieldKind>{fkText, fkDate, fkFloat, fkBool, fkInteger, fkText,
                                                fkText, fkText, fkInteger, fkText}));
    // The third row has neither date nor logical. Its date parts become "0", "0000-00", "00" and
    // "00", whereas Pagado_Alt stays null, so an unknown logical is not mistaken for a 0.
    EXPECT_EQ(TableCells(*table),
              (Cells{{"007", "05/03/2024", "1.234,50", "sí", "2024", "2024-03", "03", "05", "1",
                      "ventas.csv"},
                     {"008", "31/12/2023", "10,5", "no", "2023", "2023-12", "12", "31", "0",
                      "ventas.csv"},
                     {"009", Null, "7", Null, "0", "0000-00", "00", "00", Null, "ventas.csv"}}));

    // Fatal on failure, because the checks below index the log up to entry 6.
    ASSERT_GE(log_.size(), 7u);
    EXPECT_EQ(log_[0], "Formato detectado: CSV / texto");
    EXPECT_EQ(log_[1], "Separador detectado: \";\"");
    EXPECT_EQ(log_[2], "Descartadas 3 fila(s) vacía(s).");
    EXPECT_EQ(
        log_[3],
        "Fechas y horas desglosadas: 4 columna(s) nueva(s) a partir de 1 de fecha y 0 de hora.");
    EXPECT_EQ(log_[4], "Lógicos: 1 columna(s) alterna(s) con 1/0.");
    EXPECT_EQ(log_[5], "Columna Archivo_Origen: 3 fila(s) marcadas con \"ventas.csv\".");
    // The elapsed time differs from run to run, so a pattern accepts any seconds with two
    // decimals.
    EXPECT_TRUE(std::regex_match(
        log_[6], std::regex(R"(Leídas 3 fila\(s\) y 10 columna\(s\) en \d+\.\d\d s\.)")))
        << log_[6];
}

TEST_F(Drivers, ImportWithoutInferenceOrDerivedColumns) {
    TIEOptions options;
    options.InferTypes = false;
    // With these three steps off, the table must keep exactly the two columns of the file.
    options.DeriveDates = options.DeriveLogicals = options.AddSourceColumn = false;
    const std::string path = Write(
        "largo.csv", "Texto;Nota\nuna;\"linea\nquebrada\"\ndos;" + std::string(300, 'x') + "\n");
    auto table = ImportFile(path, ifCsv, &options, Collect(), nullptr);
    ASSERT_EQ(table->ColumnCount(), 2);
    EXPECT_EQ(table->Column(0).Kind, fkText);
    // Size follows the longest value even without inference: "una" and "dos" give 3, and the
    // 300-character cell gives 300 in the memo column.
    EXPECT_EQ(table->Column(0).Size, 3);
    EXPECT_EQ(table->Column(1).Kind, fkMemo);
    EXPECT_EQ(table->Column(1).Size, 300);
    EXPECT_FALSE(Logged("Formato detectado: CSV / texto"));  // the format was given
}

TEST_F(Drivers, MaxRowsKeepsThatManyRows) {
    std::string text = "n\n";
    for (int i = 1; i <= 50; ++i)
        text += std::to_string(i) + "\n";
    TIEOptions options;
    options.MaxRows = 10;
    auto table = ImportFile(Write("cincuenta.csv", text), ifUnknown, &options, nullptr, nullptr);
    ASSERT_EQ(table->RowCount(), 10);
    // Rows count from 0 and the header is not one of them, so row 9 holds the tenth number, "10".
    EXPECT_EQ(table->Row(9).GetValue(0), "10");
}

// An importer that ignores MaxRows: the driver still cuts the table.
class TGreedyImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifXml; }
    void Import(const std::string&, TIETable& table, const TIEOptions&) override {
        table.AddColumn("n");
        for (int i = 0; i < 50; ++i)
            table.AddRow().SetValue(0, std::to_string(i));
        // Marks the kinds as settled by the source, which is what makes the driver skip inference;
        // the kind set below must then survive.
        table.TypesDeclared = true;
        table.Column(0).Kind = fkInteger;
    }
};

TEST_F(Drivers, DriverCutsToMaxRowsAndKeepsDeclaredKinds) {
    RegisterImporter<TGreedyImporter>();
    TIEOptions options;
    options.MaxRows = 10;
    // The importer ignores the file's content, so a minimal document is enough to get the format
    // detected.
    auto table = ImportFile(Write("x.xml", "<a/>"), ifUnknown, &options, Collect(), nullptr);
    EXPECT_EQ(table->RowCount(), 10);
    EXPECT_EQ(table->Column(0).Kind, fkInteger);
    // The rows kept hold "0" to "9", one character each. Measuring before the cut would give 2,
    // because of "10" to "49".
    EXPECT_EQ(table->Column(0).Size, 1);  // measured from the rows kept
    EXPECT_TRUE(Logged("Formato detectado: XML"));
    EXPECT_TRUE(Logged("El origen declara los tipos de campo; no se aplica inferencia."));
}

TEST_F(Drivers, ImportCancelledAtRowNRaisesCancelado) {
    std::string text = "n\n";
    for (int i = 0; i < 100; ++i)
        text += std::to_string(i) + "\n";
    int calls = 0;
    // Counts calls rather than looking at the row number, so the fifth call cancels whatever
    // position it reports.
    auto cancelAtFifth = [&](int64_t, int64_t, bool& cancel) { cancel = ++calls == 5; };
    try {
        ImportFile(Write("cien.csv", text), ifUnknown, nullptr, Collect(), cancelAtFifth);
        FAIL() << "no cancellation";
    } catch (const EIECancelado& e) {
        EXPECT_STREQ(e.what(), "Importación cancelada por el usuario.");
    }
    // Still 5 after the exception, so the callback was not asked again once it had cancelled.
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(Logged("Importación cancelada por el usuario."));
}

TEST_F(Drivers, ImportErrorsNameTheFile) {
    const std::string missing = dir_.File("no-existe.csv");
    const std::string fifo = dir_.File("tuberia.csv");
    // Opening a FIFO for reading waits until someone opens it for writing, so the import has to
    // refuse it by its type before opening it; otherwise this test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        TIEFormat format;
        std::string message;
    } cases[] = {
        {missing, ifUnknown, "No existe el archivo \"" + missing + "\"."},
        {dir_.Path().string(), ifUnknown,
         "\"" + dir_.Path().string() + "\" es una carpeta, no un archivo."},
        {fifo, ifUnknown, "\"" + fifo + "\" no es un archivo normal."},
        {Write("a.pdf", "%PDF-1.4"), ifUnknown,
         "No hay importador registrado para el formato PDF."},
        {Write("b.csv", "x"), ifDbf,
         "No hay importador registrado para el formato dBase / FoxPro (dbf)."},
    };
    for (const Case& c : cases) {
        try {
            ImportFile(c.path, c.format, nullptr, nullptr, nullptr);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const EIECancelado&) {
            // Handlers are tried in order, so a cancellation stops here and is not compared with
            // the expected message.
            ADD_FAILURE() << "cancellation for " << c.path;
        } catch (const EIEError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

class TFailingImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifXml; }
    void Import(const std::string& fileName, TIETable& table, const TIEOptions&) override {
        // Adds a column before failing, so the error leaves a table that is already partly filled.
        table.AddColumn("a");
        throw EIEError("El archivo \"" + fileName + "\" no es XML.");
    }
};

// The message must arrive exactly as the importer wrote it, with no prefix added by the driver.
TEST_F(Drivers, ImporterErrorsPassThroughUnchanged) {
    RegisterImporter<TFailingImporter>();
    const std::string path = Write("roto.xml", "<a");
    try {
        ImportFile(path, ifXml, nullptr, nullptr, nullptr);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_EQ(e.what(), "El archivo \"" + path + "\" no es XML.");
    }
}

// The extension .dat names no registered format, so detection falls back to delimited text, and
// the comma still has to be found as the separator.
TEST_F(Drivers, UnrecognisedFileIsReadAsDelimitedText) {
    auto table =
        ImportFile(Write("datos.dat", "a,b\n1,2\n"), ifUnknown, nullptr, Collect(), nullptr);
    EXPECT_TRUE(Logged("Formato detectado: CSV / texto"));
    EXPECT_EQ(table->Row(0).GetValue(1), "2");
}

// ---- Export driver ----

std::unique_ptr<TIETable> SmallTable(int rows) {
    // Values are the row numbers as text, so two rows give "0" and "1" under the header "n".
    auto table = std::make_unique<TIETable>();
    table->AddColumn("n");
    for (int i = 0; i < rows; ++i)
        table->AddRow().SetValue(0, std::to_string(i));
    return table;
}

TEST_F(Drivers, ExportWritesTheFileAndLogs) {
    const std::string path = dir_.File("salida.csv");
    ExportTable(SmallTable(2).get(), path, ifUnknown, nullptr, Collect(), nullptr);
    // The expected bytes are the UTF-8 byte order mark, then the header and each row ended by CR
    // LF.
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBFn\r\n0\r\n1\r\n");
    // The target alone in the folder shows that the temporary file was renamed or removed.
    EXPECT_EQ(Listing(), std::vector<std::string>{"salida.csv"});
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        log_[0], std::regex(R"(Escritas 2 fila\(s\) en "salida\.csv" \(\d+\.\d\d s\)\.)")))
        << log_[0];
}

TEST_F(Drivers, ExportErrors) {
    struct Case {
        const TIETable* table;
        std::string path;
        TIEFormat format;
        std::string message;
    };
    // The cases below hold raw pointers into this table, so it has to live until the loop ends.
    auto table = SmallTable(1);
    const std::string noFolder = dir_.File("no/existe/x.csv");
    const std::string folder = dir_.File("carpeta.csv");
    // A folder with a .csv name, so the refusal must come from what the path is and not from its
    // extension.
    fs::create_directory(folder);
    const Case cases[] = {
        {nullptr, dir_.File("a.csv"), ifCsv, "No hay datos que exportar."},
        {table.get(), dir_.File("a.xyz"), ifUnknown,
         "No hay exportador registrado para el formato Desconocido."},
        {table.get(), dir_.File("a.csv"), ifPdf,
         "No hay exportador registrado para el formato PDF."},
        {table.get(), noFolder, ifCsv,
         "No se puede escribir el archivo \"" + noFolder + "\": la carpeta no existe."},
        {table.get(), folder, ifCsv,
         "No se puede escribir el archivo \"" + folder + "\": es una carpeta."},
    };
    for (const Case& c : cases) {
        try {
            ExportTable(c.table, c.path, c.format, nullptr, nullptr, nullptr);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const EIEError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // The folder made above is the sole entry: no failed case left a target or a temporary file
    // behind.
    EXPECT_EQ(Listing(), std::vector<std::string>{"carpeta.csv"});
}

TEST_F(Drivers, ExportFormatComesFromTheExtension) {
    RegisterExporter<TFakeExporter<ifHtml>>();
    const std::string path = dir_.File("informe.htm");
    ExportTable(SmallTable(1).get(), path, ifUnknown, nullptr, nullptr, nullptr);
    EXPECT_EQ(ReadAll(path), "fake");
    // The exporter wrote a temporary file beside the target with its extension.
    const fs::path written(TFakeExporter<ifHtml>::lastPath);
    EXPECT_EQ(written.parent_path(), dir_.Path());
    EXPECT_EQ(written.extension(), ".htm");
    EXPECT_NE(written.filename(), "informe.htm");
}

// An exporter that says in its log which file it writes.
class TNamingExporter : public TIEExporter {
public:
    TIEFormat FileFormat() const override { return ifDbf; }
    void Export(const TIETable&, const std::string& fileName, const TIEOptions&) override {
        WriteAll(fileName, "dbf");
        // Mentions the file twice, by full path and by bare name, because the temporary name could
        // show through in either form.
        LogFmt("Escrito \"%s\" (%s).", fileName, fs::path(fileName).filename().string());
    }
};

TEST_F(Drivers, ExporterLogLinesNameTheTargetNotTheTemporaryFile) {
    RegisterExporter<TNamingExporter>();
    const std::string path = dir_.File("tabla.dbf");
    ExportTable(SmallTable(1).get(), path, ifDbf, nullptr, Collect(), nullptr);
    // The exporter's own line comes first, followed by one more, so both must reach the same
    // callback.
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0], "Escrito \"" + path + "\" (tabla.dbf).");
}

TEST_F(Drivers, CancelledExportLeavesNoFileAndKeepsAnOlderOne) {
    auto table = SmallTable(100);
    // Decides by row number and keeps no count, so the same callback cancels both exports of the
    // loop at row 10.
    auto cancelAtTen = [](int64_t current, int64_t, bool& cancel) { cancel = current == 10; };
    const std::string fresh = dir_.File("nuevo.csv");
    const std::string older = Write("viejo.csv", "contenido anterior");
    for (const std::string& path : {fresh, older}) {
        try {
            ExportTable(table.get(), path, ifCsv, nullptr, Collect(), cancelAtTen);
            ADD_FAILURE() << "no cancellation for " << path;
        } catch (const EIECancelado& e) {
            EXPECT_STREQ(e.what(), "Exportación cancelada por el usuario.");
        }
    }
    EXPECT_FALSE(fs::exists(fresh));
    // The older content survives because the export writes elsewhere first and a cancelled run
    // never takes the target's place.
    EXPECT_EQ(ReadAll(older), "contenido anterior");
    EXPECT_EQ(Listing(), std::vector<std::string>{"viejo.csv"});
}

class TBrokenExporter : public TIEExporter {
public:
    TIEFormat FileFormat() const override { return ifXml; }
    void Export(const TIETable&, const std::string& fileName, const TIEOptions&) override {
        // Writes something before failing, so there is a half-written file that the driver has to
        // clear away.
        WriteAll(fileName, "a medias");
        throw EIEError("Disco lleno");
    }
};

TEST_F(Drivers, FailedExportKeepsTheOlderFileAndPassesTheErrorOn) {
    RegisterExporter<TBrokenExporter>();
    const std::string older = Write("datos.xml", "<viejo/>");
    EXPECT_THROW(
        {
            try {
                ExportTable(SmallTable(3).get(), older, ifUnknown, nullptr, nullptr, nullptr);
            } catch (const EIEError& e) {
                EXPECT_STREQ(e.what(), "Disco lleno");
                // Rethrown so that the outer EXPECT_THROW can check the type after the message has
                // been checked here.
                throw;
            }
        },
        EIEError);
    EXPECT_EQ(ReadAll(older), "<viejo/>");
    EXPECT_EQ(Listing(), std::vector<std::string>{"datos.xml"});
}

// An exporter that adds to the file it is given, as a database would.
class TAppendingExporter : public TIEExporter {
public:
    TIEFormat FileFormat() const override { return ifAccess; }
    // Returning true tells the driver that the old content matters, so the file handed to Export
    // must start with it instead of starting empty.
    bool UpdatesExistingFile() const override { return true; }
    void Export(const TIETable&, const std::string& fileName, const TIEOptions&) override {
        WriteAll(fileName, ReadAll(fileName) + "+tabla");
    }
};

TEST_F(Drivers, UpdatingExporterWorksOnACopyOfTheExistingFile) {
    RegisterExporter<TAppendingExporter>();
    const std::string existing = Write("base.accdb", "base");
    ExportTable(SmallTable(1).get(), existing, ifUnknown, nullptr, nullptr, nullptr);
    // "base" is copied, "+tabla" is added to the copy, and the result replaces the target.
    EXPECT_EQ(ReadAll(existing), "base+tabla");
    const std::string fresh = dir_.File("nueva.accdb");
    ExportTable(SmallTable(1).get(), fresh, ifUnknown, nullptr, nullptr, nullptr);
    // With no earlier file there is nothing to copy, so the result is the addition alone.
    EXPECT_EQ(ReadAll(fresh), "+tabla");
}

TEST_F(Drivers, OverwriteKeepsTheOlderFilesPermissions) {
    const std::string older = Write("permisos.csv", "x");
    // Mode 0640 is neither the 0644 that a new file gets under the common umask 022 nor a private
    // 0600, so finding it afterwards means it was carried over.
    fs::permissions(older, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ExportTable(SmallTable(1).get(), older, ifCsv, nullptr, nullptr, nullptr);
    EXPECT_EQ(fs::status(older).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Drivers, ReadOnlyTargetIsNotReplaced) {
    // Root passes over permission bits, so the refusal expected below would not come.
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    const std::string older = Write("protegido.csv", "x");
    // The folder stays writable, and on POSIX a rename needs just that. The export must therefore
    // look at the target's own permissions, or the rename would replace a read-only file.
    fs::permissions(older, fs::perms::owner_read);
    try {
        ExportTable(SmallTable(1).get(), older, ifCsv, nullptr, nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_EQ(e.what(), "No se puede escribir el archivo \"" + older + "\": permiso denegado.");
    }
    EXPECT_EQ(ReadAll(older), "x");
}

TEST_F(Drivers, ExportThroughASymbolicLinkKeepsTheLink) {
    const std::string real = Write("real.csv", "x");
    const std::string link = dir_.File("enlace.csv");
    fs::create_symlink(real, link);
    ExportTable(SmallTable(1).get(), link, ifCsv, nullptr, nullptr, nullptr);
    // Renaming onto a link replaces the link itself, so the export has to resolve it first and put
    // the new file in the place of the one it points to.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "\xEF\xBB\xBFn\r\n0\r\n");
}

}  // namespace
