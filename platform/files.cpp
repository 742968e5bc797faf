// Opening files: only regular files are read, checked without waiting on anything else;
// the stage files the game opens itself by CP932 path (converted to UTF-8), and whole
// files for the picture and sound loaders.
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/internal.h"
#include "platform/kit.h"

int plat_open_regular_file(const char* utf8_path) {
    if (utf8_path == nullptr || utf8_path[0] == 0) return -1;
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come;
    // a regular file ignores the flag.
    const int fd = open(utf8_path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool plat_read_regular_file(const char* utf8_path, uint64_t max_bytes, std::vector<uint8_t>* out) {
    out->clear();
    const int fd = plat_open_regular_file(utf8_path);
    if (fd < 0) return false;
    struct stat info {};
    const bool ok = fstat(fd, &info) == 0 && uint64_t(info.st_size) <= max_bytes;
    if (ok) {
        out->resize(size_t(info.st_size));
        size_t done = 0;
        while (done < out->size()) {
            const ssize_t got = read(fd, out->data() + done, out->size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        out->resize(done);  // a file that shrank while we read gives what was there
    }
    close(fd);
    return ok;
}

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
    const int fd = plat_open_regular_file(utf8);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "r");
    if (file == nullptr) close(fd);
    return file;
}
