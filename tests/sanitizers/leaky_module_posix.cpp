// A library the leak probe opens and closes again at run time, as Qt does with the X
// server's OpenGL driver: its lost allocation is reported with a name only while the
// library stays mapped until exit.
#include <cstdlib>

namespace {
void* volatile GLost = nullptr;
}

extern "C" __attribute__((visibility("default"), noinline)) void LoseAllocation()
{
    GLost = std::malloc(4243);
    GLost = nullptr;
}
