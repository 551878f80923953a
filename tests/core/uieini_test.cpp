/*
 * Drives an INI store through real files in a temporary folder. Values change in memory,
 * UpdateFile puts them on disk, and a second object built from the same path reads them back, so
 * those checks rest on the file and not on what the first object remembers. Other tests write raw
 * bytes first, to see how loading copes with marks, line ends, encodings and odd values. Load
 * errors come out of the constructor and save errors out of UpdateFile, both as EIEError.
 */
#include "core/uieini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/uietypes.h"
#include "testsupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

TEST(TIEIniFile, MissingFileIsEmpty) {
    TempDir dir;
    // A path with no file behind it loads as an empty store and raises nothing, so each read falls
    // back to the default passed in.
    TIEIniFile ini(dir.File("no.ini"));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.ReadString("General", "Base", "def"), "def");
    EXPECT_FALSE(ini.SectionExists("General"));
}

TEST(TIEIniFile, WritesKeyValueWithoutBlanksAndReadsBack) {
    TempDir dir;
    const std::string path = dir.File("k.ini");
    {
        TIEIniFile ini(path);
        ini.WriteString("General", "Base", "/datos/año.sqlite");
        ini.WriteInteger("Ventana", "Ancho", -1200);
        ini.WriteBool("Opciones", "Encabezado", true);
        ini.WriteBool("Opciones", "Recortar", false);
        ini.UpdateFile();
    }
    // The raw text is searched too, because reading back with the same class would not notice a
    // change of format: no blanks around "=", and booleans stored as 1 and 0.
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("[General]"), std::string::npos) << text;
    EXPECT_NE(text.find("Base=/datos/año.sqlite"), std::string::npos) << text;
    EXPECT_NE(text.find("Ancho=-1200"), std::string::npos) << text;
    EXPECT_NE(text.find("Encabezado=1"), std::string::npos) << text;
    EXPECT_NE(text.find("Recortar=0"), std::string::npos) << text;
    // The file starts with no UTF-8 byte order mark, and the ".tmp" file beside it must be gone
    // once the update has succeeded.
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    TIEIniFile back(path);
    // Names are looked up in another case than they were written. The defaults differ from the
    // stored values, so a failed lookup shows: "Recortar" has to give false against a default of
    // true.
    EXPECT_EQ(back.ReadString("general", "BASE", ""), "/datos/año.sqlite");
    EXPECT_EQ(back.ReadInteger("VENTANA", "ancho", 0), -1200);
    EXPECT_TRUE(back.ReadBool("Opciones", "Encabezado", false));
    EXPECT_FALSE(back.ReadBool("Opciones", "Recortar", true));
    EXPECT_EQ(back.ReadSections(), (std::vector<std::string>{"General", "Ventana", "Opciones"}));
}

TEST(TIEIniFile, ReadsIntegersAndBooleansLeniently) {
    TempDir dir;
    const std::string path = dir.File("v.ini");
    WriteAll(
        path,
        "[S]\nuno=1\ncero=0\nsi=sí\ndos=2\nvacio=\nmas=+7\nmal=7x\ngrande=99999999999999999999\n"
        "espacios =  42  \n");
    TIEIniFile ini(path);
    // The two readings are independent. "7x" is no integer, so ReadInteger gives its default -1,
    // yet as a boolean it is true, like "2" or "sí". Twenty nines do not fit in 64 bits and also
    // give -1. The blanks around 42 do not spoil the number.
    struct Case {
        const char* key;
        bool boolValue;   // with default false
        int64_t integer;  // with default -1
    } cases[] = {
        {"uno", true, 1},       {"cero", false, 0},   {"si", true, -1},  {"dos", true, 2},
        {"vacio", false, -1},   {"mas", true, 7},     {"mal", true, -1}, {"grande", true, -1},
        {"espacios", true, 42}, {"falta", false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadBool("S", c.key, false), c.boolValue) << c.key;
        EXPECT_EQ(ini.ReadInteger("S", c.key, -1), c.integer) << c.key;
    }
    // With a default of false an empty value cannot be told from a stored "0"; asking again with
    // true settles it.
    EXPECT_TRUE(ini.ReadBool("S", "vacio", true));  // empty gives the default
}

