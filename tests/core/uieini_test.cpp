/*
 * Exercises TIEIniFile on real files inside a TempDir. The usual path is to write through one
 * object, call UpdateFile to put the changes on disk, and open a second object on the same path to
 * see what was stored. WriteAll and ReadAll go around the class where the bytes themselves matter,
 * as with byte order marks, legacy encodings and unchanged files. Failures are expected as
 * EIEError. The last two tests run several processes on one path, where pending changes must be
 * merged with what the file holds by then.
 */
#include "core/uieini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/uietypes.h"
#include "processes.h"
#include "testsupport.h"

using testsupport::InProcesses;
using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

// A missing file is no error for the constructor: it gives an object without sections, whose reads
// return the caller's default. An existing file that can't be opened is treated differently, see
// UnreadableFileRaisesNamingIt.
TEST(TIEIniFile, MissingFileIsEmpty) {
    TempDir dir;
    TIEIniFile ini(dir.File("no.ini"));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.ReadString("General", "Base", "def"), "def");
    EXPECT_FALSE(ini.SectionExists("General"));
}

TEST(TIEIniFile, WritesKeyValueWithoutBlanksAndReadsBack) {
    TempDir dir;
    const std::string path = dir.File("k.ini");
    {
        // The inner scope ends the writer's life before the file is looked at, so the second
        // object can get its values from disk alone.
        TIEIniFile ini(path);
        ini.WriteString("General", "Base", "/datos/año.sqlite");
        ini.WriteInteger("Ventana", "Ancho", -1200);
        ini.WriteBool("Opciones", "Encabezado", true);
        ini.WriteBool("Opciones", "Recortar", false);
        ini.UpdateFile();
    }
    const std::string text = ReadAll(path);
    // The searches look for the whole "key=value" text, so a blank on either side of the equals
    // sign would fail them. Booleans are stored as 1 and 0.
    EXPECT_NE(text.find("[General]"), std::string::npos) << text;
    EXPECT_NE(text.find("Base=/datos/año.sqlite"), std::string::npos) << text;
    EXPECT_NE(text.find("Ancho=-1200"), std::string::npos) << text;
    EXPECT_NE(text.find("Encabezado=1"), std::string::npos) << text;
    EXPECT_NE(text.find("Recortar=0"), std::string::npos) << text;
    // The file must not begin with the UTF-8 byte order mark, although it holds non-ASCII text.
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    // A successful UpdateFile leaves no temporary file beside the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    TIEIniFile back(path);
    // Section and key names are matched ignoring case, while the value comes back exactly as
    // written.
    EXPECT_EQ(back.ReadString("general", "BASE", ""), "/datos/año.sqlite");
    EXPECT_EQ(back.ReadInteger("VENTANA", "ancho", 0), -1200);
    EXPECT_TRUE(back.ReadBool("Opciones", "Encabezado", false));
    EXPECT_FALSE(back.ReadBool("Opciones", "Recortar", true));
    // Comparing vectors also checks the order: sections come back as they were first written, not
    // sorted.
    EXPECT_EQ(back.ReadSections(), (std::vector<std::string>{"General", "Ventana", "Opciones"}));
}

TEST(TIEIniFile, ReadsIntegersAndBooleansLeniently) {
    TempDir dir;
    const std::string path = dir.File("v.ini");
    // The raw text is written by hand because WriteInteger and WriteBool would not produce forms
    // such as "+7", "7x" or blanks around the key and the value.
    WriteAll(
        path,
        "[S]\nuno=1\ncero=0\nsi=sí\ndos=2\nvacio=\nmas=+7\nmal=7x\ngrande=99999999999999999999\n"
        "espacios =  42  \n");
    TIEIniFile ini(path);
    // Both readings of one text can differ. "7x" is a true boolean because it is neither empty nor
    // 0, yet it is no integer, so ReadInteger gives the default -1. The twenty nines behave alike:
    // true as a boolean, but beyond int64_t and so -1 rather than a wrapped or clamped number.
    struct Case {
        const char* key;
        bool boolValue;   // with default false
        int64_t integer;  // with default -1
    } cases[] = {
        {"uno", true, 1},       {"cero", false, 0},   {"si", true, -1},  {"dos", true, 2},
        {"vacio", false, -1},   {"mas", true, 7},     {"mal", true, -1}, {"grande", true, -1},
        {"espacios", true, 42}, {"falta", false, -1},
    };
    // No line of the file holds -1, so getting -1 means that the default was used.
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadBool("S", c.key, false), c.boolValue) << c.key;
        EXPECT_EQ(ini.ReadInteger("S", c.key, -1), c.integer) << c.key;
    }
    EXPECT_TRUE(ini.ReadBool("S", "vacio", true));  // empty gives the default
}

