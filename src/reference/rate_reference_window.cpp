#include "reference/rate_reference_window.h"
