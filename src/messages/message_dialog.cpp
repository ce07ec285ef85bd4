#include "messages/message_dialog.h"
