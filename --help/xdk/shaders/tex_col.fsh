// The texture of stage 0 times the diffuse colour.
VARYING_oD0(lowp vec4);
VARYING_oT0(highp vec4);
uniform lowp sampler2D u0;
XPS_MAIN()
{
    oCol = texture2D(u0, oT0.xy) * oD0;
}
