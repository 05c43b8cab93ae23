// Preloaded into the browser tests of an address-sanitised build. LeakSanitizer checks for
// leaks at exit, after libraries opened at run time have been closed again: what such a
// library left allocated then shows only "<unknown module>" frames, which no suppression
// can name. Mesa's software driver behind Qt's GLX integration is one. Keeping every module
// mapped until the process ends lets the report name the library, so lsan.supp can suppress
// exactly that library and nothing else.
//
// Calls to dlclose resolve here before the C library (LD_PRELOAD). The handle stays valid,
// so succeeding is what a caller expects; constructors and destructors of the module just
// run once, at exit.
extern "C" __attribute__((visibility("default"))) int dlclose(void*)
{
    return 0;
}
