// The store's headers in one include, kept so that code written before the
// split still builds. New code includes the header of the concern it uses:
//   store/uiesqltexto.h  SQL text: quoting, literals, filters and search as SQL
//   store/uiestore.h     TIEStore: connection, queries, loading, table operations
//   store/uiecomandos.h  the main window's data commands without the window
#pragma once

#include "store/uiecomandos.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"
