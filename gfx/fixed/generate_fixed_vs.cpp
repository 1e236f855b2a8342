// The fixed-function vertex shader text.
#include "gfx/fixed/generate_fixed_shader.h"

#include "gfx/gl_device.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Emitted-once flags of the vertex generator.
enum : uint32_t {
    // Each flag marks a declaration already placed in the text. once() sets it on first use, so
    // several callers can ask for the same attribute, uniform or local and it still appears only
    // once.
    kOnceBlendWeights = 0x1,
    kOnceV3 = 0x2,
    kOnceV4 = 0x4,
    kOnceLightDir = 0x8,
    kOnceViewPosition = 0x10,
    kOnceViewNormal = 0x20,
    kOnceSpot = 0x40,
    kOnceDiffuse = 0x80,
};

// The format attribute lets the compiler check each call's arguments against its format string.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full output would have had, so the appended count is
    // limited to what the buffer held, at most 1023 characters; a zero or negative result appends
    // nothing.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) out.append(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
}

// Expands to v0's four components, each times one row of the model-view array starting at idx; the
// blended kinds call it with 0, 4, 8 and 12, one matrix per four rows.
const char kTransformPos[] = "#define TRANSFORM_POS(idx) \\\n\t\t   v0.x * D3D_MODEL_VIEW[idx+0] + \\\n"
                             "\t\t   v0.y * D3D_MODEL_VIEW[idx+1] + \\\n\t\t   v0.z * "
                             "D3D_MODEL_VIEW[idx+2] + \\\n\t\t   v0.w * D3D_MODEL_VIEW[idx+3]\n";
// The view-space normal is three dot products of v2 with rows idx to idx+2 of the inverse
// model-view array.
const char kTransformNormal[] = "#define TRANSFORM_NORMAL(idx) \\\n\tvec3(\tdot(v2, "
                                "D3D_MODEL_VIEW_INV[idx].xyz), \\\n\t\t\tdot(v2, "
                                "D3D_MODEL_VIEW_INV[idx+1].xyz), \\\n\t\t\tdot(v2, "
                                "D3D_MODEL_VIEW_INV[idx+2].xyz) )\n";
// Shared by position kind 6 and by viewPositionWhenMissing, so both produce the same wvPos line.
const char kViewPosition[] = "\thighp vec4 wvPos = TRANSFORM_POS(0);\n";
// Four rows, one matrix: the size used by kind 6 and by the late view position.
const char kModelView4[] = "uniform highp vec4 D3D_MODEL_VIEW[4];\n";

// Indexed by the offset from kRsSpecularSource, so this order must match the order of the render
// states that follow it.
const char* const kMaterialNames[4] = {"SPECULAR", "DIFFUSE", "AMBIENT", "EMISSIVE"};

} // namespace

GenerateFixedVS::GenerateFixedVS(uint32_t key, uint32_t formatCode, const FixedFunctionState& state,
                                 bool fogOn)
    : GenerateFixedShader(key, 'v'), formatCode_(formatCode) {
    // v0 is declared for every kind, including those that emit no position.
    attributes_ += "ATTRIBUTE_v0(highp vec4);\n";
    defines_ += kTransformPos;
    // Order matters: position runs first so that it can mark wvPos as declared and size the
    // model-view array before lighting or texture coordinates ask for them, and fog reads oPos,
    // which position writes.
    position();
    if (state.renderState(kRsLighting) != 0)
        lighting(state, countEnabledLights(state));
    else
        unlitColour();
    texCoords(state);
    if (fogOn) fog();

    // Defines come first so the macros and NUM_LIGHTS precede their uses; the main body comes
    // after every declaration.
    assembleText({defines_, "\n", uniforms_, "\n", attributes_, "\n", varyings_,
                  "\nXVS_MAIN()\n{\n", body_, "}\n"});
    // The extra data points at this object's own mask, so it stays valid only while the generator
    // lives; writeCacheFile stores these four bytes after the text's zero.
    extraData_ = &outputMask_;
    extraSize_ = sizeof outputMask_;
}

