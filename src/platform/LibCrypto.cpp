#include "platform/LibCrypto.h"

#include <dlfcn.h>

#include <string>

#include "platform/CryptoError.h"

namespace varnu {

namespace {

constexpr char kLibrary[] = "libcrypto.so.3";
constexpr char kVersion[] = "OPENSSL_3.0.0";

struct Loaded {
    LibCrypto functions;
    std::string error;  // empty once every function is found
};

Loaded load() {
    Loaded loaded;
    // Never unloaded: the functions are used until the process ends.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        loaded.error =
            std::string(kLibrary) + " could not be loaded" + (why ? ": " : "") + (why ? why : "");
        return loaded;
    }
    // Each function at the version the headers describe, as a link against the library
    // would bind it.
#define VARNU_LIBCRYPTO_FIND(name)                                                                 \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(dlvsym(library, #name, kVersion)); \
    if (!loaded.functions.name && loaded.error.empty())                                            \
        loaded.error = std::string(kLibrary) + " has no " #name;
    VARNU_LIBCRYPTO_FUNCTIONS(VARNU_LIBCRYPTO_FIND)
#undef VARNU_LIBCRYPTO_FIND
    return loaded;
}

}  // namespace

const LibCrypto& libcrypto() {
    static const Loaded loaded = load();
    if (!loaded.error.empty())
        throw CryptoError(loaded.error);
    return loaded.functions;
}

}  // namespace varnu
