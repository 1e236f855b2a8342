// The texture of stage 0.
VARYING_oT0(highp vec4);
uniform lowp sampler2D u0;
XPS_MAIN()
{
    oCol = texture2D(u0, oT0.xy);
}
