// The build flavour, chosen when compiling: KV_FLAVOUR_CLASS=1 builds the
// class flavour (engine on the Korvane:: templates, "(C++)" product names and
// its own class IDs); anything else builds the function flavour.
#pragma once

#if !defined(KV_FLAVOUR_CLASS)
#define KV_FLAVOUR_CLASS 0
#endif
