/*
 * Parses the argument list into a TArgumentosCli and builds the help text, both from the rows of
 * TablaOrdenes and TablaOpciones. ParseArguments walks the words once: an option's row writes its
 * value into the result, the first bare word picks the command, and later bare words wait for
 * PlacePositionals at the end. Bad usage leaves as EUsoIncorrecto, marked with the command if one
 * was already read. The usage functions lay out the same rows as wrapped text.
 */
#include "cli/uiecliargs.h"

#include <algorithm>

#include "cli/uiecliopciones.h"
#include "core/uieformato.h"

namespace {

const TFilaOrden& CommandNamed(const std::string& word) {
    for (const auto& c : TablaOrdenes())
        if (word == c.Palabra) return c;
    throw EUsoIncorrecto(Format("Orden desconocida: \"%s\".", word));
}

// An option of every command is taken anywhere, even before the command's name.
bool Takes(const TFilaOpcion& option, TOrdenCli orden) {
    // Before the command is read, orden is still Ninguna, so a command's own option placed ahead
    // of the command's name fails here unless its row lists Ninguna.
    return option.Ordenes.empty() ||
           std::ranges::find(option.Ordenes, orden) != option.Ordenes.end();
}

// The row of the option for this command: a name may mean different things
// in different commands.
const TFilaOpcion& OptionNamed(const std::string& name, TOrdenCli orden) {
    for (const auto& o : TablaOpciones())
        if (o.Nombre == name && Takes(o, orden)) return o;
    throw EUsoIncorrecto(Format("Opción desconocida o fuera de lugar: \"%s\".", name));
}

void PlacePositionals(const TFilaOrden& c, const std::vector<std::string>& words,
                      TArgumentosCli& r) {
    if (words.size() < c.Obligatorios) throw EUsoIncorrecto(Format("Falta %s.", c.Falta));
    const size_t fixed = c.Posicionales.size();
    // Only the last positional can repeat. When repeats is true, fixed is at least 1, so fixed - 1
    // below cannot wrap around.
    const bool repeats = fixed > 0 && c.Posicionales.back().Resto;
    if (words.size() > fixed && !repeats)
        throw EUsoIncorrecto(Format("Argumento de más: \"%s\".", words[fixed]));
    for (size_t i = 0; i < std::min(words.size(), fixed); ++i)
        if (c.Posicionales[i].Destino) r.*c.Posicionales[i].Destino = words[i];
    // The last fixed word goes to both places: with two positionals and the words a b c d, the
    // loop places a and b, and Resto receives b c d. The size test keeps the start of the range
    // from passing the end of words.
    if (repeats && words.size() >= fixed)
        r.*c.Posicionales.back().Resto = TIEStringArray(words.begin() + (fixed - 1), words.end());
}

constexpr size_t kHelpColumn = 26;
constexpr size_t kWidth = 79;

// Continues line with words, breaking before kWidth; each further line
// starts at indent.
std::string Wrapped(std::string line, std::string_view words, size_t indent) {
    std::string text;
    while (!words.empty()) {
        const size_t end = std::min(words.find(' '), words.size());
        const std::string_view word = words.substr(0, end);
        words.remove_prefix(std::min(end + 1, words.size()));
        // A line no longer than indent holds no word yet, so a word too long for the width is put
        // there whole instead of breaking again and leaving a blank line.
        if (line.size() > indent && line.size() + 1 + word.size() > kWidth) {
            text += line + "\n";
            line.assign(indent, ' ');
        }
        if (line.size() > indent) line += ' ';
        line += word;
    }
    return text + line + "\n";
}

// "--mode replace|append|new".
std::string NameAndPlaceholder(const TFilaOpcion& o) {
    return o.Nombre + (o.Argumento.empty() ? "" : " " + o.Argumento);
}

std::string OptionLines(const TFilaOpcion& o) {
    const std::string head = "  " + NameAndPlaceholder(o);
    // The help needs at least one space after the head: a head of 25 characters still shares its
    // line, one of 26 gets a line of its own.
    if (head.size() + 1 > kHelpColumn)
        return head + "\n" + Wrapped(std::string(kHelpColumn, ' '), o.Ayuda, kHelpColumn);
    return Wrapped(head + std::string(kHelpColumn - head.size(), ' '), o.Ayuda, kHelpColumn);
}

// "import ARCHIVO", "backup [DESTINO]".
std::string Synopsis(const TFilaOrden& c) {
    std::string text = c.Palabra;
    for (size_t i = 0; i < c.Posicionales.size(); ++i) {
        const std::string name =
            c.Posicionales[i].Nombre + std::string(c.Posicionales[i].Resto ? "..." : "");
        text += " " + (i < c.Obligatorios ? name : "[" + name + "]");
    }
    return text;
}

std::string GlobalOptions() {
    // The synopsis goes on under itself when it outgrows the line.
    const std::string start = "Uso: korvane-cli ";
    std::string synopsis = start, lines;
    size_t lineStart = 0;
    const auto add = [&](const std::string& word) {
        if (synopsis.size() - lineStart + word.size() > 79) {
            // Each word was added with a trailing space, so the last character can become the line
            // break. lineStart then points just past it, and the width is measured from there.
            synopsis.back() = '\n';
            lineStart = synopsis.size();
            synopsis += std::string(start.size(), ' ');
        }
        synopsis += word + " ";
    };
    for (const auto& o : TablaOpciones())
        if (o.Ordenes.empty()) {
            add("[" + NameAndPlaceholder(o) + "]");
            lines += OptionLines(o);
        }
    add("ORDEN [OPCIONES]");
    synopsis.back() = '\n';
    return synopsis + "     korvane-cli --help | --version\n" + lines;
}

std::string BuildUsage() {
    std::string text = GlobalOptions();
    // UsageTextOf leaves out the options of every command, which GlobalOptions has already listed.
    for (const auto& c : TablaOrdenes())
        text += "\n" + UsageTextOf(c.Orden);
    return text;
}

}  // namespace

