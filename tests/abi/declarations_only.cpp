// Compiled alone (-fsyntax-only) under each language standard with pedantic
// warnings as errors: the declarations and their static checks, nothing else.
#include "static_checks.h"
