/*
 * Seeds for the app_info target: text files from the app info builder with each line ending (CR
 * LF, LF, CR, none), one with a 300-character line, and a PNG's binary bytes read as text.
 */
#include "tests/support/app_info_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/registry.h"

#include <string>

using namespace testsupport;

KRUX_FUZZ_SEEDS(app_info) {
    sink.add("crlf", appInfoFile("first", {"My Title"}, LineEnd::CrLf));
    sink.add("lf", appInfoFile("first", {"A", "B"}, LineEnd::Lf));
    sink.add("cr", appInfoFile("first", {"A", "B"}, LineEnd::Cr));
    sink.add("no_line_end", appInfoFile("only a first line", {}, LineEnd::None));
    sink.add("long", appInfoFile("first", {std::string(300, 'T')}, LineEnd::CrLf));
    // Binary bytes: a PNG image read as text.
    sink.add("png", buildPng(patternPng(2, 8, 4, 4)));
}
