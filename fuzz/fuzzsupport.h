// Feeds one fuzz input to the import driver through a file in /dev/shm.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/uieformat.h"

// Writes the bytes to a private file with the given extension and imports it
// with the given format; EIEError is the expected outcome of bad input.
void FuzzImport(const uint8_t* data, size_t size, TIEFormat format, const char* extension);
