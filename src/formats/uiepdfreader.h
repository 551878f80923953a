// Former name of formats/uiepdflee.h, kept while older branches still include it.
#pragma once

#include "formats/uiepdflee.h"
