// A figure read from a database file through SQLite itself, beside the
// store, to check what the program computed or wrote against plain SQL.
#pragma once

#include <string>

namespace testsupport {

// The first column of the first row of sql on the file opened read-only, as
// a number; -1 and a test failure naming the statement when it cannot run.
double SqlNumber(const std::string& file, const std::string& sql);

}  // namespace testsupport
