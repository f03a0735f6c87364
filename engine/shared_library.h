#pragma once
// Libraries opened on first use rather than at start: what the dynamic loader gives, with
// the reason in words when it gives nothing.
#include <dlfcn.h>

#include <string>

namespace engine::shared_library {

// The library's handle, or null with `problem` saying why.
inline void* open(const std::string& file, std::string& problem) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        problem = "cannot open " + file + ": " + (why ? why : "unknown error");
    }
    return handle;
}

// Points `fn` at the library's function `name` (of `file`), unless an earlier lookup already
// failed; a missing function sets `problem`.
template <class Fn>
void find(void* handle, const std::string& file, const char* name, Fn& fn, std::string& problem) {
    if (!problem.empty()) return;
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn) problem = file + " has no " + name;
}

}  // namespace engine::shared_library
