/*
 * Builds the tables behind the command line. Helpers in the unnamed namespace each return the
 * option rows of one concern, AllRows joins them, and TablaOpciones and TablaOrdenes keep their
 * results in function-local statics. An option row pairs its help text with a lambda that stores
 * the value in TArgumentosCli, so no command runs from here. The same option name may stand in
 * several rows for different commands (--format has four), so a row is identified by its name and
 * command together.
 */
#include "cli/uiecliopciones.h"

namespace {

using TOrdenes = std::vector<TOrdenCli>;

// Rows with an empty placeholder ignore their value and store a constant. --quiet and -v set
// separate members, as do --log and --no-log, so giving both of a pair records both; no order of
// precedence is set here.
std::vector<TFilaOpcion> EveryCommandRows() {
    // Being empty, the list restricts nothing: a command added to TOrdenCli takes these options
    // with no edit here.
    const TOrdenes todas = {};
    return {
        {"--db", "ARCHIVO", "la base de datos (por omisión, la del programa)", todas,
         [](auto& r, const auto& v) { r.BaseDatos = v.Texto(); }},
        {"--quiet", "", "solo los avisos y los errores, sin barra de progreso", todas,
         [](auto& r, const auto&) { r.Silencioso = true; }},
        {"-v", "", "el registro completo, con la estructura deducida", todas,
         [](auto& r, const auto&) { r.Verbose = true; }},
        {"--log", "ARCHIVO",
         "el registro del proceso en ARCHIVO (por omisión, en la carpeta logs junto a la base "
         "de datos)",
         todas, [](auto& r, const auto& v) { r.LogFile = v.Texto(); }},
        {"--no-log", "", "sin archivo de registro", todas,
         [](auto& r, const auto&) { r.NoLogFile = true; }},
    };
}

// The file that import reads and export writes.
std::vector<TFilaOpcion> FileRows() {
    // Both directions share these rows, so a change to one of them, in its help or in its parsing,
    // reaches import and export alike.
    const TOrdenes archivos = {TOrdenCli::Importar, TOrdenCli::Exportar};
    // The format goes straight into the arguments, while separator and sheet go into r.Opciones,
    // the same member that ImportRows and ExportRows fill. An import-only or export-only option
    // belongs in those functions instead, or the other command would accept it too.
    return {
        {"--format", Alternativas(kFormatos),
         "el formato del archivo (por omisión, el que dicen su contenido o su extensión)", archivos,
         [](auto& r, const auto& v) { r.Formato = FormatoDeArchivo(v); }},
        {"--delimiter", "CAR|tab", "el separador de campos del CSV", archivos,
         [](auto& r, const auto& v) { r.Opciones.Delimiter = Caracter(v); }},
        {"--sheet", "NOMBRE", "la hoja del libro (al importar, por omisión, la primera)", archivos,
         [](auto& r, const auto& v) { r.Opciones.SheetName = v.Texto(); }},
    };
}

// Most of these rows fill r.Opciones, which describes how the file is read; the destination table,
// the mode, --again and --preview stay in the arguments themselves because they concern the
// command as a whole. The --no-... flags store false in members named for the positive, so those
// members have to start out true for the flags to have an effect.
std::vector<TFilaOpcion> ImportRows() {
    const TOrdenes importar = {TOrdenCli::Importar};
    // Two rows need care. --table-index counts from 1 for the user but is stored from 0, so 3 on
    // the command line becomes 2 in HtmlTableIndex. --type appends to ForcedKinds, so each use
    // adds a column, whereas --columns assigns the whole KeptColumns list: a second use would
    // replace the first, which is why its one value carries several names separated by commas.
    return {
        {"--table", "NOMBRE", "la tabla de destino (por omisión, la del nombre del archivo)",
         importar, [](auto& r, const auto& v) { r.Tabla = v.Texto(); }},
        {"--mode", Alternativas(kModos),
         "si la tabla ya existe: la reemplaza, le añade las filas, crea otra o reemplaza las "
         "filas que ya trajo el mismo archivo",
         importar, [](auto& r, const auto& v) { r.Modo = Palabra(v, kModos, " o "); }},
        {"--again", "", "con --mode append, añade también un archivo que la tabla ya tiene",
         importar, [](auto& r, const auto&) { r.OtraVez = true; }},
        {"--preview", "",
         "muestra lo que se detecta y las primeras filas tal como se guardarían, sin escribir "
         "nada",
         importar, [](auto& r, const auto&) { r.Preview = true; }},
        {"--no-header", "", "la primera fila es de datos, no de títulos", importar,
         [](auto& r, const auto&) { r.Opciones.HasHeader = false; }},
        {"--no-infer", "", "todos los campos como texto, sin deducir su tipo", importar,
         [](auto& r, const auto&) { r.Opciones.InferTypes = false; }},
        {"--encoding", "CODIFICACION",
         "la codificación del texto (cp850, cp437, latin9, windows-1252, utf-16le...; por "
         "omisión, la que muestran su marca o su contenido)",
         importar, [](auto& r, const auto& v) { r.Opciones.Encoding = Codificacion(v); }},
        {"--skip", "N",
         "deja fuera las N primeras líneas del texto (por omisión, los títulos, fechas y notas "
         "que haya sobre la tabla)",
         importar, [](auto& r, const auto& v) { r.Opciones.SkipRows = Entero(v, 0); }},
        {"--columns", "COLUMNA,...",
         "solo esas columnas del archivo, en el orden del archivo (con comillas, un nombre con "
         "comas)",
         importar, [](auto& r, const auto& v) { r.Opciones.KeptColumns = Columnas(v); }},
        {"--type", "COLUMNA=TIPO",
         "da a la columna el tipo " + ListaDe(kTiposColumna, ", ", " o ") +
             " en vez del deducido (un valor que no lo es se guarda como NULL); se repite",
         importar,
         [](auto& r, const auto& v) { r.Opciones.ForcedKinds.push_back(TipoDeColumna(v)); }},
        {"--quote", "CAR", "las comillas de los campos del CSV", importar,
         [](auto& r, const auto& v) { r.Opciones.QuoteChar = Caracter(v); }},
        {"--max-rows", "N", "como mucho N filas (0: todas)", importar,
         [](auto& r, const auto& v) { r.Opciones.MaxRows = Entero(v, 0); }},
        {"--table-index", "N", "la tabla N del documento HTML, desde 1", importar,
         [](auto& r, const auto& v) { r.Opciones.HtmlTableIndex = Entero(v, 1) - 1; }},
        {"--source-table", "NOMBRE", "la tabla que se lee de un script SQL o una base Access",
         importar, [](auto& r, const auto& v) { r.Opciones.SourceTable = v.Texto(); }},
        {"--no-derive-dates", "", "sin los campos derivados de las fechas", importar,
         [](auto& r, const auto&) { r.Opciones.DeriveDates = false; }},
        {"--no-derive-logicals", "", "sin los campos alternos de los lógicos", importar,
         [](auto& r, const auto&) { r.Opciones.DeriveLogicals = false; }},
        {"--no-source-column", "", "sin la columna del archivo de origen", importar,
         [](auto& r, const auto&) { r.Opciones.AddSourceColumn = false; }},
        {"--json-depth", "N",
         "niveles de objetos anidados de un JSON que se abren en columnas padre.hijo (por "
         "omisión, 1)",
         importar, [](auto& r, const auto& v) { r.Opciones.JsonDepth = Entero(v, 0); }},
        {"--strict", "", "una línea de JSON Lines que no es un objeto detiene la importación",
         importar, [](auto& r, const auto&) { r.Opciones.Strict = true; }},
        {"--pages", "N-M", "las páginas del PDF que se leen (2-5, 3, 4- o -3; por omisión, todas)",
         importar, [](auto& r, const auto& v) { r.Opciones.Paginas = PageRange(v); }},
    };
}

// The rows of the table that the grid would show: export and chart.
std::vector<TFilaOpcion> RowSelectionRows() {
    // Views is in the list because --save-filter stores what --view and --filter select, and
    // profile because RunProfileCommand hands the search and the filters on to the profiling of
    // each column.
    const TOrdenes filas = {TOrdenCli::Exportar, TOrdenCli::Grafica, TOrdenCli::Vistas,
                            TOrdenCli::Perfil};
    // The search text and its regex switch are separate members, so --search-regex may come before
    // or after --search. --filter appends, which keeps several filters in the order given, while
    // --view holds a single name and a later one replaces it. The operators in the help come from
    // OperadoresDeFiltro, so the list is not written out a second time here.
    return {
        {"--search", "TEXTO", "solo las filas con TEXTO en algún campo", filas,
         [](auto& r, const auto& v) { r.Busqueda = v.Texto(); }},
        {"--search-regex", "",
         "el texto de --search es una expresión regular (sin distinguir mayúsculas)", filas,
         [](auto& r, const auto&) { r.BusquedaRegex = true; }},
        {"--view", "FILTRO_GUARDADO", "un filtro guardado de la tabla, antes que los de --filter",
         filas, [](auto& r, const auto& v) { r.Vista = v.Texto(); }},
        {"--filter", "CAMPO OPERADOR [VALOR [HASTA]]",
         "solo las filas que cumplen el filtro; se repite y cuentan todos. Operadores: " +
             OperadoresDeFiltro() + ".",
         filas, [](auto& r, const auto& v) { r.Filtros.push_back(Filtro(v)); }},
    };
}

// Several names here also exist for other commands with another meaning: --no-header clears
// WriteHeader, where the import row clears HasHeader, and --title and --desc have their own rows
// for charts. The command list is what keeps them apart, so Exportar must not be added to those
// other rows.
std::vector<TFilaOpcion> ExportRows() {
    const TOrdenes exportar = {TOrdenCli::Exportar};
    // --order-by and --desc fill separate members, so they can come in either order, and --desc
    // alone only sets its flag. --sql writes the same Sql member that the sql command fills from
    // its positional word. RowsPerInsert passes 1 to Entero where the row counts of import pass 0,
    // since an INSERT without rows makes no sense.
    return {
        {"--sql", "SENTENCIA", "el resultado de una consulta en vez de la tabla", exportar,
         [](auto& r, const auto& v) { r.Sql = v.Texto(); }},
        {"--no-header", "", "sin la fila de títulos", exportar,
         [](auto& r, const auto&) { r.Opciones.WriteHeader = false; }},
        {"--title", "TEXTO", "el título del documento (por omisión, el nombre de la tabla)",
         exportar, [](auto& r, const auto& v) { r.Opciones.Title = v.Texto(); }},
        {"--table-name", "NOMBRE",
         "la tabla que se crea en el script SQL o la base Access (por omisión, la exportada)",
         exportar, [](auto& r, const auto& v) { r.Opciones.TableName = v.Texto(); }},
        {"--no-create-table", "", "el script SQL sin CREATE TABLE", exportar,
         [](auto& r, const auto&) { r.Opciones.CreateTable = false; }},
        {"--rows-per-insert", "N", "filas de cada INSERT del script SQL", exportar,
         [](auto& r, const auto& v) { r.Opciones.RowsPerInsert = Entero(v, 1); }},
        {"--order-by", "CAMPO",
         "las filas en el orden del campo: textos por orden alfabético sin distinguir "
         "mayúsculas ni acentos, números y fechas por su valor, vacíos al final",
         exportar, [](auto& r, const auto& v) { r.OrdenarPor = v.Texto(); }},
        {"--desc", "", "con --order-by, de mayor a menor", exportar,
         [](auto& r, const auto&) { r.OrdenDescendente = true; }},
        {"--portrait", "", "el PDF en vertical", exportar,
         [](auto& r, const auto&) { r.Opciones.Landscape = false; }},
        {"--json-lines", "",
         "el JSON como JSON Lines (un objeto por línea), sea cual sea la extensión", exportar,
         [](auto& r, const auto&) { r.Opciones.JsonLines = true; }},
    };
}

// What the chart groups and how: each option overrides one setting, which a
// saved chart configuration keeps too.
std::vector<TFilaOpcion> ChartDataRows() {
    // Views takes the same rows as chart because --save-chart stores the chart that these options
    // describe; an option added for chart alone could not be saved.
    const TOrdenes grafica = {TOrdenCli::Grafica, TOrdenCli::Vistas};
    // --asc and --desc write the same member, as do --otros and --no-otros, so within each pair
    // the last one applied wins. Both halves exist because a saved configuration may hold either
    // value and the command line must be able to override it in both directions. --y appends, so
    // the value fields keep the order in which they were given.
    return {
        {"--config", "CONFIGURACION_GUARDADA", "una configuración de gráfica guardada de la tabla",
         grafica, [](auto& r, const auto& v) { r.Grafica.Configuracion = v.Texto(); }},
        {"--x", "CAMPO", "el campo de las categorías (sin --x, la gráfica guardada de la tabla)",
         grafica, [](auto& r, const auto& v) { r.Grafica.CampoX = v.Texto(); }},
        {"--y", "CAMPO", "un campo de valores; se repite", grafica,
         [](auto& r, const auto& v) { r.Grafica.CamposY.push_back(v.Texto()); }},
        {"--agg", Alternativas(kAgregaciones), "cómo se agregan los valores de cada categoría",
         grafica, [](auto& r, const auto& v) { r.Grafica.Agregacion = Palabra(v, kAgregaciones); }},
        {"--order", Alternativas(kOrdenesGrafica), "el orden de las categorías", grafica,
         [](auto& r, const auto& v) { r.Grafica.Orden = Palabra(v, kOrdenesGrafica); }},
        {"--asc", "", "en orden ascendente", grafica,
         [](auto& r, const auto&) { r.Grafica.Descendente = false; }},
        {"--desc", "", "en orden descendente", grafica,
         [](auto& r, const auto&) { r.Grafica.Descendente = true; }},
        {"--max", "N", "como mucho N categorías (0: todas)", grafica,
         [](auto& r, const auto& v) { r.Grafica.MaxCategorias = Entero(v, 0); }},
        {"--otros", "", "las categorías de más, juntas en \"Otros\"", grafica,
         [](auto& r, const auto&) { r.Grafica.AgruparResto = true; }},
        {"--no-otros", "", "sin \"Otros\": las categorías de más no se muestran", grafica,
         [](auto& r, const auto&) { r.Grafica.AgruparResto = false; }},
    };
}

// How the chart looks: settings a saved chart configuration keeps.
std::vector<TFilaOpcion> ChartLookRows() {
    // These rows follow the rule of ChartDataRows: whatever a configuration can keep is open to
    // both commands.
    const TOrdenes grafica = {TOrdenCli::Grafica, TOrdenCli::Vistas};
    // --format hands r.Grafica itself to FormatoDeValor instead of assigning a result, because its
    // value is either one of the listed words or a mask of the user's own. That is also why the
    // placeholder adds MASCARA to the alternatives. --no-legend and --no-grid store true in
    // members that are already negative, unlike the --no-... options of import.
    return {
        {"--format", Alternativas(kFormatosValor) + "|MASCARA",
         "el formato de los valores de la tabla de datos", grafica,
         [](auto& r, const auto& v) { FormatoDeValor(v, r.Grafica); }},
        {"--kind", Alternativas(kTiposGrafica), "el tipo de gráfica", grafica,
         [](auto& r, const auto& v) { r.Grafica.Tipo = Palabra(v, kTiposGrafica); }},
        {"--stacked", "", "las series apiladas", grafica,
         [](auto& r, const auto&) { r.Grafica.Apilado = true; }},
        {"--values", "", "con los valores sobre la gráfica", grafica,
         [](auto& r, const auto&) { r.Grafica.Valores = true; }},
        {"--no-legend", "", "sin leyenda", grafica,
         [](auto& r, const auto&) { r.Grafica.SinLeyenda = true; }},
        {"--no-grid", "", "sin rejilla", grafica,
         [](auto& r, const auto&) { r.Grafica.SinRejilla = true; }},
        {"--title", "TEXTO", "el título de la gráfica", grafica,
         [](auto& r, const auto& v) { r.Grafica.Titulo = v.Texto(); }},
    };
}

// Which rows the chart reads and where it is written: the chart command's
// own, never saved with a configuration.
std::vector<TFilaOpcion> ChartOutputRows() {
    // Views is left out on purpose of these rows: a drill path or an output file given there would
    // have nothing to be saved in.
    const TOrdenes grafica = {TOrdenCli::Grafica};
    // Ruta is a path, so --drill appends and the order on the command line is the order of the
    // steps. An empty value and the text "(sin valor)" are different requests: the first selects
    // rows without a value, the second rows that hold that very text. --data-table and --size only
    // set their members; the help ties them to --pdf and --png.
    return {
        {"--drill", "CAMPO=VALOR",
         "solo las filas con ese valor, un paso tras otro; se repite (CAMPO= son las filas "
         "sin valor, que se muestran \"(sin valor)\"; CAMPO=\"(sin valor)\", ese texto)",
         grafica, [](auto& r, const auto& v) { r.Grafica.Ruta.push_back(PasoDeRuta(v)); }},
        {"--masked", "", "escribe la tabla de datos con el formato de los valores", grafica,
         [](auto& r, const auto&) { r.Grafica.Enmascarado = true; }},
        {"--html", "", "escribe la tabla de datos como HTML", grafica,
         [](auto& r, const auto&) { r.Grafica.Html = true; }},
        {"--pdf", "ARCHIVO", "dibuja la gráfica en un PDF", grafica,
         [](auto& r, const auto& v) { r.Grafica.Pdf = v.Texto(); }},
        {"--data-table", "", "el PDF lleva también la tabla de datos (con --pdf)", grafica,
         [](auto& r, const auto&) { r.Grafica.TablaDatos = true; }},
        {"--png", "ARCHIVO", "dibuja la gráfica en un PNG", grafica,
         [](auto& r, const auto& v) { r.Grafica.Png = v.Texto(); }},
        {"--size", "ANCHOxALTO", "el tamaño del PNG en píxeles (con --png)", grafica,
         [](auto& r, const auto& v) { r.Grafica.Tamano = Tamano(v); }},
    };
}

// What views changes: one saved filter or chart configuration of the table.
std::vector<TFilaOpcion> ViewsRows() {
    // With none of these options the command only lists, as its note in TablaOrdenes says.
    const TOrdenes vistas = {TOrdenCli::Vistas};
    // All three go through SetViewChange with the kind of change and the name, rather than into
    // members of their own, since one run makes a single change.
    return {
        {"--save-filter", "NOMBRE",
         "guarda como filtro los de --view y --filter (los que export aplicaría)", vistas,
         [](auto& r, const auto& v) { SetViewChange(r, TCambioVista::GuardarFiltro, v); }},
        {"--save-chart", "NOMBRE",
         "guarda como configuración la gráfica que chart dibujaría con las mismas opciones", vistas,
         [](auto& r, const auto& v) { SetViewChange(r, TCambioVista::GuardarGrafica, v); }},
        {"--delete", "NOMBRE", "borra el filtro y la configuración de ese nombre", vistas,
         [](auto& r, const auto& v) { SetViewChange(r, TCambioVista::Borrar, v); }},
    };
}

// Options whose name is shared but whose meaning depends on the command: each --format row has its
// own word list and target member, and each --yes row its own help, though both set Confirmado.
std::vector<TFilaOpcion> SqlAndMaintenanceRows() {
    // Backup and compact are missing from the --yes rows because neither needs consent:
    // RunMantenimiento answers yes by itself for compact. Restore and reset do need it, and
    // without it they report the question and end with the usage status.
    return {
        {"--format",
         Alternativas(kSalidasSql),
         "cómo se escriben las filas (por omisión, tsv)",
         {TOrdenCli::Sql},
         [](auto& r, const auto& v) {
             // The label names the command because --format alone would not tell which of the four
             // rows rejected the word.
             r.SalidaSql = Palabra("--format de sql", v.Texto(), kSalidasSql, " o ");
         }},
        {"--yes",
         "",
         "ejecuta también una sentencia que no es una consulta",
         {TOrdenCli::Sql},
         [](auto& r, const auto&) { r.Confirmado = true; }},
        {"--format",
         Alternativas(kProfileOutputs),
         "cómo se escriben los bloques de las columnas (por omisión, tsv)",
         {TOrdenCli::Perfil},
         [](auto& r, const auto& v) {
             // Labelled like the sql row, but looked up in the word list of profile and stored in
             // SalidaPerfil, which ProfilesText later receives.
             r.SalidaPerfil = Palabra("--format de profile", v.Texto(), kProfileOutputs, " o ");
         }},
        {"--yes",
         "",
         "confirma la orden; sin --yes solo dice lo que haría",
         {TOrdenCli::Restaurar, TOrdenCli::Reiniciar},
         [](auto& r, const auto&) { r.Confirmado = true; }},
    };
}

// A new group of rows has to be added to the list below, or its options never reach TablaOpciones.
std::vector<TFilaOpcion> AllRows() {
    std::vector<TFilaOpcion> rows;
    // The order of the functions is the order of the rows in the finished table. Each call returns
    // a fresh vector that lives until its inner loop ends, so its rows can be moved out instead of
    // copied.
    for (auto part :
         {EveryCommandRows, ImportRows, FileRows, RowSelectionRows, ExportRows, ChartDataRows,
          ChartLookRows, ChartOutputRows, ViewsRows, SqlAndMaintenanceRows})
        for (auto& row : part())
            rows.push_back(std::move(row));
    return rows;
}

}  // namespace

