// Varyings of the console dialect: VARYING_oX(type); declares the vertex output X,
// read under the same name by the pixel stage.
#define VARYING_oD0(t) varying t oD0
#define VARYING_oD1(t) varying t oD1
#define VARYING_oFog(t) varying t oFog
#define VARYING_oT0(t) varying t oT0
#define VARYING_oT1(t) varying t oT1
#define VARYING_oT2(t) varying t oT2
#define VARYING_oT3(t) varying t oT3
#define VARYING_oT4(t) varying t oT4
#define VARYING_oT5(t) varying t oT5
#define VARYING_oT6(t) varying t oT6
#define VARYING_oT7(t) varying t oT7