TEST(TIEIniFile, CaseInsensitiveNamesKeepTheirFirstSpelling) {
    TempDir dir;
    const std::string path = dir.File("c.ini");
    TIEIniFile ini(path);
    ini.WriteString("Grafica.Ventas", "Titulo", "uno");
    // This replaces the value of the entry made by the line above instead of adding a second one;
    // the names keep the spelling of the first write. Nothing is saved in this test, so the reads
    // below also show that pending writes are visible in the object at once.
    ini.WriteString("GRAFICA.VENTAS", "TITULO", "dos");
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Grafica.Ventas"});
    EXPECT_EQ(ini.ReadSection("grafica.ventas"), std::vector<std::string>{"Titulo"});
    EXPECT_EQ(ini.ReadString("Grafica.Ventas", "Titulo", ""), "dos");
    EXPECT_TRUE(ini.ValueExists("grafica.VENTAS", "titulo"));
    EXPECT_FALSE(ini.ValueExists("grafica.VENTAS", "otro"));
}

TEST(TIEIniFile, DeleteKeyAndEraseSection) {
    TempDir dir;
    const std::string path = dir.File("d.ini");
    {
        TIEIniFile ini(path);
        ini.WriteString("A", "x", "1");
        ini.WriteString("A", "y", "2");
        ini.WriteString("B", "z", "3");
        // Deleting ignores case too: "a" and "X" remove the key x of section A. The next call
        // removes y and leaves A with no keys.
        ini.DeleteKey("a", "X");
        ini.DeleteKey("A", "y");
        ini.DeleteKey("Nada", "y");           // absent: nothing happens
        EXPECT_TRUE(ini.SectionExists("A"));  // an emptied section stays
        EXPECT_TRUE(ini.ReadSection("A").empty());
        ini.EraseSection("b");
        ini.EraseSection("Nada");
        EXPECT_FALSE(ini.SectionExists("B"));
        ini.UpdateFile();
    }
    TIEIniFile back(path);
    // The emptied section A survives the trip to disk as a bare header, while the erased B is gone
    // together with its key.
    EXPECT_EQ(back.ReadSections(), std::vector<std::string>{"A"});
    EXPECT_FALSE(back.ValueExists("B", "z"));
}

TEST(TIEIniFile, KeysInFileOrderAndGeneralSurvives) {
    TempDir dir;
    const std::string path = dir.File("o.ini");
    // The input has a byte order mark, CRLF line ends and a comment line. The mark has to be
    // skipped for [General] to be recognised as a header, and the carriage returns must not stick
    // to the values.
    WriteAll(path, "\xEF\xBB\xBF[General]\r\nzeta=1\r\nalfa=2\r\n; nota\r\n[Otra]\r\nk=v\r\n");
    {
        TIEIniFile ini(path);
        // The order is that of the file, zeta before alfa, and "; nota" doesn't count as a key.
        EXPECT_EQ(ini.ReadSection("General"), (std::vector<std::string>{"zeta", "alfa"}));
        // A new key joins the end of its own section, after alfa, and not the end of the file,
        // where it would fall under [Otra].
        ini.WriteString("General", "medio", "3");
        ini.UpdateFile();
    }
    const std::string text = ReadAll(path);
    // Offset 0 means that the rewritten file starts directly with the header: the byte order mark
    // that was read is not written back.
    EXPECT_EQ(text.find("[General]"), 0u) << text;
    TIEIniFile back(path);
    EXPECT_EQ(back.ReadSection("General"), (std::vector<std::string>{"zeta", "alfa", "medio"}));
    EXPECT_EQ(back.ReadString("Otra", "k", ""), "v");
}

TEST(TIEIniFile, ValuesWithLineBreaksOrEdgeBlanksRoundTrip) {
    // A value must never turn into extra keys or sections of the file.
    TempDir dir;
    const std::string path = dir.File("m.ini");
    // Written raw, this value would give the file a [Ventana] header and an Ancho key, and the
    // keys after it would land in that section. The check on SectionExists below rules this out.
    const std::string tricky = "linea 1\n[Ventana]\nAncho=1";
    {
        TIEIniFile ini(path);
        ini.WriteString("Filtros.T", "Valor", tricky);
        ini.WriteString("Filtros.T", "Blancos", "  a  ");
        ini.WriteString("Filtros.T", "Despues", "ok");
        ini.UpdateFile();
    }
    TIEIniFile back(path);
    EXPECT_EQ(back.ReadString("Filtros.T", "Valor", ""), tricky);
    EXPECT_EQ(back.ReadString("Filtros.T", "Blancos", ""), "  a  ");
    EXPECT_EQ(back.ReadString("Filtros.T", "Despues", ""), "ok");
    EXPECT_FALSE(back.SectionExists("Ventana"));
}

