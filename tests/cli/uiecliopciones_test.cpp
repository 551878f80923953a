// The option table walked row by row: every row is reached by parsing, in
// each command it names and in no other, reads exactly the value its
// placeholder promises, and shows in the usage text of its commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <stdexcept>

#include "cli/uiecliopciones.h"
#include "usoincorrecto.h"

namespace {

using Args = std::vector<std::string>;

bool IsLiteral(const std::string& word) {
    return std::ranges::none_of(word, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The values that a row's placeholder stands for: every lower-case
// alternative ("csv|xlsx|..."), or one sample of a named value.
std::vector<Args> SampleValues(const std::string& placeholder) {
    static const std::map<std::string, Args> kSamples = {
        {"N", {"3"}},
        {"CAR", {";"}},
        {"CAMPO=VALOR", {"zona=Norte"}},
        {"ANCHOxALTO", {"640x480"}},
        {"N-M", {"2-5"}},
        {"CODIFICACION", {"cp850"}},
        {"COLUMNA=TIPO", {"importe=decimal"}},
        {"COLUMNA,...", {"zona,importe"}},
        {"CAMPO OPERADOR [VALOR [HASTA]]", {"importe", "rango", "1", "9"}},
    };
    std::vector<Args> values;
    for (size_t start = 0; start <= placeholder.size();) {
        const size_t bar = std::min(placeholder.find('|', start), placeholder.size());
        const std::string word = placeholder.substr(start, bar - start);
        if (IsLiteral(word)) values.push_back({word});
        start = bar + 1;
    }
    if (values.empty()) {
        const auto sample = kSamples.find(placeholder);
        values.push_back(sample != kSamples.end() ? sample->second : Args{"algo"});
    }
    return values;
}

// Throws for a command that the option table names and the command table lacks.
const TFilaOrden& CommandRow(TOrdenCli orden) {
    const auto& rows = TablaOrdenes();
    const auto row = std::ranges::find(rows, orden, &TFilaOrden::Orden);
    if (row == rows.end()) throw std::logic_error("a command without its row");
    return *row;
}

// The command with every positional it takes.
Args CommandLine(const TFilaOrden& c) {
    Args args = {c.Palabra};
    for (const auto& p : c.Posicionales)
        args.push_back(std::string("valor de ") + p.Nombre);
    return args;
}

// The commands of a row; a row of every command is tried on each.
std::vector<TOrdenCli> CommandsOf(const TFilaOpcion& o) {
    if (!o.Ordenes.empty()) return o.Ordenes;
    std::vector<TOrdenCli> all;
    for (const auto& c : TablaOrdenes())
        all.push_back(c.Orden);
    return all;
}

bool AnyRowTakes(const std::string& name, TOrdenCli orden) {
    return std::ranges::any_of(TablaOpciones(), [&](const TFilaOpcion& o) {
        return o.Nombre == name && std::ranges::count(CommandsOf(o), orden) > 0;
    });
}

// Runs of blanks and line breaks as one space: the wrapping of the help
// column does not matter to what it says.
std::string Collapsed(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

}  // namespace

TEST(TablaOpciones, EveryRowParsesInEachOfItsCommands) {
    for (const auto& o : TablaOpciones())
        for (const TOrdenCli orden : CommandsOf(o))
            for (const Args& value : SampleValues(o.Argumento)) {
                Args args = CommandLine(CommandRow(orden));
                args.push_back(o.Nombre);
                if (!o.Argumento.empty()) args.insert(args.end(), value.begin(), value.end());
                SCOPED_TRACE(::testing::PrintToString(args));
                try {
                    EXPECT_EQ(ParseArguments(args).Orden, orden);
                } catch (const EUsoIncorrecto& e) {
                    ADD_FAILURE() << e.what();
                }
            }
}

// A row with a placeholder takes a value, one without takes none: the
// option as the last word either misses its value or parses.
TEST(TablaOpciones, OnlyRowsWithAPlaceholderReadAValue) {
    for (const auto& o : TablaOpciones()) {
        Args args = CommandLine(CommandRow(CommandsOf(o).front()));
        args.push_back(o.Nombre);
        EXPECT_EQ(ParseError(args),
                  o.Argumento.empty() ? "" : "Falta el valor de " + o.Nombre + ".")
            << o.Nombre;
    }
}

TEST(TablaOpciones, AnOptionOutsideItsCommandsIsRefused) {
    for (const auto& o : TablaOpciones())
        for (const auto& c : TablaOrdenes()) {
            if (AnyRowTakes(o.Nombre, c.Orden)) continue;
            Args args = CommandLine(c);
            args.push_back(o.Nombre);
            EXPECT_EQ(ParseError(args),
                      "Opción desconocida o fuera de lugar: \"" + o.Nombre + "\".")
                << o.Nombre << " in " << c.Palabra;
        }
}

// A second row of the same name in the same command would never be reached.
TEST(TablaOpciones, NoTwoRowsShareANameInOneCommand) {
    const auto& rows = TablaOpciones();
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = i + 1; k < rows.size(); ++k) {
            if (rows[i].Nombre != rows[k].Nombre) continue;
            for (const TOrdenCli orden : CommandsOf(rows[i]))
                EXPECT_EQ(std::ranges::count(CommandsOf(rows[k]), orden), 0) << rows[i].Nombre;
        }
}

// Options of every command come before the command's name too; no other does.
TEST(TablaOpciones, OnlyOptionsOfEveryCommandGoBeforeIt) {
    for (const auto& o : TablaOpciones()) {
        Args args = {o.Nombre};
        if (!o.Argumento.empty()) args.push_back("algo");
        args.push_back("tables");
        EXPECT_EQ(
            ParseError(args),
            o.Ordenes.empty() ? "" : "Opción desconocida o fuera de lugar: \"" + o.Nombre + "\".")
            << o.Nombre;
    }
}

TEST(TablaOpciones, EveryRowShowsWithItsHelpInTheUsageOfItsCommands) {
    const std::string all = UsageText();
    for (const auto& o : TablaOpciones()) {
        const std::string line =
            o.Nombre + (o.Argumento.empty() ? "" : " " + o.Argumento) + " " + o.Ayuda;
        if (o.Ordenes.empty()) {
            EXPECT_NE(Collapsed(all).find(line), std::string::npos) << line;
            EXPECT_NE(all.find("[" + o.Nombre), std::string::npos) << o.Nombre;
        }
        for (const TOrdenCli orden : o.Ordenes)
            EXPECT_NE(Collapsed(UsageTextOf(orden)).find(line), std::string::npos) << line;
    }
}

TEST(TablaOpciones, TheUsageHoldsEveryCommandsPartAndSynopsis) {
    const std::string all = UsageText();
    for (const auto& c : TablaOrdenes()) {
        const std::string part = UsageTextOf(c.Orden);
        EXPECT_NE(all.find(part), std::string::npos) << c.Palabra;
        const std::string synopsis = part.substr(0, part.find('\n'));
        EXPECT_EQ(synopsis.rfind(std::string("korvane-cli ") + c.Palabra, 0), 0u) << synopsis;
        for (const auto& p : c.Posicionales)
            EXPECT_NE(synopsis.find(p.Nombre), std::string::npos) << synopsis;
        EXPECT_NE(Collapsed(part).find(Collapsed(c.Nota)), std::string::npos) << part;
    }
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\n', start);
        EXPECT_LE(end - start, 79u) << all.substr(start, end - start);
        start = end + 1;
    }
}
