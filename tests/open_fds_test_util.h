// The process's open file descriptors, counted in /proc/self/fd: a leaked connection shows
// as one more. Shared by the tests and the scripted network peer.
#pragma once

#include <dirent.h>

inline int open_fds() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') ++n;
    }
    closedir(dir);
    return n - 1;  // the directory's own descriptor
}