// Positionals are pointers to members of TArgumentosCli, so a row says where a word goes without
// any code of its own. Several commands share a member: Archivo is the file to import, the export
// target, the backup destination or the backup to restore, depending on the command.
const std::vector<TFilaOrden>& TablaOrdenes() {
    using A = TArgumentosCli;
    // The number after the positionals tells how many are required, and may be lower than how many
    // are listed. backup lists one and requires 0, so DESTINO is optional; profile lists two and
    // requires 1, so TABLA must be given and CAMPO may be absent. CAMPO has no single target and
    // collects every word in Campos, while the first file of import goes both to Archivo and to
    // Archivos. Where nothing is required the text for the missing word is empty.
    static const std::vector<TFilaOrden> ordenes = {
        {"import",
         TOrdenCli::Importar,
         {{"ARCHIVO", &A::Archivo, &A::Archivos}},
         1,
         "el archivo a importar",
         "(varios archivos, o una carpeta con los suyos de los formatos conocidos por orden de "
         "nombre, se importan uno tras otro: con --table todos a esa tabla, sin ella cada uno a "
         "la suya)"},
        {"export",
         TOrdenCli::Exportar,
         {{"TABLA", &A::TablaOrigen}, {"ARCHIVO", &A::Archivo}},
         2,
         "la tabla y el archivo de destino",
         "(ARCHIVO \"-\": la salida estándar)"},
        {"chart",
         TOrdenCli::Grafica,
         {{"TABLA", &A::TablaOrigen}},
         1,
         "la tabla de la gráfica",
         ""},
        {"tables", TOrdenCli::Tablas, {}, 0, "", "(nombre, filas y campos de cada tabla)"},
        {"views",
         TOrdenCli::Vistas,
         {{"TABLA", &A::TablaOrigen}},
         1,
         "la tabla cuyas vistas guardadas se listan",
         "(sin --save-filter, --save-chart ni --delete, lista los filtros y las "
         "configuraciones de gráfica guardados)"},
        {"backup",
         TOrdenCli::Respaldar,
         {{"DESTINO", &A::Archivo}},
         0,
         "",
         "(sin DESTINO, o con una carpeta: el nombre con fecha y hora junto a la base)"},
        {"restore",
         TOrdenCli::Restaurar,
         {{"RESPALDO", &A::Archivo}},
         1,
         "el respaldo que se restaura",
         ""},
        {"compact", TOrdenCli::Compactar, {}, 0, "", ""},
        {"reset", TOrdenCli::Reiniciar, {}, 0, "", "(elimina todas las tablas)"},
        {"sql",
         TOrdenCli::Sql,
         {{"SENTENCIA", &A::Sql}},
         1,
         "la sentencia SQL",
         "(una consulta escribe sus filas; otra sentencia pide --yes y escribe las filas "
         "cambiadas)"},
        {"profile",
         TOrdenCli::Perfil,
         {{"TABLA", &A::TablaOrigen}, {"CAMPO", nullptr, &A::Campos}},
         1,
         "la tabla cuyas columnas se describen",
         "(filas, vacíos, distintos, mínimo y máximo, media, mediana y suma de los números, los "
         "valores más frecuentes y un histograma de cada CAMPO, o de todos sin CAMPO)"},
        {"formats", TOrdenCli::Formatos, {}, 0, "", "(los formatos que se leen y escriben)"},
    };
    return ordenes;
}

// The rows are built on the first call and the vector is const, so references to rows stay valid
// for the rest of the run.
const std::vector<TFilaOpcion>& TablaOpciones() {
    static const std::vector<TFilaOpcion> opciones = AllRows();
    return opciones;
}
