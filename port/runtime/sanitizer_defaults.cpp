// Defaults for sanitizer builds, in every program (tests start krux itself as a child), so a
// run by hand behaves like a run under ctest. Unused in builds without sanitizers.
// SDL + GLX under Xvfb: D-Bus keeps process-lifetime allocations.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// GCC 12's runtime sizes a dynamic TLS block (Mesa's, once a thread uses GL) from the 16 bytes
// before it when the block starts 16 bytes into a page: under glibc 2.36 that is the heap
// chunk's header, so the leak check at exit scans a made-up range and its tracer dies on
// SIGSEGV (about one block in 256, by heap layout). Every other block it already records
// with size 0, so not tracking __tls_get_addr loses no root the check would scan.
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
// ThreadSanitizer: libraries that are not instrumented and run threads of their own. Mesa's
// llvmpipe (swrast_dri.so) and its JIT (libLLVM) show their own locks and condition variables
// as races of the library with itself; OpenAL Soft's mixer copies its own buffers. They are
// named by library, never a function of ours; tests/support/tsan.supp holds the same lines.
extern "C" const char* __tsan_default_suppressions() {
    return "race:swrast_dri.so\n"
           "deadlock:libLLVM-15.so.1\n"
           "called_from_lib:libopenal.so.1\n";
}
