/*
 * Holds the shared runtime pieces of the shader text functions: the capability name table, reads
 * and first-come assignment of the device's attribute locations, problem reporting, and heap
 * copies of texts. Attribute locations are read with acquire loads and written only under one
 * function-wide mutex. The location given to a register is the number of registers already
 * assigned, so locations follow the order in which registers are first declared. A report collects
 * its bits and count before any printing, so a quiet report still records every problem.
 */
#include "gfx/shader/shader_text.h"

#include "port/mem/heap.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

// Must list kShaderCapCount names in row order, because ShaderCapRow values index it directly; for
// example, row 10 is "D3DCAP_DEPTH_TEXTURE" and row 25 is "D3DCAP_SEPARATE_SO".
const char* const kShaderCapNames[kShaderCapCount] = {
    "D3DCAP_SHADOW_SAMPLER",         "D3DCAP_HIGHP_FRAGMENT",
    "D3DCAP_OCCLUSION_QUERY_BOOLEAN", "D3DCAP_OCCLUSION_QUERY_SAMPLES",
    "D3DCAP_COMBINED_DEPTH_STENCIL", "D3DCAP_HALF_FLOAT_TEX",
    "D3DCAP_FLOAT_TEX",              "D3DCAP_HALF_FLOAT_TEX_FB",
    "D3DCAP_FLOAT_TEX_FB",           "D3DCAP_FRAGMENT_DEPTH",
    "D3DCAP_DEPTH_TEXTURE",          "D3DCAP_DEPTH24",
    "D3DCAP_NVIDIA_NONLIN_DEPTH",    "D3DCAP_VERTEX_ARRAY_OBJ",
    "D3DCAP_MAX_LEVEL_APPLE",        "D3DCAP_TEXFMT_BGRA",
    "D3DCAP_TEXFMT_BGRA_APPLE",      "D3DCAP_TEX_STORAGE",
    "D3DCAP_TEX_RG",                 "D3DCAP_BLEND_MIN_MAX",
    "D3DCAP_QCOM_ALPHATEST",         "D3DCAP_DISCARD_FB",
    "D3DCAP_FETCH_FB",               "D3DCAP_NV_FETCH_FB",
    "D3DCAP_MAP_BUFFER",             "D3DCAP_SEPARATE_SO",
    "D3DCAP_DRAW_INSTANCED",         "D3DCAP_INSTANCED_ARRAYS",
    "D3DCAP_DRAW_INSTANCED_EXT",     "D3DCAP_INSTANCED_ARRAYS_EXT",
    "D3DCAP_DRAW_INSTANCED_NV",      "D3DCAP_INSTANCED_ARRAYS_NV",
    "D3DCAP_INSTANCED_ARRAYS_ANGLE", "D3DCAP_TEX_BORDER",
    "D3DCAP_UNIFORM_BO",             "D3DCAP_ANISO_FILTER",
    "D3DCAP_DEBUG_MARKER",           "D3DCAP_DEBUG_LABEL",
    "D3DCAP_S3TC",                   "D3DCAP_PVRTC",
    "D3DCAP_PVRTC2",                 "D3DCAP_ATITC",
    "D3DCAP_ETC1",                   "D3DCAP_TEGRA",
    "D3DCAP_MALI",                   "D3DCAP_VIVANTE",
    "D3DCAP_IMAGINATION",            "D3DCAP_INTEL",
    "D3DCAP_NOPERSPECTIVE",
};

int32_t AttributeLocationTable::get(int reg) const {
    // A table with no storage reads as if every register were unassigned.
    if (!first || reg < 0 || reg >= kAttributeRegisterCount) return -1;
    // This acquire load pairs with the release store in assignAttributeLocation.
    return std::atomic_ref<int32_t>(*entry(reg)).load(std::memory_order_acquire);
}

void assignAttributeLocation(const AttributeLocationTable& table, int reg) {
    // One lock is shared by every table, so all assignments in the process are serialised.
    static std::mutex lock;
    if (!table || reg < 0 || reg >= kAttributeRegisterCount) return;
    std::lock_guard<std::mutex> hold(lock);
    // This check is repeated under the lock so that when two threads declare the same register,
    // only the first one stores a location.
    if (table.get(reg) != -1) return;
    // Counts the assigned entries. When every entry is written here, the assigned locations are
    // 0..used-1, so used is the next free one. For example, if v0 and v3 are assigned, v7 gets 2.
    int32_t used = 0;
    for (int i = 0; i < kAttributeRegisterCount; ++i)
        if (table.get(i) != -1) ++used;
    std::atomic_ref<int32_t>(*table.entry(reg)).store(used, std::memory_order_release);
}

void reportShaderTextProblem(ShaderTextReport* report, ShaderTextProblem problem,
                             const char* format, ...) {
    // With a null report the problem is always printed; with a quiet report it is counted but not
    // formatted.
    if (report) {
        report->problems |= problem;
        ++report->count;
        if (report->quiet) return;
    }
    // vsnprintf cuts messages longer than 255 characters.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "krux: shader text: %s\n", line);
}

char* copyShaderText(const char* bytes, size_t length) {
    // One extra byte is kept for the terminator, so a zero length gives a text of just a NUL.
    char* text = static_cast<char*>(memAlloc(length + 1, "shader text"));
    if (!text) return nullptr;
    // Skipping the copy for zero length lets bytes be null for an empty text.
    if (length) std::memcpy(text, bytes, length);
    text[length] = 0;
    return text;
}

void freeShaderText(char* text) { memFree(text); }
