// The frame buffer's own colour through the gamma ramp (drivers with frame-buffer fetch).
#extension GL_EXT_shader_framebuffer_fetch : require
uniform mediump vec3 D3D_GAMMA_FACTORS[256];
XPS_MAIN()
{
    lowp vec4 t = gl_LastFragData[0];
    ivec3 i = ivec3(floor(clamp(t.rgb, 0.0, 1.0) * 255.0 + 0.5));
    oCol = vec4(D3D_GAMMA_FACTORS[i.r].r, D3D_GAMMA_FACTORS[i.g].g, D3D_GAMMA_FACTORS[i.b].b, t.a);
}
