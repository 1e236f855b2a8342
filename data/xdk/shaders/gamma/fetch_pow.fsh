// The frame buffer's own colour through a power curve (drivers with frame-buffer fetch).
#extension GL_EXT_shader_framebuffer_fetch : require
uniform mediump vec3 D3D_GAMMA_FACTORS[1];
XPS_MAIN()
{
    lowp vec4 t = gl_LastFragData[0];
    oCol = vec4(pow(t.rgb, D3D_GAMMA_FACTORS[0]), t.a);
}