TEST(TIEIniFile, LegacyCp1252FileReadsAsUtf8) {
    TempDir dir;
    const std::string path = dir.File("w.ini");
    // The byte F1 is ñ in code page 1252. In UTF-8 it would have to be followed by continuation
    // bytes, and "o" is none, so the text is not valid UTF-8 and must be converted on reading.
    WriteAll(path, "[General]\nTitulo=A\xF1o\n");
    TIEIniFile ini(path);
    EXPECT_EQ(ini.ReadString("General", "Titulo", ""), "Año");
}

TEST(TIEIniFile, WriteFailureRaisesAndKeepsWhatWasThere) {
    TempDir dir;
    const std::string missingFolder = dir.File("no/existe.ini");
    // A folder where the file should be: the rename fails, the folder and its
    // contents stay, and no temporary file is left behind.
    const std::string folder = dir.File("carpeta.ini");
    std::filesystem::create_directory(folder);
    WriteAll(folder + "/dentro.txt", "intacto");
    for (const std::string& path : {missingFolder, folder}) {
        // Neither path makes the constructor or WriteString fail, since both stand outside the try
        // block. The error belongs to UpdateFile, which is the step that touches the disk.
        TIEIniFile ini(path);
        ini.WriteString("A", "b", "c");
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no error for " << path;
        } catch (const EIEError& e) {
            // The whole message is compared, so a change of its wording or of the quoted path has
            // to be made here as well.
            EXPECT_EQ(std::string(e.what()), "No se puede escribir el archivo \"" + path + "\".");
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << path;
    }
    EXPECT_EQ(ReadAll(folder + "/dentro.txt"), "intacto");
}

TEST(TIEIniFile, UnreadableFileRaisesNamingIt) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads anything";
    TempDir dir;
    const std::string path = dir.File("cerrado.ini");
    WriteAll(path, "[A]\nb=1\n");
    // Without permission bits the file exists but can't be opened by an ordinary user. Root
    // ignores those bits, hence the skip above.
    chmod(path.c_str(), 0);
    try {
        // The file is loaded in the constructor, so that is where the error is raised. Taking it
        // for an empty file would hide the settings it holds.
        TIEIniFile ini(path);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// Names and values that the file could not carry as they are come back as
// written, and nothing after them in the file is lost.
TEST(TIEIniFile, AwkwardNamesAndValuesRoundTrip) {
    TempDir dir;
    const std::string path = dir.File("e.ini");
    // Each pair has a name or a value that the plain format would misread: "=" inside a key, a
    // leading ";", "#" or "[", blanks at the edges, a value that looks like the start of a text
    // block, the escape mark itself, and an empty key. For example, "a=b" written bare would come
    // back as key "a" with a value starting with "b=".
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Titulo", "<<<FIN"},     {"Mascara", "<<<"}, {"a=b", "1|x=y|"},    {";campo", "v"},
        {"#campo", "<<<EOF"},     {"[campo", "w"},    {" campo ", "  a  "}, {"lineas", "uno\ndos"},
        {"\\~marca", "\\~marca"}, {"vacío", ""},      {"", "clave vacía"},
    };
    // The "]" inside the name would close the header early if it were written bare.
    const std::string section = "Grafica.a]b";
    {
        TIEIniFile ini(path);
        for (const auto& [key, value] : entries)
            ini.WriteString(section, key, value);
        // These plain entries follow the awkward ones to show that reading is back in step after
        // them.
        ini.WriteString(section, "Despues", "ok");
        ini.WriteString("Otra", "k", "v");
        ini.UpdateFile();
    }
    TIEIniFile back(path);
    std::vector<std::string> keys;
    for (const auto& [key, value] : entries) {
        EXPECT_EQ(back.ReadString(section, key, "falta"), value) << key;
        keys.push_back(key);
    }
    keys.push_back("Despues");
    EXPECT_EQ(back.ReadSection(section), keys);
    EXPECT_EQ(back.ReadSections(), (std::vector<std::string>{section, "Otra"}));
    EXPECT_EQ(back.ReadString("Otra", "k", ""), "v");
    // StoredKey finds a key ignoring case and returns it in its stored spelling, already
    // unescaped. For a key that isn't there it returns an empty text.
    EXPECT_EQ(back.StoredKey(section, "A=B"), "a=b");
    EXPECT_EQ(back.StoredKey(section, "no"), "");
    back.DeleteKey(section, ";campo");
    back.UpdateFile();
    // Fresh objects are opened here to check the file rather than the memory of back. Removing
    // ";campo" must leave its neighbour "#campo" in place.
    EXPECT_FALSE(TIEIniFile(path).ValueExists(section, ";campo"));
    EXPECT_TRUE(TIEIniFile(path).ValueExists(section, "#campo"));
}

