#pragma once
// The device's capability rows: the OpenGL extension probe, the rows forced on the way the
// port relies on, the compressed-format option file, and the choices made from the driver's
// fragment uniform budget. Pure functions over the inputs, so every rule is testable
// without a driver.
#include <cstddef>
#include <cstdint>

namespace KOT {
struct OptionTable;
}

inline constexpr int kCapabilityRows = 49;

struct CapabilityInputs {
    const char* extensions = nullptr; // GL_EXTENSIONS, or null when the driver gave none
    // "xdk/cmptexfmt": whether it opened, and its first bytes (up to 7 are compared).
    bool hasFormatOption = false;
    const uint8_t* formatOption = nullptr;
    size_t formatOptionSize = 0;
    const KOT::OptionTable* options = nullptr; // the device's option table, normally none
};

struct CapabilityResult {
    uint32_t rows[kCapabilityRows] = {};
    uint8_t tiledGpu = 0;
};

// Row set when any of its names occurs anywhere in the string (plain substring search).
void probeExtensionRows(const char* extensions, uint32_t rows[kCapabilityRows]);

// Creation's steps over the capability rows, in order: probe, tiled GPU, forced rows, the
// option file, the rows the port decides itself, the option table.
CapabilityResult decideCapabilities(const CapabilityInputs& inputs);

// The gamma shaders for the driver's GL_MAX_FRAGMENT_UNIFORM_VECTORS.
const char* gammaTextureShaderName(int32_t fragmentUniformVectors);
const char* gammaFetchShaderName(int32_t fragmentUniformVectors);
