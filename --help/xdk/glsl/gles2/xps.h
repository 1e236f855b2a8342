// Pixel stage of the console dialect. The constant array "c" reaches GL as "psc", so that a
// linked program can hold both stages' constants.
// Texts open their main routine with "XPS_MAIN()".
#define XPS_MAIN void main
#define oCol gl_FragColor
#define zero vec3(0.0)
#define one vec3(1.0)
#define one_f 1.0
#define c psc
lowp vec3 prod;
lowp vec3 sum;
