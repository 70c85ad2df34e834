// The desktop and browser libraries run as the program itself asks: no TOVIK_
// variable changes what they do.
#include "environment_run.h"

void environment_run_open() {}
