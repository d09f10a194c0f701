/* Symbol visibility for the zol library; usable from C and C++. */
#ifndef ZOL_EXPORT_H
#define ZOL_EXPORT_H

#if defined(ZOL_STATIC)
#  define ZOL_API
#elif defined(_WIN32)
#  if defined(ZOL_BUILDING)
#    define ZOL_API __declspec(dllexport)
#  else
#    define ZOL_API __declspec(dllimport)
#  endif
#else
#  define ZOL_API __attribute__((visibility("default")))
#endif

#endif
