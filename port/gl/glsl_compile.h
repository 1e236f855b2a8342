#pragma once
// GLSL compile step shared by the window's blit program and the graphics device: the desktop
// rewrite of shader texts, compile with an explicit length, uniform lookup, and the one
// process-wide pointer to the program record in use.
#include <GL/glew.h>

#include <cstdint>

// A shader text and its names. Counts and length follow one rule: positive means the record
// owns the block, negative means it only points at it; the magnitude is the size.
struct ShaderSource {
    int32_t length = 0; // bytes of text
    const char* text = nullptr;
    int32_t uniformCount = 0;
    const char** uniformNames = nullptr;
    int32_t attributeCount = 0; // vertex stages only
    const char** attributeNames = nullptr;
};

// The text the desktop compiler gets: "#version 120\n" in front when the text does not start
// with "#version", and the precision words mediump, highp and lowp blanked with spaces (also
// inside longer names). The length never changes apart from the added version line.
struct DesktopText {
    char* text = nullptr; // heap block (memAlloc), NUL-terminated
    int32_t length = 0;   // bytes passed to the compiler
};
// Returns a rewritten copy; source text is left alone. text.text is null when out of memory.
DesktopText rewriteForDesktop(const char* text, int32_t length);
void freeDesktopText(DesktopText& text);

// Compiles the source as a shader object of that type (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER)
// and returns its name. A failed compile keeps the object and prints the log on stderr.
GLuint compileShaderSource(const ShaderSource& source, GLenum type);

// Allocates (memAlloc) one location per uniform name of the source, -1 for names the program
// lacks; the caller owns the array. Null when the source has no names.
int32_t* fetchUniformLocations(const ShaderSource& source, GLuint program);

// Prints the link log on stderr when linking failed; returns the link status.
bool checkProgramLinked(GLuint program, const char* what);

// A linked program and what its users look up in it.
struct GlProgramRecord {
    GLuint program = 0;
    int32_t attributeCount = 0;
    int32_t uniformCount = 0;
    int32_t* uniformLocations = nullptr; // owned (memAlloc)
};

// The program record that is current in OpenGL, or null.
GlProgramRecord* currentProgramRecord();
// Makes the record's program current unless it already is.
void useProgramRecord(GlProgramRecord* record);
// Forgets the current record (after the context or the program went away).
void resetCurrentProgramRecord();
