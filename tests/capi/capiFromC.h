/* Checks written in C: they run the interface as a C host compiles it. */
#ifndef ZOL_CAPI_FROM_C_H
#define ZOL_CAPI_FROM_C_H

#ifdef __cplusplus
extern "C" {
#endif

/* NULL when every check passed, else the first failed check's text. */
const char* capiCheckFromC(void);

#ifdef __cplusplus
}
#endif

#endif