// A text the file carries as it is goes as it always went; a file written
// before the escape existed (multi-line blocks included) reads the same.
TEST(TIEIniFile, PlainTextsAndOlderFilesAreAsBefore) {
    TempDir dir;
    const std::string path = dir.File("p.ini");
    // "<<<END_OF_TEXT" opens a block that runs until a line holding just that word. The lines
    // between are the value, with their edge blanks kept and the last line break left out.
    WriteAll(path,
             "[Grafica]\nTitulo=Ventas 2024\nFormatoPersonal=#,##0.00\nNota=<<<END_OF_TEXT\n"
             "  dos líneas\ny blancos  \nEND_OF_TEXT\nDespues=ok\n"
             "\n\n[Filtros.ventas]\nZona=1|a=b|\n");
    const std::string before = ReadAll(path);
    {
        TIEIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Grafica", "Nota", ""), "  dos líneas\ny blancos  ");
        EXPECT_EQ(ini.ReadString("Grafica", "Despues", ""), "ok");
        EXPECT_EQ(ini.ReadString("Filtros.ventas", "Zona", ""), "1|a=b|");
        // The same values are written again, so after UpdateFile the file must match byte for
        // byte, including the text block and the empty lines between the sections.
        ini.WriteString("Grafica", "Titulo", "Ventas 2024");
        ini.WriteString("Grafica", "FormatoPersonal", "#,##0.00");
        ini.WriteString("Filtros.ventas", "Zona", "1|a=b|");
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadAll(path), before);
}

// Several processes writing the file at once: each write reads the file
// again under the lock, so none of them loses what another wrote, and none
// fails for another's temporary file.
TEST(TIEIniFile, ConcurrentWritersAllSurvive) {
    TempDir dir;
    const std::string path = dir.File("korvane.ini");
    constexpr int kProcesses = 8, kWrites = 25;
    // One object held the whole time, as the window holds its settings.
    TIEIniFile held(path);
    held.WriteString("Ventana", "Ancho", "800");
    const bool ok = InProcesses(kProcesses, [&](int p) {
        // A process reports its failed writes through the return value, and the sum for all of
        // them is seen in the parent as ok.
        int failures = 0;
        for (int w = 0; w < kWrites; ++w) {
            try {
                TIEIniFile ini(path);
                // Each process fills a section of its own, so one lost update shows as a section
                // with fewer than 25 keys.
                ini.WriteInteger("Proceso." + std::to_string(p), "w" + std::to_string(w), w);
                ini.UpdateFile();
            } catch (const EIEError&) {
                ++failures;
            }
        }
        return failures;
    });
    EXPECT_TRUE(ok) << "a write failed";
    // The held object saves last, with a view of the file older than all the other writes. It must
    // add only its own change, Ancho, to what the file holds now; saving its old view would wipe
    // out the 200 keys.
    held.UpdateFile();
    TIEIniFile back(path);
    for (int p = 0; p < kProcesses; ++p)
        EXPECT_EQ(back.ReadSection("Proceso." + std::to_string(p)).size(), size_t{kWrites}) << p;
    EXPECT_EQ(back.ReadString("Ventana", "Ancho", ""), "800");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified, so the names are sorted before comparing.
    // The lock file stays beside the ini file, and no temporary file may remain.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"korvane.ini", "korvane.ini.lock"}));
}

// Modify decides on what the file holds under the lock: counters raised by
// several processes at once lose no step.
TEST(TIEIniFile, ModifyReadsAndWritesUnderOneLock) {
    TempDir dir;
    const std::string path = dir.File("k.ini");
    constexpr int kProcesses = 6, kSteps = 30;
    const bool ok = InProcesses(kProcesses, [&](int) {
        for (int i = 0; i < kSteps; ++i)
            TIEIniFile::Modify(path, [](TIEIniFile& ini) {
                // The read has to happen inside the callback. If two processes read 5 before
                // taking the lock, both would write 6 and one step would be lost. The first step
                // finds no file and starts from the default 0; the total must be 6 * 30 = 180.
                ini.WriteInteger("A", "n", ini.ReadInteger("A", "n", 0) + 1);
            });
        return 0;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(TIEIniFile(path).ReadInteger("A", "n", 0), kProcesses * kSteps);
    // A change that writes nothing leaves the file alone; one that throws too.
    const std::string before = ReadAll(path);
    TIEIniFile::Modify(path, [](TIEIniFile& ini) { (void)ini.ReadString("A", "n", ""); });
    EXPECT_THROW(TIEIniFile::Modify(path,
                                    [](TIEIniFile& ini) {
                                        // This write is pending when the exception leaves the
                                        // callback. Modify must pass the exception on and drop the
                                        // change, so the file still holds 180 and not 0.
                                        ini.WriteString("A", "n", "0");
                                        throw EIEError("no");
                                    }),
                 EIEError);
    EXPECT_EQ(ReadAll(path), before);
}