void GenerateFixedVS::position() {
    const uint32_t kind = positionKind();
    switch (kind) {
    // Kind 4 passes the position through unchanged and declares no view position.
    case 4:
        body_ += "oPos = v0;\n";
        return;
    // Kind 2 uses one combined matrix, so no view-space position exists yet; later users get one
    // through viewPositionWhenMissing.
    case 2:
        uniforms_ += "uniform highp vec4 D3D_MODEL_VIEW_PROJECTION[4];\n";
        body_ += "\toPos = v0.x * D3D_MODEL_VIEW_PROJECTION[0] +\n\t\t   v0.y * "
                 "D3D_MODEL_VIEW_PROJECTION[1] +\n\t\t   v0.z * D3D_MODEL_VIEW_PROJECTION[2] "
                 "+\n\t\t   v0.w * D3D_MODEL_VIEW_PROJECTION[3];\n";
        return;
    // Kinds 6 to 12 build wvPos and then project it below; 8, 10 and 12 blend two, three or four
    // matrices, sizing the array at four rows each.
    case 6:
        uniforms_ += kModelView4;
        body_ += kViewPosition;
        break;
    case 8:
        uniforms_ += "uniform highp vec4 D3D_MODEL_VIEW[8];\n";
        // v1 is a single weight: mix gives r0 * v1 + r1 * (1 - v1), so a weight of 0.25 takes a
        // quarter of the first matrix.
        if (once(kOnceBlendWeights)) attributes_ += "ATTRIBUTE_v1(highp float);\n";
        body_ += "\thighp vec4 r0 = TRANSFORM_POS(0);\n";
        body_ += "\thighp vec4 r1 = TRANSFORM_POS(4);\n";
        body_ += "\thighp vec4 wvPos = mix( r1, r0, v1 );\n";
        break;
    case 10:
        uniforms_ += "uniform highp vec4 D3D_MODEL_VIEW[12];\n";
        attributes_ += "ATTRIBUTE_v1(highp vec2);\n";
        body_ += "\thighp vec4 r0 = TRANSFORM_POS(0);\n";
        body_ += "\thighp vec4 r1 = TRANSFORM_POS(4);\n";
        body_ += "\thighp vec4 r2 = TRANSFORM_POS(8);\n";
        // The last matrix gets what the explicit weights leave: weights 0.5 and 0.3 give r2 a
        // weight of 0.2.
        body_ += "\thighp vec4 wvPos = r0 * v1.x + r1 * v1.y + r2 * (1.0 - v1.x - v1.y);\n";
        break;
    case 12:
        uniforms_ += "uniform highp vec4 D3D_MODEL_VIEW[16];\n";
        attributes_ += "ATTRIBUTE_v1(highp vec3);\n";
        body_ += "\thighp vec4 r0 = TRANSFORM_POS(0);\n";
        body_ += "\thighp vec4 r1 = TRANSFORM_POS(4);\n";
        body_ += "\thighp vec4 r2 = TRANSFORM_POS(8);\n";
        body_ += "\thighp vec4 r3 = TRANSFORM_POS(12);\n";
        body_ += "\thighp vec4 wvPos = r0 * v1.x + r1 * v1.y + r2 * v1.z + r3 * (1.0 - v1.x - "
                 "v1.y - v1.z);\n";
        break;
    default: // 0 and 14: no position
        return;
    }
    // Marks wvPos and the model-view array as present, so viewPositionWhenMissing adds neither,
    // which would otherwise redeclare the array at a different size.
    emitted_ |= kOnceViewPosition;
    uniforms_ += "uniform highp vec4 D3D_PROJECTION[4];\n";
    body_ += "\toPos = wvPos.x * D3D_PROJECTION[0] +\n\t\t   wvPos.y * D3D_PROJECTION[1] +\n\t\t  "
             " wvPos.z * D3D_PROJECTION[2] +\n\t\t   wvPos.w * D3D_PROJECTION[3];\n";
}

