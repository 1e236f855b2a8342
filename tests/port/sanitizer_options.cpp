// Out-of-memory paths are tested with impossible sizes: under AddressSanitizer those must come
// back as null, as the system allocator does, rather than stop the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
