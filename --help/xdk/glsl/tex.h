// Texture fetches of the fixed-function stages: stageN_2D(uv) samples the 2D texture of
// stage N, whose sampler is uN.
#define stage0_2D(uv) texture2D(u0, (uv).xy)
#define stage1_2D(uv) texture2D(u1, (uv).xy)
#define stage2_2D(uv) texture2D(u2, (uv).xy)
#define stage3_2D(uv) texture2D(u3, (uv).xy)