// The view-space position from the first model-view matrix, for kinds that have none yet.
// The uniform goes with it, so no kind declares the array twice.
void GenerateFixedVS::viewPositionWhenMissing() {
    // Only the first call declares anything; position() may already have set the flag.
    if (!once(kOnceViewPosition)) return;
    uniforms_ += kModelView4;
    body_ += kViewPosition;
}

void GenerateFixedVS::normalTransform() {
    // Lighting and reflection texture coordinates both ask for the normal; only the first call
    // emits it.
    if (!once(kOnceViewNormal)) return;
    attributes_ += "ATTRIBUTE_v2(lowp vec3);\n";
    defines_ += kTransformNormal;
    switch (positionKind()) {
    // Kind 2 has no view position yet; declaring it here places wvPos in the body ahead of the
    // normal code.
    case 2:
        viewPositionWhenMissing();
        [[fallthrough]];
    case 6:
        uniforms_ += "uniform highp vec4 D3D_MODEL_VIEW_INV[4];\n";
        body_ += "\tlowp vec3 wvN = TRANSFORM_NORMAL(0);\n";
        break;
    case 8:
        uniforms_ += "uniform highp vec4 D3D_MODEL_VIEW_INV[8];\n";
        // Reuses the r0 and r1 temporaries that position() declared as vec4 for the same kind,
        // writing only their xyz.
        body_ += "\tr0.xyz = TRANSFORM_NORMAL(0);\n";
        body_ += "\tr1.xyz = TRANSFORM_NORMAL(4);\n";
        body_ += "\tlowp vec3 wvN = mix( r1.xyz, r0.xyz, v1 );\n";
        break;
    case 10:
        uniforms_ += "uniform highp vec4 D3D_MODEL_VIEW_INV[12];\n";
        body_ += "\tr0.xyz = TRANSFORM_NORMAL(0);\n";
        body_ += "\tr1.xyz = TRANSFORM_NORMAL(4);\n";
        body_ += "\tr2.xyz = TRANSFORM_NORMAL(8);\n";
        body_ += "\tlowp vec3 wvN = r0.xyz * v1.x + r1.xyz * v1.y + r2.xyz * (1.0 - v1.x - "
                 "v1.y);\n";
        break;
    case 12:
        uniforms_ += "uniform highp vec4 D3D_MODEL_VIEW_INV[16];\n";
        body_ += "\tr0.xyz = TRANSFORM_NORMAL(0);\n";
        body_ += "\tr1.xyz = TRANSFORM_NORMAL(4);\n";
        body_ += "\tr2.xyz = TRANSFORM_NORMAL(8);\n";
        body_ += "\tr3.xyz = TRANSFORM_NORMAL(12);\n";
        body_ += "\tlowp vec3 wvN = r0.xyz * v1.x + r1.xyz * v1.y + r2.xyz * v1.z + r3.xyz * "
                 "(1.0 - v1.x - v1.y - v1.z);\n";
        break;
    default:
        // Kinds 0, 4 and 14 have no model-view transform: `wvN` stays undeclared and the
        // text does not compile, which keeps it out of the cache.
        break;
    }
    // A blended or matrix-transformed normal is in general not unit length, and the lighting dot
    // products need a unit vector.
    body_ += "\twvN = normalize(wvN);\n";
}

void GenerateFixedVS::materials(const FixedFunctionState& state, bool litWithNormals) {
    // Without normals only AMBIENT and EMISSIVE are needed; with them DIFFUSE is added, and
    // SPECULAR as well when specular is enabled.
    uint32_t first = 2; // AMBIENT
    if (litWithNormals) first = state.renderState(kRsSpecularEnable) != 0 ? 0 : 1;
    for (uint32_t m = first; m < 4; ++m) {
        const char* name = kMaterialNames[m];
        // Source 0 makes the material a uniform, 1 reads it from attribute v3 and 2 from v4. For
        // example, an ambient source of 1 gives "#define D3DMAT_AMBIENT v3", and v3 is declared
        // once however many materials use it. Any other value declares nothing.
        switch (state.renderState(kRsSpecularSource + m)) {
        case 0:
            appendf(uniforms_, "uniform lowp vec4 D3DMAT_%s;\n", name);
            break;
        case 1:
            if (once(kOnceV3)) attributes_ += "ATTRIBUTE_v3(lowp vec4);\n";
            appendf(attributes_, "#define D3DMAT_%s v3\n", name);
            break;
        case 2:
            if (once(kOnceV4)) attributes_ += "ATTRIBUTE_v4(lowp vec4);\n";
            appendf(attributes_, "#define D3DMAT_%s v4\n", name);
            break;
        default:
            break;
        }
    }
}

