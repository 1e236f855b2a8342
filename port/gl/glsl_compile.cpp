/*
 * Adapts embedded-style shader text to desktop GLSL 1.20 and compiles it. rewriteForDesktop
 * prepends "#version 120" when the text has no version line and blanks the precision words, and
 * compileShaderSource compiles that copy and prints the info log to stderr on failure.
 * fetchUniformLocations and checkProgramLinked serve the program step. g_currentProgram records
 * the program last bound, so useProgramRecord skips repeated glUseProgram calls, and
 * resetCurrentProgramRecord forgets it so the next use binds again.
 */
#include "port/gl/glsl_compile.h"

#include "port/mem/heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kVersionLine[] = "#version 120\n";
// The length of kVersionLine without its terminator.
constexpr int32_t kVersionLineLength = 13;

GlProgramRecord* g_currentProgram = nullptr;

int32_t magnitude(int32_t v) { return v < 0 ? -v : v; }

// Overwrites every occurrence of word in [text, text + length) with spaces.
void blank(char* text, int32_t length, const char* word) {
    int32_t n = int32_t(std::strlen(word));
    for (int32_t i = 0; i + n <= length;) {
        if (std::memcmp(text + i, word, size_t(n)) == 0) {
            std::memset(text + i, ' ', size_t(n));
            // Scanning resumes after the blanked word. "highp float" becomes five spaces followed
            // by " float", which keeps the same length, so offsets in the text are kept.
            i += n;
        } else {
            ++i;
        }
    }
}

void printLog(const char* what, GLint logLength, bool program, GLuint name) {
    // The reported log length counts the terminating NUL, so a value of 1 or less means an empty
    // log, and only the failure is named.
    if (logLength <= 1) {
        std::fprintf(stderr, "krux: %s failed\n", what);
        return;
    }
    char* log = static_cast<char*>(memAlloc(size_t(logLength) + 1));
    if (!log) return;
    if (program) glGetProgramInfoLog(name, logLength, nullptr, log);
    else glGetShaderInfoLog(name, logLength, nullptr, log);
    std::fprintf(stderr, "krux: %s failed:\n%s\n", what, log);
    memFree(log);
}

} // namespace

DesktopText rewriteForDesktop(const char* text, int32_t length) {
    DesktopText out;
    if (length < 0) length = 0;
    if (!text) length = 0;
    // Only a version line at the very start counts; any other start gets the 13-byte prefix.
    bool hasVersion = length >= 8 && std::memcmp(text, "#version", 8) == 0;
    int32_t prefix = hasVersion ? 0 : kVersionLineLength;
    out.text = static_cast<char*>(memAlloc(size_t(prefix) + size_t(length) + 1));
    if (!out.text) return out;
    if (prefix) std::memcpy(out.text, kVersionLine, size_t(prefix));
    if (length) std::memcpy(out.text + prefix, text, size_t(length));
    out.length = prefix + length;
    // Order matters only for overlapping words; none of the three overlap.
    blank(out.text, out.length, "mediump");
    blank(out.text, out.length, "highp");
    blank(out.text, out.length, "lowp");
    return out;
}

void freeDesktopText(DesktopText& text) {
    memFree(text.text);
    text.text = nullptr;
    text.length = 0;
}

GLuint compileShaderSource(const ShaderSource& source, GLenum type) {
    GLuint shader = glCreateShader(type);
    // A negative length is taken as its magnitude.
    DesktopText desktop = rewriteForDesktop(source.text, magnitude(source.length));
    if (!desktop.text) return shader;
    const GLchar* texts[1] = {desktop.text};
    GLint lengths[1] = {desktop.length};
    glShaderSource(shader, 1, texts, lengths);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        GLint logLength = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
        printLog(type == GL_VERTEX_SHADER ? "vertex shader compile" : "fragment shader compile",
                 logLength, false, shader);
    }
    freeDesktopText(desktop);
    return shader;
}

int32_t* fetchUniformLocations(const ShaderSource& source, GLuint program) {
    int32_t count = magnitude(source.uniformCount);
    if (count == 0 || !source.uniformNames) return nullptr;
    auto* locations = static_cast<int32_t*>(memAlloc(sizeof(int32_t) * size_t(count)));
    if (!locations) return nullptr;
    for (int32_t i = 0; i < count; ++i)
        locations[i] = source.uniformNames[i] ? glGetUniformLocation(program, source.uniformNames[i]) : -1;
    return locations;
}

bool checkProgramLinked(GLuint program, const char* what) {
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) return true;
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    printLog(what, logLength, true, program);
    return false;
}

GlProgramRecord* currentProgramRecord() { return g_currentProgram; }

void useProgramRecord(GlProgramRecord* record) {
    // Binding the same record twice makes no GL call; null binds program 0.
    if (record == g_currentProgram) return;
    glUseProgram(record ? record->program : 0);
    g_currentProgram = record;
}

void resetCurrentProgramRecord() { g_currentProgram = nullptr; }
