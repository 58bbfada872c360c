// Preloaded into the real renderer started by the casting tests. Its UPnP library refuses to run on a loopback
// interface, and the tests may use no other address: this shows it "lo" as an ordinary multicast interface, so the
// renderer binds to 127.0.0.1 and nothing leaves the machine.

#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include <cstdarg>
#include <cstring>

namespace {

unsigned int ordinaryFlags(unsigned int flags)
{
    return (flags & ~unsigned(IFF_LOOPBACK)) | unsigned(IFF_MULTICAST);
}

} // namespace

extern "C" {

int getifaddrs(struct ifaddrs** list)
{
    using Real = int (*)(struct ifaddrs**);
    const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getifaddrs"));
    const int result = real(list);
    if (result == 0) {
        for (struct ifaddrs* entry = *list; entry; entry = entry->ifa_next) {
            if (entry->ifa_name && std::strcmp(entry->ifa_name, "lo") == 0) {
                entry->ifa_flags = ordinaryFlags(entry->ifa_flags);
            }
        }
    }
    return result;
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    using Real = int (*)(int, unsigned long, ...);
    const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
    const int result = real(fd, request, argument);
    if (result == 0 && request == SIOCGIFFLAGS) {
        auto* interface = static_cast<struct ifreq*>(argument);
        if (std::strcmp(interface->ifr_name, "lo") == 0) {
            interface->ifr_flags = short(ordinaryFlags(unsigned(interface->ifr_flags)));
        }
    }
    return result;
}
}
