// Former name of formats/uiedbflee.h, kept while older branches still include it.
#pragma once

#include "formats/uiedbflee.h"
