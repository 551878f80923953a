/*
 * Checks the log with its clock swapped for a fixed one where stamps or file names are compared as
 * whole strings. A process is opened with BeginProcessLog, gathers lines and is closed with
 * SaveProcessLog; the file is then read back from a temporary folder. Saving empties
 * ProcessLogFile, so a test that needs the path takes it before the save.
 */
#include "flujo/uiebitacora.h"

#include <gtest/gtest.h>

#include "testsupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;

namespace {

// tm_mon counts from 0 and tm_year from 1900, so this is 5 January 2024, 14:30:07 local time. With
// tm_isdst at -1, mktime itself decides on daylight saving.
std::time_t FixedMoment() {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 30;
    tm.tm_sec = 7;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

TEST(TIEBitacora, LinesCarryTheClockAndTheLimitHolds) {
    TempDir dir;
    TIEBitacora log(dir.File("logs"));
    log.Now = FixedMoment;
    std::string lastText;
    log.OnLine = [&](const std::string&, const std::string& text) { lastText = text; };
    // One line more than the limit of 5000: "linea 1" falls out and "linea 5001" is the newest.
    for (size_t i = 1; i <= TIEBitacora::kMaxLines + 1; ++i)
        log.Log("linea " + std::to_string(i));
    ASSERT_EQ(log.Lines().size(), TIEBitacora::kMaxLines);
    EXPECT_EQ(log.Lines().front(), "14:30:07  linea 2");
    EXPECT_EQ(log.Lines().back(), "14:30:07  linea 5001");
    EXPECT_EQ(lastText, "linea 5001");
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
}

TEST(TIEBitacora, ProcessFilesOfTheSameSecondGetNumbered) {
    TempDir dir;
    TIEBitacora log(dir.File("logs"));
    log.Now = FixedMoment;
    log.Log("antes");
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        log.BeginProcessLog("Importación", "ventas.csv");
        EXPECT_TRUE(log.ProcessRunning());
        log.Log("trabajo " + std::to_string(i));
        files.push_back(log.ProcessLogFile());
        log.SaveProcessLog();
        EXPECT_FALSE(log.ProcessRunning());
        EXPECT_TRUE(log.ProcessLogFile().empty());
    }
    EXPECT_EQ(files[0], dir.File("logs/20240105_143007.log"));
    EXPECT_EQ(files[1], dir.File("logs/20240105_143007_2.log"));
    EXPECT_EQ(files[2], dir.File("logs/20240105_143007_3.log"));
    // Neither "antes", logged before the process began, nor the closing notice with the file's
    // path is part of the file.
    EXPECT_EQ(ReadAll(files[1]), "14:30:07  " + std::string(62, '-') + "\r\n" +
                                     "14:30:07  === Importación: ventas.csv ===\r\n"
                                     "14:30:07  trabajo 1\r\n");
    EXPECT_EQ(log.Lines().back(), "14:30:07  Registro del proceso guardado en: " + files[2]);
}

TEST(TIEBitacora, UnwritableFolderBecomesAWarning) {
    TempDir dir;
    // A plain file takes the place of the parent folder, so "logs" cannot be created under it.
    testsupport::WriteAll(dir.File("ocupado"), "x");
    TIEBitacora log(dir.File("ocupado/logs"));
    log.BeginProcessLog("Exportación", "t -> f.csv");
    log.SaveProcessLog();
    EXPECT_NE(log.Lines().back().find("AVISO: no se pudo guardar el registro del proceso: "),
              std::string::npos);
    EXPECT_FALSE(log.ProcessRunning());
}

TEST(TIEBitacora, ProcessKeepsItsLinesWhenOldOnesAreDropped) {
    TempDir dir;
    TIEBitacora log(dir.File("logs"));
    // The list is full when the process begins, so its lines push old ones out; the file must
    // still start at the process's own heading.
    for (size_t i = 0; i < TIEBitacora::kMaxLines; ++i)
        log.Log("vieja");
    log.BeginProcessLog("Importación", "a.csv");
    for (int i = 0; i < 10; ++i)
        log.Log("nueva");
    const std::string file = log.ProcessLogFile();
    log.SaveProcessLog();
    const std::string text = ReadAll(file);
    EXPECT_NE(text.find("=== Importación: a.csv ==="), std::string::npos);
    EXPECT_EQ(text.find("vieja"), std::string::npos);
}

TEST(TIEBitacora, OneFileForEveryProcessOrNoneAtAll) {
    TempDir dir;
    testsupport::WriteAll(dir.File("registro/run.log"), "de otra vez\r\n");
    TIEBitacora log(dir.File("logs"));
    log.Now = FixedMoment;
    log.UseProcessLogFile(dir.File("registro/run.log"));
    // The first process discards what an earlier run left in the file; the second is added after
    // it, so both headings remain.
    for (const char* work : {"primero", "segundo"}) {
        log.BeginProcessLog("Importación", work);
        EXPECT_EQ(log.ProcessLogFile(), dir.File("registro/run.log"));
        log.SaveProcessLog();
    }
    const std::string text = ReadAll(dir.File("registro/run.log"));
    EXPECT_EQ(text.find("de otra vez"), std::string::npos);  // the run's first replaces it
    EXPECT_NE(text.find("=== Importación: primero ==="), std::string::npos);
    EXPECT_NE(text.find("=== Importación: segundo ==="), std::string::npos);

    TIEBitacora none(dir.File("ninguno"));
    none.WriteNoProcessLogs();
    none.BeginProcessLog("Exportación", "t -> f.csv");
    EXPECT_TRUE(none.ProcessRunning());
    none.Log("trabajo");
    none.SaveProcessLog();
    EXPECT_FALSE(none.ProcessRunning());
    EXPECT_FALSE(std::filesystem::exists(dir.File("ninguno")));
    // With no file written there is no closing notice either: the last line is still the work's
    // own.
    EXPECT_TRUE(none.Lines().back().ends_with("  trabajo"));
}
