#pragma once
// The serial link's dialogs belong to the application shell, which the
// advanced view and the wizards share.
#include "shell/SerialDialogs.h"
