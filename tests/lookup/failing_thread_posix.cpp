// Preloaded into the lookup tool by its tests: the Nth thread that the tool starts
// (SONDRAVA_FAILING_THREAD=N) cannot be created, as when the system's limit of threads is
// reached. Every other thread is created as ever.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

namespace {

using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int FailingThread()
{
    const char* number = std::getenv("SONDRAVA_FAILING_THREAD");
    return number ? std::atoi(number) : 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    static std::atomic<int> created{0};
    static const int failing = FailingThread();
    if (++created == failing)
        return EAGAIN;
    static const auto create = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    return create(thread, attributes, start, argument);
}
