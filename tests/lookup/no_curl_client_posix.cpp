// Preloaded into the lookup tool by its tests: libcurl's constructor of a client resolves
// here first and fails, as it does when memory runs out. Nothing else of libcurl changes.
extern "C" __attribute__((visibility("default"))) void* curl_easy_init()
{
    return nullptr;
}
