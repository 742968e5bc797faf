// Files the game opens itself (the stage files): CP932 paths turned into UTF-8 ones.
#include <iconv.h>

#include <cstdio>
#include <cstring>

#include "platform/kit.h"

std::FILE* sys_file_open_read(const char* path) {
    if (path == nullptr) return nullptr;
    char utf8[1024];
    iconv_t conv = iconv_open("UTF-8", "CP932");
    if (conv == reinterpret_cast<iconv_t>(-1)) return nullptr;
    char* in = const_cast<char*>(path);
    size_t in_left = std::strlen(path);
    char* out = utf8;
    size_t out_left = sizeof utf8 - 1;
    size_t done = iconv(conv, &in, &in_left, &out, &out_left);
    iconv_close(conv);
    // A path that is not valid CP932 names no file of ours.
    if (done == static_cast<size_t>(-1)) return nullptr;
    *out = 0;
    return std::fopen(utf8, "r");
}
