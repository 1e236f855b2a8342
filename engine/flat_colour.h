#pragma once
// The z component of the texture coordinates (register 1) that flat drawing (the flat vertex
// shader) writes with each vertex. Sprites, text, icons, the movie and glows count a colour byte
// of 0x80 as full intensity: they write kFlatColourDoubled and the textured pixel shader doubles
// their colour. The automap image and trails and bolts give full as 1.0: they write
// kFlatColourAsGiven and are drawn at their colours as they are.
inline constexpr float kFlatColourDoubled = 0.0f;
inline constexpr float kFlatColourAsGiven = 1.0f;
