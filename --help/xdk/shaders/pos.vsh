// Position as it is.
ATTRIBUTE_v0(highp vec4);
XVS_MAIN()
{
    oPos = v0;
}
