// Position and diffuse colour (register 3) as they are.
ATTRIBUTE_v0(highp vec4);
ATTRIBUTE_v3(lowp vec4);
VARYING_oD0(lowp vec4);
XVS_MAIN()
{
    oPos = v0;
    oD0 = v3;
}
