/* The host module whose resources the resource loaders read. */
#ifndef ZOL_MODULE_HANDLE_H
#define ZOL_MODULE_HANDLE_H

#ifdef _WIN32
struct HINSTANCE__;
/* An HINSTANCE; null names the executable of the process. */
typedef struct HINSTANCE__* zolModuleHandle;
#else
struct zolModule;
/* A handle from dlopen(), cast to this type; null names the main program. */
typedef struct zolModule* zolModuleHandle;
#endif

#endif
