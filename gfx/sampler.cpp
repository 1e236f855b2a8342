// Draw-time sampling: each stage's texture is bound and only the sampler parameters that
// changed since this texture was last used, and that apply to it, reach OpenGL.
#include "gfx/capabilities.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "gfx/texture.h"

namespace {

// Index into the device's render-state shadow whose value, after validCompareFunc, becomes the
// compare function applied to the bound texture.
constexpr uint32_t kRsShadowCompare = 156;
// Sampler kind that turns on depth comparison and reads the border value as one grey level.
constexpr uint32_t kShadowSampler = 3;

// Values 1 to 5 map to OpenGL wrap modes; 4 clamps to the border only when the device reports
// border support, and any other value, 0 included, repeats.
GLint wrapMode(const GlDevice* d, uint32_t value) {
    switch (value) {
    case 1: return GL_REPEAT;
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return d->caps[D3DCAP_TEX_BORDER] ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE;
    case 5: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// states[4] equal to 1 picks nearest sampling, anything else linear; when mip filtering applies,
// states[5] adds the mip filter: 0 none, 1 nearest level, anything else blended. So states[4] = 2
// with states[5] = 2 gives GL_LINEAR_MIPMAP_LINEAR.
GLint minFilter(const uint32_t* states, bool mipmapped) {
    const bool nearest = states[4] == 1;
    if (!mipmapped) return nearest ? GL_NEAREST : GL_LINEAR;
    switch (states[5]) {
    case 0: return nearest ? GL_NEAREST : GL_LINEAR;
    case 1: return nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    default: return nearest ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    }
}

// Reads the texture's applied values, which bindStageTexture has just brought up to date, and
// issues only the calls whose bits are in changed; the caller has already activated the unit.
void applySamplerState(GlDevice* d, TextureStage* stage, DeviceTexture* t, uint32_t unit,
                       uint32_t kind, uint32_t changed) {
    const uint32_t target = t->glTarget;
    const uint32_t* s = t->appliedStates;
    // A palette change re-uploads the texture under the resource lock, then activates the unit and
    // rebinds, recording the name in the cache array for its target.
    if (changed & kSamplerPalette) {
        {
            KOT::ScopedLock lock(d->resourceLock);
            uploadTexture(d, t->header, t, stage->palette, 0);
        }
        activeTextureCached(d->cache, unit);
        glBindTexture(target, t->glName);
        if (target == GL_TEXTURE_CUBE_MAP) d->cache.boundTextureCube[unit] = t->glName;
        else d->cache.boundTexture2D[unit] = t->glName;
    }
    if (changed & kSamplerWrapS) glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode(d, s[0]));
    if (changed & kSamplerWrapT) glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode(d, s[1]));
    if (changed & kSamplerMag)
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, s[3] == 1 ? GL_NEAREST : GL_LINEAR);
    if (changed & (kSamplerMin | kSamplerMipMin))
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                        minFilter(s, (t->applicableMask & kSamplerMipMin) != 0));
    if (changed & kSamplerAniso)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(s[8]));
    if (changed & kSamplerBorder) {
        const uint32_t v = s[29];
        float colour[4];
        // Shadow samplers divide the 32-bit value by 2^32, so 0x80000000 gives 0.5 on every
        // channel. Others unpack alpha, red, green, blue from high byte to low, so 0xFF00FF00
        // gives (0, 1, 0, 1).
        if (kind == kShadowSampler) {
            colour[0] = colour[1] = colour[2] = colour[3] = float(double(v) / 4294967296.0);
        } else {
            constexpr float k = 1.0f / 255.0f;
            colour[0] = float((v >> 16) & 0xFF) * k;
            colour[1] = float((v >> 8) & 0xFF) * k;
            colour[2] = float(v & 0xFF) * k;
            colour[3] = float(v >> 24) * k;
        }
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, colour);
    }
    if (changed & kSamplerCompareMode)
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE,
                        kind == kShadowSampler ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    if (changed & kSamplerCompareFunc)
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GLint(t->appliedCompareFunc));
}

} // namespace

// Applied values live on the texture, not the unit, so a texture used with different states on two
// units has them reapplied at each switch. Bits outside applicableMask are dropped from changed,
// yet the applied values are still stored.
void bindStageTexture(GlDevice* d, TextureStage* stage, uint32_t unit, uint32_t kind) {
    auto* object = reinterpret_cast<DeviceObject*>(stage->texture);
    if (!object || unit >= uint32_t(kTextureUnits)) return;
    DeviceTexture* t = static_cast<DeviceTexture*>(object);
    if (object->surfaceProxy) {
        // A surface stands for its texture; the window's own surfaces have none.
        auto* owner = static_cast<DeviceObject*>(
            object->header ? deviceObjectOf(d, resourceHandle(&object->header->resource)) : nullptr);
        // An owner that is missing or is itself a proxy binds nothing.
        if (!owner || owner->surfaceProxy) return;
        t = static_cast<DeviceTexture*>(owner);
    }
    if (!t->glName) return;

    uint32_t changed = 0;
    uint32_t* a = t->appliedStates;
    const uint32_t* s = stage->states;
    const uint32_t compare = validCompareFunc(d->renderStateShadow[kRsShadowCompare]);
    if (compare != t->appliedCompareFunc) changed |= kSamplerCompareFunc, t->appliedCompareFunc = compare;
    if (kind != t->appliedSamplerKind) changed |= kSamplerCompareMode, t->appliedSamplerKind = kind;
    struct StateBit {
        uint32_t state, bits;
    } static constexpr kStates[] = {{0, kSamplerWrapS},  {1, kSamplerWrapT},
                                    {3, kSamplerMag},    {4, kSamplerMin | kSamplerMipMin},
                                    {5, kSamplerMin | kSamplerMipMin}, {29, kSamplerBorder},
                                    {8, kSamplerAniso}};
    for (const StateBit& sb : kStates) {
        if (a[sb.state] != s[sb.state]) {
            changed |= sb.bits;
            a[sb.state] = s[sb.state];
        }
    }
    if (stage->palette != t->appliedPalette) {
        changed |= kSamplerPalette;
        t->appliedPalette = stage->palette;
    }
    changed &= t->applicableMask;
    // A texture other than this unit's last forces a bind even with no changed parameters; with
    // neither, no OpenGL call is made, not even the unit switch.
    const bool rebind = d->lastAppliedTexture[unit] != t;
    if (rebind) d->lastAppliedTexture[unit] = t;
    if (!changed && !rebind) return;
    activeTextureCached(d->cache, unit);
    if (rebind) bindTextureCached(d->cache, t->glTarget, t->glName);
    applySamplerState(d, stage, t, unit, kind, changed);
}
