#include "reference/help_window.h"
