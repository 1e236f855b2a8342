// Vertex stage of the console dialect.
#define XVS_MAIN void main()
#define oPos gl_Position
#define zero vec4(0.0)
#define one vec4(1.0)
#define one_f 1.0
