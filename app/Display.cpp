#include "app/Display.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace vesmar {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Opens and closes a connection to the X server through libxcb, loaded only
// for this question so the program does not depend on it at link time.
bool XDisplayReachable() {
    if (Env("DISPLAY").empty())
        return false;
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool reachable = false;
    if (connect && hasError && disconnect) {
        void* connection = connect(nullptr, nullptr);
        reachable = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    dlclose(xcb);
    return reachable;
}

bool WaylandReachable() {
    const std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty())
        return false;
    const std::string path = name[0] == '/' ? name : Env("XDG_RUNTIME_DIR") + "/" + name;
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

bool HasDisplay() {
    const std::string platform = Env("QT_QPA_PLATFORM");
    // A list ("wayland;xcb") tries each; only its first name matters here.
    const std::string first = platform.substr(0, platform.find_first_of(";:"));
    if (!first.empty() && first != "xcb" && first != "wayland")
        return true;
    if (first == "xcb")
        return XDisplayReachable();
    if (first == "wayland")
        return WaylandReachable();
    return WaylandReachable() || XDisplayReachable();
}

}  // namespace vesmar
