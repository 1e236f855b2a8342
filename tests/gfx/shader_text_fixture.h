#pragma once
// Runs the shader text functions over the in-memory include files and a test capability
// view, collecting problem reports quietly.
#include "gfx/shader/preprocess.h"
#include "gfx/shader/translate.h"
#include "tests/support/shader_texts.h"

#include <string>

struct ShaderTextRig : testsupport::TestShaderContext {
    ShaderTextReport report;

    ShaderTextRig() {
        report.quiet = true;
        refresh();
    }

    // After changing caps.
    void refresh() {
        context.caps = caps.view();
        context.files = &files;
        context.report = &report;
    }

    std::string preprocess(const std::string& source, int stage, uint32_t flags = 0) {
        refresh();
        char* text = preprocessShaderSource(source.c_str(), stage, flags, true, context);
        std::string out = text ? text : "";
        freeShaderText(text);
        return out;
    }

    // The preprocessed text after the marker line "BEGIN\n" of the source.
    std::string body(const std::string& source, int stage = kPixelStage) {
        std::string out = preprocess("BEGIN\n" + source, stage);
        size_t at = out.find("BEGIN\n");
        return at == std::string::npos ? "<marker lost>" : out.substr(at + 6);
    }

    bool reported(ShaderTextProblem problem) const { return (report.problems & problem) != 0; }
};
