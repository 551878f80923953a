# `cpack -G DEB` in the build folder makes korvane_<version>_<arch>.deb from
# what `cmake --install` puts in place, under /usr.
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "Equipo de Korvane <korvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Importa archivos de datos a una base SQLite, los explora, exporta y analiza con gráficas")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Korvane lleva datos tabulares entre archivos (CSV, XLSX, XLS, DBF, Access, XML,\n"
  "HTML, guiones SQL, PDF) y una base de datos SQLite: importa, muestra en una\n"
  "rejilla con búsqueda y filtros por columna, exporta y analiza con gráficas.\n"
  "Incluye korvane-cli, la misma funcionalidad desde la línea de órdenes.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY korvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries the programs link, as dpkg-shlibdeps finds them, plus
# what is loaded at run time rather than linked: Qt's platform plugins, the
# ODBC driver that reads Access files, Qt's own Spanish texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-mdbtools, qt6-translations-l10n")
include(CPack)
