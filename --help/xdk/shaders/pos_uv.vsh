// Position and first texture coordinate (register 9) as they are: full-screen quads.
ATTRIBUTE_v0(highp vec4);
ATTRIBUTE_v9(highp vec4);
VARYING_oT0(highp vec4);
XVS_MAIN()
{
    oPos = v0;
    oT0 = v9;
}
