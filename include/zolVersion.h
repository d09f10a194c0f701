/* Version of the zol headers; zolUtility::version() reports the library's at run time. */
#ifndef ZOL_VERSION_H
#define ZOL_VERSION_H

#define ZOL_VERSION_MAJOR 0
#define ZOL_VERSION_MINOR 1
#define ZOL_VERSION_PATCH 0
/* major * 10000 + minor * 100 + patch */
#define ZOL_VERSION_NUMBER (ZOL_VERSION_MAJOR * 10000 + ZOL_VERSION_MINOR * 100 + ZOL_VERSION_PATCH)

#endif
