// The diffuse colour.
VARYING_oD0(lowp vec4);
XPS_MAIN()
{
    oCol = oD0;
}
