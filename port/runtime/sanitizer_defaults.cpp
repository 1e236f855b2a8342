// Defaults for sanitizer builds, in every program (tests start krux itself as a child), so a
// run by hand behaves like a run under ctest. Unused in builds without sanitizers.
// SDL + GLX under Xvfb: D-Bus keeps process-lifetime allocations.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
