// The frame-buffer colour through the gamma ramp. Desktop GLSL 1.20 has no frame-buffer
// fetch (an #extension line would also come after the dialect header's declarations),
// so the texture of stage 0 stands in, as in tex_lut_uni.fsh, and the shader compiles on
// every driver that reports the extension.
VARYING_oT0(highp vec4);
uniform lowp sampler2D u0;
uniform mediump vec3 D3D_GAMMA_FACTORS[256];
XPS_MAIN()
{
    lowp vec4 t = texture2D(u0, oT0.xy);
    ivec3 i = ivec3(floor(clamp(t.rgb, 0.0, 1.0) * 255.0 + 0.5));
    oCol = vec4(D3D_GAMMA_FACTORS[i.r].r, D3D_GAMMA_FACTORS[i.g].g, D3D_GAMMA_FACTORS[i.b].b, t.a);
}
