#include "calculator/main_window.h"
