// Preloaded into a process (LD_PRELOAD), makes every open of an unnamed file
// (O_TMPFILE) fail with EOPNOTSUPP, as on file systems that have none, so that
// tests reach the named temporary files on any machine.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using TOpen = int (*)(const char*, int, ...);
using TOpenAt = int (*)(int, const char*, int, ...);

// O_TMPFILE shares its bits with O_DIRECTORY, so the whole mask must match; a plain directory open
// sets only part of it and is not counted as unnamed.
bool Unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

// The caller passes a mode only when it creates a file (O_CREAT) or an unnamed one, so va_arg is
// read just then. The value is read as int because mode_t is promoted in a variadic call.
// Otherwise the result is 0.
mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) || Unnamed(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

// Defines an open-style function that refuses unnamed opens with EOPNOTSUPP and passes every other
// call, mode included, to the next definition in library order. That definition is looked up once,
// on the first forwarded call, and kept in the static.
#define FERRASK_FORWARD_OPEN(name)                                                  \
    extern "C" int name(const char* path, int flags, ...) {                         \
        va_list arguments;                                                          \
        va_start(arguments, flags);                                                 \
        const mode_t mode = ModeArgument(flags, arguments);                         \
        va_end(arguments);                                                          \
        if (Unnamed(flags)) {                                                       \
            errno = EOPNOTSUPP;                                                     \
            return -1;                                                              \
        }                                                                           \
        static const auto next = reinterpret_cast<TOpen>(::dlsym(RTLD_NEXT, #name)); \
        return next(path, flags, mode);                                             \
    }

// The same as FERRASK_FORWARD_OPEN for the openat form, which also passes the folder descriptor
// through unchanged.
#define FERRASK_FORWARD_OPENAT(name)                                                    \
    extern "C" int name(int folder, const char* path, int flags, ...) {                 \
        va_list arguments;                                                              \
        va_start(arguments, flags);                                                     \
        const mode_t mode = ModeArgument(flags, arguments);                             \
        va_end(arguments);                                                              \
        if (Unnamed(flags)) {                                                           \
            errno = EOPNOTSUPP;                                                         \
            return -1;                                                                  \
        }                                                                               \
        static const auto next = reinterpret_cast<TOpenAt>(::dlsym(RTLD_NEXT, #name)); \
        return next(folder, path, flags, mode);                                         \
    }

// The 64 names are replaced too, because code built for large files may call those instead of the
// plain ones.
FERRASK_FORWARD_OPEN(open)
FERRASK_FORWARD_OPEN(open64)
FERRASK_FORWARD_OPENAT(openat)
FERRASK_FORWARD_OPENAT(openat64)
