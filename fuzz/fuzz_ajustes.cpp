// The settings file and the saved views read from arbitrary bytes: reading
// either fills what it can or raises EIEError, never crashes; and a section,
// key and value taken from the input, written and read again, come back as
// they were, with the rest of the file whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "chart/uiechartini.h"
#include "core/uieini.h"
#include "core/uieiniescape.h"
#include "core/uietexto.h"
#include "core/uietypes.h"
#include "views/uievistas.h"

namespace {

std::string PrivateFile() {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/korvane-fuzz-ajustes-" + std::to_string(getpid()) + ".ini";
}

// Every view of every table the file names, loaded as the window and the
// command-line tool load them.
void ReadEverything(const std::string& path) {
    const TIEIniFile ini(path);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section))
            (void)ini.ReadInteger(section, key, 0);
        TIEChartSpec definition;
        ReadChartSpec(ini, section, definition);
        for (const char* index : {"FiltrosGuardados.", "GraficasGuardadas."}) {
            if (section.rfind(index, 0) != 0) continue;
            const std::string table = section.substr(std::string(index).size());
            LoadChartSettings(ini, table, definition);
            TIEStringArray names;
            ListSavedFilters(ini, table, names);
            for (const std::string& name : names)
                (void)LoadSavedFilter(ini, table, name);
            ListSavedCharts(ini, table, names);
            for (const std::string& name : names)
                LoadChartConfig(ini, table, name, &definition);
        }
    }
}

void Check(bool ok) {
    if (!ok) std::abort();
}

// Section, key and value from the input, split at 0x01 bytes. Texts that are
// not UTF-8 are left out: the file is read back as Windows-1252 then.
void RoundTrip(const std::string& path, const std::string& input) {
    const size_t a = input.find('\x01');
    const size_t b = a == std::string::npos ? a : input.find('\x01', a + 1);
    if (b == std::string::npos || !IsValidUtf8(input)) return;
    std::string section = input.substr(0, a);
    const std::string key = input.substr(a + 1, b - a - 1);
    const std::string value = input.substr(b + 1);
    if (section.empty()) section = "S";  // the nameless section is the file's start
    // The neighbours are other sections.
    if (SameTextAscii(section, "Antes") || SameTextAscii(section, "Despues")) return;
    for (TIEIniPlace place : {TIEIniPlace::Section, TIEIniPlace::Key, TIEIniPlace::Value})
        Check(UnescapeIniText(EscapeIniText(input, place)) == input);
    {
        TIEIniFile ini(path);
        ini.WriteString("Antes", "k", "1");
        ini.WriteString(section, key, value);
        ini.WriteString("Despues", "k", "2");
        ini.UpdateFile();
    }
    const TIEIniFile back(path);
    Check(back.ReadString(section, key, "\x02") == value);
    Check(back.ReadSection(section) == std::vector<std::string>{key});
    Check(back.ReadString("Antes", "k", "") == "1");
    Check(back.ReadString("Despues", "k", "") == "2");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = PrivateFile();
    const std::string input(reinterpret_cast<const char*>(data), size);
    WriteTextFile(path, input, false);
    try {
        ReadEverything(path);
    } catch (const EIEError&) {
        // A file that cannot be read is refused, never half read.
    }
    unlink(path.c_str());
    RoundTrip(path, input);
    unlink(path.c_str());
    unlink((path + ".lock").c_str());
    return 0;
}
