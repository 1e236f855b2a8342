// Out-of-memory paths are tested with impossible sizes: under AddressSanitizer and
// ThreadSanitizer those must come back as null, as the system allocator does, rather than
// stop the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