void GenerateFixedVS::lighting(const FixedFunctionState& state, const LightCounts& counts) {
    // Normals are used only when some light is enabled and the format carries them; otherwise the
    // lights add ambient terms only.
    const bool litWithNormals = counts.total != 0 && (formatCode_ & kFormatNormal) != 0;
    if (litWithNormals) normalTransform();
    uniforms_ += "uniform lowp vec4 D3DGLOB_AMBIENT;\n";
    materials(state, litWithNormals);
    varyings_ += "VARYING_oD0(lowp vec4);\n";
    outputMask_ |= kOutputDiffuse;
    body_ += "\tmediump vec4 ambient = D3DGLOB_AMBIENT;\n";
    if (counts.total != 0) {
        // NUM_LIGHTS sizes the colour arrays by the total, and the lights below are indexed in
        // type order, not slot order.
        appendf(uniforms_, "#define NUM_LIGHTS %u\n", counts.total);
        uniforms_ += "uniform lowp vec4 D3DLIGHT_AMBCOL[NUM_LIGHTS];\n";
        if (litWithNormals) uniforms_ += "uniform lowp vec4 D3DLIGHT_DIFFCOL[NUM_LIGHTS];\n";
    }
    // Point lights first, then spot, then directional, each in slot order.
    uint32_t index = 0;
    // Example: slot 0 directional, slot 1 point and slot 2 spot get indices 2, 0 and 1, and every
    // per-light uniform name uses that index.
    for (uint32_t type : {kLightPoint, kLightSpot, kLightDirectional})
        for (uint32_t slot = 0; slot < uint32_t(kLights); ++slot)
            if (state.lightEnabled(slot) && state.lightType(slot) == type)
                light(state, slot, index++, litWithNormals);
    // EMISSIVE, AMBIENT and, when used, DIFFUSE each resolve to a uniform or attribute set up by
    // materials().
    body_ += "\toD0 = clamp( D3DMAT_EMISSIVE + ";
    // The diffuse term is added only if some light declared the diffuse sum; otherwise the
    // variable would be undeclared.
    if (emitted_ & kOnceDiffuse) body_ += "diffuse * D3DMAT_DIFFUSE + ";
    body_ += "ambient * D3DMAT_AMBIENT, 0.0, 1.0);\n";
}

