// The frame-buffer colour through a power curve. Desktop GLSL 1.20 has no frame-buffer
// fetch (an #extension line would also come after the dialect header's declarations),
// so the texture of stage 0 stands in, as in tex_pow.fsh, and the shader compiles on
// every driver that reports the extension.
VARYING_oT0(highp vec4);
uniform lowp sampler2D u0;
uniform mediump vec3 D3D_GAMMA_FACTORS[1];
XPS_MAIN()
{
    lowp vec4 t = texture2D(u0, oT0.xy);
    oCol = vec4(pow(t.rgb, D3D_GAMMA_FACTORS[0]), t.a);
}
