// The desktop program's one application object; the platform's entry point runs it.

#include "ui/leaf_app.h"

CLeafApp theApp;
