#include "core/amounts.h"