void GenerateFixedVS::light(const FixedFunctionState& state, uint32_t slot, uint32_t i,
                            bool litWithNormals) {
    const uint32_t type = state.lightType(slot);
    // The first light that contributes diffuse declares the sum and assigns it with "="; each
    // later one adds to it with "+=".
    const char* assign = "+";
    if (litWithNormals && once(kOnceDiffuse)) {
        body_ += "\tmediump vec4 diffuse;\n";
        assign = "";
    }
    if (type == kLightDirectional) {
        // Directional lights add their ambient colour unattenuated and use only their direction.
        appendf(body_, "\tambient += D3DLIGHT_AMBCOL[%u];\n", i);
        if (litWithNormals) {
            appendf(uniforms_, "uniform lowp vec3 D3DLIGHT_DIR_%u;\n", i);
            // The negated dot product is positive where the normal faces against the light's
            // direction; max clamps the other side to zero.
            appendf(body_, "\tdiffuse %s= max(0.0, -dot(wvN, D3DLIGHT_DIR_%u)) * D3DLIGHT_DIFFCOL[%u];\n",
                    assign, i, i);
        }
        return;
    }
    // Point and spot lights share the position and attenuation.
    appendf(uniforms_, "uniform highp vec3 D3DLIGHT_POS_%u;\n", i);
    appendf(uniforms_, "uniform highp vec4 D3DLIGHT_ATTEN_RANGE_%u;\n", i);
    // These locals are shared by all point and spot lights, and the first such light declares
    // them.
    if (once(kOnceLightDir)) {
        body_ += "\thighp vec3 lightDir;\n";
        body_ += "\thighp float lightDist, lightAtten;\n";
    }
    // The distance needs the view position; kinds that have no wvPos get it here.
    viewPositionWhenMissing();
    // Attenuation is 1 / (x + d*y + d*d*z) with the light's range vector; with x=1, y=0, z=0.5 and
    // distance 2 it is 1 / 3.
    appendf(body_,
            "\tlightDir = wvPos.xyz - D3DLIGHT_POS_%u;\n\tlightDist = length(lightDir);\n\tlightAtten "
            "= ( 1.0 / ( D3DLIGHT_ATTEN_RANGE_%u.x + lightDist * D3DLIGHT_ATTEN_RANGE_%u.y + "
            "lightDist * lightDist * D3DLIGHT_ATTEN_RANGE_%u.z) );\n\tambient += lightAtten * "
            "D3DLIGHT_AMBCOL[%u];\n",
            i, i, i, i, i);
    // Without normals, point and spot lights stop after the ambient term.
    if (!litWithNormals) return;
    if (type == kLightPoint) {
        // lightDir runs from the light to the vertex, so its negated dot with the normal is the
        // cosine toward the light.
        appendf(body_,
                "\tlightDir = normalize(lightDir);\n\tdiffuse %s= max(0.0, -dot(wvN, lightDir)) * "
                "lightAtten * D3DLIGHT_DIFFCOL[%u];\n",
                assign, i);
        return;
    }
    appendf(uniforms_, "uniform lowp vec3 D3DLIGHT_DIR_%u;\n", i);
    appendf(uniforms_, "uniform highp vec4 D3DLIGHT_SPOT_%u;\n", i);
    if (once(kOnceSpot)) {
        body_ += "\thighp float spotFactor;\n";
        body_ += "\thighp float rho;\n";
    }
    // rho above SPOT.y gives full light, rho at or below SPOT.x gives none, and between them the
    // factor is pow((rho - x) * w, z); with x=0.5, w=2, z=1 and rho=0.75 the factor is 0.5.
    appendf(body_,
            "\tlightDir = normalize(lightDir);\n\trho = dot(lightDir, D3DLIGHT_DIR_%u);\n\tif( rho > "
            "D3DLIGHT_SPOT_%u.y ) { spotFactor = 1.0; }\n\telse if( rho <= D3DLIGHT_SPOT_%u.x ) { "
            "spotFactor = 0.0; }\n\telse { spotFactor = pow( (rho - D3DLIGHT_SPOT_%u.x) * "
            "D3DLIGHT_SPOT_%u.w, D3DLIGHT_SPOT_%u.z); }\n\tdiffuse %s= spotFactor * lightAtten * "
            "D3DLIGHT_DIFFCOL[%u];\n",
            i, i, i, i, i, i, assign, i);
}

void GenerateFixedVS::unlitColour() {
    varyings_ += "VARYING_oD0(lowp vec4);\n";
    outputMask_ |= kOutputDiffuse;
    body_ += "\toD0 = ";
    // The vertex colour comes from v3, the register materials() also uses, and it is guarded by
    // the same flag.
    if (formatCode_ & kFormatDiffuse) {
        if (once(kOnceV3)) attributes_ += "ATTRIBUTE_v3(lowp vec4);\n";
        body_ += "v3";
    } else {
        // The white colour is followed by a stray empty statement, kept on purpose: generated
        // texts stay byte for byte the same.
        body_ += "vec4(1.0);\n";
    }
    body_ += ";\n";
}

