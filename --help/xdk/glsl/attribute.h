// Vertex attribute registers of the console dialect: ATTRIBUTE_vN(type); declares vN.
#define ATTRIBUTE_v0(t) attribute t v0
// Each macro turns a register name into a GLSL attribute declaration of the given type:
// ATTRIBUTE_v3(vec4); becomes "attribute vec4 v3;". The semicolon comes from the calling text, not
// from the macro.
#define ATTRIBUTE_v1(t) attribute t v1
#define ATTRIBUTE_v2(t) attribute t v2
#define ATTRIBUTE_v3(t) attribute t v3
#define ATTRIBUTE_v4(t) attribute t v4
#define ATTRIBUTE_v5(t) attribute t v5
#define ATTRIBUTE_v6(t) attribute t v6
#define ATTRIBUTE_v7(t) attribute t v7
#define ATTRIBUTE_v8(t) attribute t v8
#define ATTRIBUTE_v9(t) attribute t v9
#define ATTRIBUTE_v10(t) attribute t v10
#define ATTRIBUTE_v11(t) attribute t v11
#define ATTRIBUTE_v12(t) attribute t v12
#define ATTRIBUTE_v13(t) attribute t v13
#define ATTRIBUTE_v14(t) attribute t v14
#define ATTRIBUTE_v15(t) attribute t v15
