/* Linked into every program of a sanitized build, never into a shipped one.
 *
 * Mesa unloads its DRI driver (swrast_dri.so) when the last GL display goes, and the driver does not
 * free what its globals still point to. Once unloaded, those globals are no longer roots for
 * LeakSanitizer and the driver's frames can no longer be named, so its blocks are reported as leaks
 * of an unknown module, which no suppression can match. Keeping the drivers loaded until the process
 * ends leaves their memory reachable, as it is in a process that exits without unloading them.
 *
 * The programs' own definition of dlclose comes before every library's in the lookup order; calls
 * for anything but a DRI driver go on to the next definition (the sanitizer's, then the C library's). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void* handle)
{
    static int (*next)(void*);
    if (!next)
        next = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    struct link_map* map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name
        && strstr(map->l_name, "/dri/") && strstr(map->l_name, "_dri.so"))
        return 0;
    return next(handle);
}
