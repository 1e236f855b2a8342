// Position, diffuse colour (register 3) and first texture coordinate (register 9).
ATTRIBUTE_v0(highp vec4);
ATTRIBUTE_v3(lowp vec4);
ATTRIBUTE_v9(highp vec4);
VARYING_oD0(lowp vec4);
VARYING_oT0(highp vec4);
XVS_MAIN()
{
    oPos = v0;
    oD0 = v3;
    oT0 = v9;
}
