// Only in the ThreadSanitizer build (scripts/check.sh thread): how the test programs start other
// programs.
//
// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory, on the parent thread's sanitizer state, until it calls exec. The sanitizer's clone
// interceptor treats every clone as a fork and runs its after-fork bookkeeping in that child;
// in a process that already has threads this switches the sanitizer off for the calling thread
// (it expects the child to be a copy). Since the child shares the parent's memory, the parent
// thread is left with it: from then on its locks are not seen, and every hand-over between it
// and another thread is reported as a race. The tests start the reference server on the main
// thread and then run the synchronisation there, whose streamed answers are read on a second
// thread, so each of them reported races that were none.
//
// Each test program holds this definition itself, so it comes before the sanitizer's in the symbol
// lookup (tests/CMakeLists.txt): a child that shares the parent's memory is started by the C library
// directly, out of the sanitizer's sight like any vfork child; every other clone still goes
// through the sanitizer.
#if defined(__SANITIZE_THREAD__)

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction libraryClone(void* library)
{
    return reinterpret_cast<CloneFunction>(dlsym(library, "clone"));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int clone(int (*fn)(void*), void* stack, int flags,
                                                            void* arg, ...)
{
    // The optional arguments, passed on as they came (the flags say which ones are read).
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);

    static const CloneFunction sanitizer = libraryClone(RTLD_NEXT);
    static const CloneFunction c = libraryClone(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD));
    const CloneFunction chosen = (flags & CLONE_VM) && c ? c : sanitizer;
    return chosen(fn, stack, flags, arg, parentTid, tls, childTid);
}

#endif
