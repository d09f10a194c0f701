// C entry points of zolDeviceList, the output devices a host can offer its users.
#include "zol.h"

#include <new>

#include "zolDeviceList.hpp"

zolDeviceList* zolDeviceList_create(void) noexcept { return new (std::nothrow) zolDeviceList(); }

void zolDeviceList_destroy(zolDeviceList* list) noexcept { delete list; }

unsigned int zolDeviceList_count(const zolDeviceList* list) noexcept { return list->count(); }

const char* zolDeviceList_name(const zolDeviceList* list, unsigned int index) noexcept { return list->name(index); }

const char* zolDeviceList_description(const zolDeviceList* list, unsigned int index) noexcept {
    return list->description(index);
}
