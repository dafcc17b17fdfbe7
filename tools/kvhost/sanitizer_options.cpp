// Under AddressSanitizer: portSMF's table of attribute names, a static
// object, frees its new[] strings with plain delete when the program exits.
// That mismatch is the library's, harmless, and would end every run that
// read a MIDI file with an error report, so that one check is off for
// kvhost; every other check (and the leak check) stays on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "alloc_dealloc_mismatch=0"; }
#endif