TArgumentosCli ParseArguments(const std::vector<std::string>& args) {
    TArgumentosCli r;
    const TFilaOrden* command = nullptr;
    std::vector<std::string> positionals;
    TLineaCli linea(args);
    try {
        while (!linea.Fin()) {
            const std::string a = linea.Toma();
            if (a == "--help" || a == "-h" || a == "--version") {
                // Help and version answer at once from a fresh result: options read so far are
                // dropped and missing positionals are not reported. "import --help" shows the
                // usage of import, while "--help import" returns before import is read and leaves
                // AyudaDe at Ninguna.
                TArgumentosCli only;
                only.Orden = a == "--version" ? TOrdenCli::Version : TOrdenCli::Ayuda;
                if (command) only.AyudaDe = command->Orden;
                return only;
            }
            // A lone "-" is not an option; it counts as a bare word.
            if (a.size() > 1 && a[0] == '-') {
                OptionNamed(a, r.Orden).Escribe(r, TValorCli(linea, a));
            } else if (!command) {
                command = &CommandNamed(a);
                r.Orden = command->Orden;
            } else {
                positionals.push_back(a);
            }
        }
        if (!command) throw EUsoIncorrecto("Falta la orden.");
        // Runs after every option has been written, so a positional that shares a field with an
        // option replaces the option's value.
        PlacePositionals(*command, positionals, r);
    } catch (EUsoIncorrecto& e) {
        // The exception is caught by reference and rethrown with a bare throw, so the caller
        // receives this same object with Orden set.
        if (command) e.Orden = command->Orden;
        throw;
    }
    return r;
}

std::string UsageTextOf(TOrdenCli orden) {
    std::string text;
    for (const auto& c : TablaOrdenes())
        if (c.Orden == orden) {
            text = "korvane-cli " + Synopsis(c) + "\n";
            // Nota is tested for empty text, not for null, so each row needs a valid string.
            if (*c.Nota) text += Wrapped("  ", c.Nota, 2);
        }
    for (const auto& o : TablaOpciones())
        if (!o.Ordenes.empty() && Takes(o, orden)) text += OptionLines(o);
    return text;
}

const char* UsageText() {
    // Static because the returned pointer must outlive the call; the text is built once, on first
    // use.
    static const std::string text = BuildUsage();
    return text.c_str();
}
