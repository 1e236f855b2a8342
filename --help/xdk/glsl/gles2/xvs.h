// Vertex stage of the console dialect. Texts open their main routine with "XVS_MAIN()".
#define XVS_MAIN void main
#define oPos gl_Position
#define zero vec4(0.0)
#define one vec4(1.0)
#define one_f 1.0
