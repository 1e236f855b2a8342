uniform highp vec2 D3D_ALPHA_REF_SIGN;
// Alpha test of the fixed-function pixel shaders (switched on in the alpha-test variant).
// D3D_ALPHA_REF_SIGN is (reference, sign): the alpha in 0-255 passes when
// sign * (alpha - reference) > 0, or, with sign 0, when it equals the reference.
// The uniform line above must stay the first line: fixed-function texts define
// D3D_ALPHA_TEST_PARAMS as it.
bool alphaTestFails(float a, vec2 refSign)
{
    float v = floor(a * 255.0 + 0.5) - refSign.x;
    return refSign.y == 0.0 ? v != 0.0 : v * refSign.y <= 0.0;
}
#define D3D_ALPHA_TEST_OP(a) if (alphaTestFails((a), D3D_ALPHA_REF_SIGN)) discard
