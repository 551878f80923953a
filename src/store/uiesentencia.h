// Statements typed by the user (the SQL console, "Consulta SQL..." and
// `korvane-cli sql`): what kind of statement a text is, asked of SQLite
// rather than guessed from its first word, and running one so that the user
// can stop it half-way with the database left as it was.
#pragma once

#include <string>
#include <string_view>

// The kind of a typed text. A query is one statement that returns rows and
// changes nothing; anything else may change data and is run only once the
// user has agreed.
enum TIEClaseSentencia : int {
    csVacia = 0,     // only blanks, comments and semicolons
    csConsulta = 1,  // one statement with result columns that SQLite says changes nothing
    csCambio = 2,    // anything else: data or schema changes, settings, several statements
};

// The name proposed for a table's structure script: every character a file
// name cannot hold (the double quote, * / : < > ? \ | and control
// characters) replaced by "_", then "_estructura.sql".
std::string StructureFileName(std::string_view table);

// The counted texts of the typed statement's outcome.
inline constexpr const char* kSentenciaCancelada = "Sentencia cancelada por el usuario.";

// The question asked before a statement that is not a query runs.
std::string NotAQueryQuestion(std::string_view sql);
