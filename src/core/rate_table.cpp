#include "core/rate_table.h"
