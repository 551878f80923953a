// Registers every file format with the engine, in the fixed order CSV, XLSX,
// XLS, DBF, Access, XML, HTML, SQL, PDF. Called once at start-up by the
// programs (and by tests that need all formats); calling it again is harmless.
#pragma once

void RegisterAllFormats();
