// The texture of stage 0 through a power curve per channel: D3D_GAMMA_FACTORS holds the
// three exponents.
VARYING_oT0(highp vec4);
uniform lowp sampler2D u0;
uniform mediump vec3 D3D_GAMMA_FACTORS[1];
XPS_MAIN()
{
    lowp vec4 t = texture2D(u0, oT0.xy);
    oCol = vec4(pow(t.rgb, D3D_GAMMA_FACTORS[0]), t.a);
}
