#pragma once
// Errors the device cannot recover from: the message goes to stderr and the process ends.

[[noreturn]] void gfxFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