TEST(TIEIniFile, CaseInsensitiveNamesKeepTheirFirstSpelling) {
    TempDir dir;
    const std::string path = dir.File("c.ini");
    TIEIniFile ini(path);
    ini.WriteString("Grafica.Ventas", "Titulo", "uno");
    // Only the value is replaced. Section and key are matched without regard to case and keep the
    // names of the first write, so there is still one section with one key.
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
        // Deleting ignores case as well: "a" and "X" remove key "x" of section "A".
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
    // The emptied section has to be written as a bare header, or it would be lost on the way
    // through the file.
    EXPECT_EQ(back.ReadSections(), std::vector<std::string>{"A"});
    EXPECT_FALSE(back.ValueExists("B", "z"));
}

TEST(TIEIniFile, KeysInFileOrderAndGeneralSurvives) {
    TempDir dir;
    const std::string path = dir.File("o.ini");
    // The mark stands right before the first header. If it were taken as part of that line,
    // "[General]" would not be recognised and its keys would be lost.
    WriteAll(path, "\xEF\xBB\xBF[General]\r\nzeta=1\r\nalfa=2\r\n; nota\r\n[Otra]\r\nk=v\r\n");
    {
        TIEIniFile ini(path);
        EXPECT_EQ(ini.ReadSection("General"), (std::vector<std::string>{"zeta", "alfa"}));
        // The new key joins the end of its own section, after "alfa", although "[Otra]" follows in
        // the file.
        ini.WriteString("General", "medio", "3");
        ini.UpdateFile();
    }
    const std::string text = ReadAll(path);
    // Position 0 shows that the rewritten file no longer carries the mark it was loaded with.
    EXPECT_EQ(text.find("[General]"), 0u) << text;
    TIEIniFile back(path);
    EXPECT_EQ(back.ReadSection("General"), (std::vector<std::string>{"zeta", "alfa", "medio"}));
    EXPECT_EQ(back.ReadString("Otra", "k", ""), "v");
}

TEST(TIEIniFile, ValuesWithLineBreaksOrEdgeBlanksRoundTrip) {
    // A value must never turn into extra keys or sections of the file.
    TempDir dir;
    const std::string path = dir.File("m.ini");
    // Written as it stands, this value would come back as a section "Ventana" holding a key
    // "Ancho".
    const std::string tricky = "linea 1\n[Ventana]\nAncho=1";
    {
        TIEIniFile ini(path);
        ini.WriteString("Filtros.T", "Valor", tricky);
        ini.WriteString("Filtros.T", "Blancos", "  a  ");
        // A plain key after the two awkward ones shows that reading goes on at the right place
        // behind them.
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
    // The byte F1 followed by "o" is not valid UTF-8 and there is no mark, so the text has to be
    // read as Windows-1252, where F1 is "ñ".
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
        TIEIniFile ini(path);
        ini.WriteString("A", "b", "c");
        try {
            ini.UpdateFile();
            // ADD_FAILURE lets the loop go on to the ".tmp" check and to the second path, where
            // FAIL would leave the test.
            ADD_FAILURE() << "no error for " << path;
        } catch (const EIEError& e) {
            EXPECT_EQ(std::string(e.what()), "No se puede escribir el archivo \"" + path + "\".");
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << path;
    }
    EXPECT_EQ(ReadAll(folder + "/dentro.txt"), "intacto");
}

TEST(TIEIniFile, UnreadableFileRaisesNamingIt) {
    // Mode 0 does not stop root from reading, so under root the constructor would raise nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root reads anything";
    TempDir dir;
    const std::string path = dir.File("cerrado.ini");
    WriteAll(path, "[A]\nb=1\n");
    chmod(path.c_str(), 0);
    try {
        TIEIniFile ini(path);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}