void GenerateFixedVS::texCoords(const FixedFunctionState& state) {
    // Indexed by the size code that formatSetSize returns.
    static const char* const kSizeTypes[4] = {"vec2", "vec3", "vec4", "float"};
    for (uint32_t n = 0; n < uint32_t(kTextureStages); ++n) {
        const uint32_t s = state.stageState(n, kTssTexCoordIndex);
        // Values 0x10000 and 0x30000 both produce the reflection of the view position about the
        // normal, and are skipped when the format has no normals; 0x20000 uses the view position
        // itself; smaller values pass a set through.
        if (s == 0x10000 || s == 0x30000) {
            if (!(formatCode_ & kFormatNormal)) continue;
            normalTransform();
            // The first three rows of the stage's transform weight the vector's components, and
            // the fourth is added as a translation; only xy is kept.
            appendf(uniforms_, "uniform highp vec4 D3D_TEXTURE_XFORM%u[4];\n", n);
            appendf(varyings_, "VARYING_oT%u(FIXEDFUNC_UV_PRECISION vec2);\n", n);
            viewPositionWhenMissing();
            appendf(body_,
                    "\thighp vec3 ref = reflect(wvPos.xyz, wvN);\n\toT%u =\n\t\tref.x * "
                    "D3D_TEXTURE_XFORM%u[0].xy +\n\t\tref.y * D3D_TEXTURE_XFORM%u[1].xy +\n\t\tref.z * "
                    "D3D_TEXTURE_XFORM%u[2].xy +\n\t\tD3D_TEXTURE_XFORM%u[3].xy;\n",
                    n, n, n, n, n);
            outputMask_ |= outputTexCoord(n);
        } else if (s == 0x20000) {
            appendf(uniforms_, "uniform highp vec4 D3D_TEXTURE_XFORM%u[4];\n", n);
            appendf(varyings_, "VARYING_oT%u(FIXEDFUNC_UV_PRECISION vec2);\n", n);
            viewPositionWhenMissing();
            // Unlike the reflection case, the position's w also weights the fourth row.
            appendf(body_,
                    "\toT%u =\n\t\twvPos.x * D3D_TEXTURE_XFORM%u[0].xy +\n\t\twvPos.y * "
                    "D3D_TEXTURE_XFORM%u[1].xy +\n\t\twvPos.z * D3D_TEXTURE_XFORM%u[2].xy +\n\t\twvPos.w "
                    "* D3D_TEXTURE_XFORM%u[3].xy;\n",
                    n, n, n, n, n);
            outputMask_ |= outputTexCoord(n);
        } else if (s < formatSetCount(formatCode_) && s < kMaxPassedSets) {
            // Set s is read from attribute register s + 9, so set 1 comes from v10.
            const uint32_t r = s + 9;
            const uint32_t size = formatSetSize(formatCode_, s);
            const char* type = kSizeTypes[size];
            // Stages sharing a set read one attribute: it is declared once.
            if (!(declaredRegisters_ & (1u << r))) {
                declaredRegisters_ |= 1u << r;
                appendf(attributes_, "ATTRIBUTE_v%u(FIXEDFUNC_UV_PRECISION %s);\n", r, type);
            }
            appendf(varyings_, "VARYING_oT%u(FIXEDFUNC_UV_PRECISION %s);\n", n, type);
            // Bits 16 + 2n hold the stage's size: codes 1 and 2 set the low bit, 3 sets both, and
            // a two-component set leaves them clear. For example, stage 2 with a float set adds 3
            // << 20.
            if (size == 1 || size == 2) outputMask_ |= 1u << (16 + 2 * n);
            if (size == 3) outputMask_ |= 3u << (16 + 2 * n);
            appendf(body_, "\toT%u = v%u;\n", n, r);
            outputMask_ |= outputTexCoord(n);
        }
    }
}

void GenerateFixedVS::fog() {
    defines_ += "#include \"glsl/fog.h\"\n";
    varyings_ += "VARYING_oFog(lowp vec4);\n";
    // fogFactor is the clip-space w, set between the prefix and postfix macros of the included
    // file; oPos must already be written, so fog runs last.
    body_ += "\tD3DFOG_PREFIX\n\tfogFactor = oPos.w;\n\tD3DFOG_POSTFIX\n";
}
