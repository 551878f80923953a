// Former name of formats/uiepdfescribe.h, kept while older branches still include it.
#pragma once

#include "formats/uiepdfescribe.h"
