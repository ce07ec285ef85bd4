#include "core/payment_check.h"
