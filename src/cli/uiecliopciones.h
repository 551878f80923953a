// korvane-cli's commands and options, one row each. The command line is read
// and the usage text written from these two tables alone, so that what the
// tool takes and what its help says cannot drift apart.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/uiecliargs.h"
#include "cli/uieclivalores.h"

// A word a command takes after its name, and the field it fills.
struct TPosicionalCli {
    const char* Nombre;                    // its placeholder in the usage text
    std::string TArgumentosCli::*Destino;  // nullptr: the word goes only to Resto
    // Set on the last one: it may be repeated, and every word given for it,
    // the first one too, goes here.
    TIEStringArray TArgumentosCli::*Resto = nullptr;
};

struct TFilaOrden {
    const char* Palabra;
    TOrdenCli Orden;
    std::vector<TPosicionalCli> Posicionales;
    size_t Obligatorios;  // how many of the positionals must be given
    const char* Falta;    // what "Falta ..." names when fewer are
    const char* Nota;     // a line under the synopsis; "" for none
};

struct TFilaOpcion {
    std::string Nombre;
    std::string Argumento;  // the value's placeholder; empty: the option takes none
    std::string Ayuda;
    // Empty: every command, and before the command's name too.
    std::vector<TOrdenCli> Ordenes;
    // Reads the value, if any, through v and writes it where it goes.
    std::function<void(TArgumentosCli& r, const TValorCli& v)> Escribe;
};

const std::vector<TFilaOrden>& TablaOrdenes();
const std::vector<TFilaOpcion>& TablaOpciones();
