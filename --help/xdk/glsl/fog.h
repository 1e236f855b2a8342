// Linear vertex fog of the fixed-function vertex shaders. D3DRS_FOGPARAMS[0] is the fog
// colour, [1] holds (start, end, density, density / (end - start)). The shader sets
// fogFactor to the fog distance between the two macros; oFog carries the colour and the
// share of the vertex's own colour (1 near, 0 at the end).
uniform highp vec4 D3DRS_FOGPARAMS[2];
#define D3DFOG_PREFIX highp float fogFactor;
#define D3DFOG_POSTFIX oFog = vec4(D3DRS_FOGPARAMS[0].rgb, clamp((D3DRS_FOGPARAMS[1].y - fogFactor) * D3DRS_FOGPARAMS[1].w, 0.0, 1.0));
