/*
 * Finds the running executable's path through /proc/self/exe and cuts a path down to its folder.
 */
#include "platform/program_path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system_failure.h"

namespace tolv {

std::string ExecutablePath()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            throw SystemFailure(std::string("не удалось определить папку программы (") +
                                std::strerror(errno) + ").");
        // readlink does not terminate the text and truncates it silently, so only a result shorter
        // than the buffer is known to be whole; 256 bytes filled means trying again with 512.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);  // the link may have been cut short
    }
}

std::string ProgramFolder(const std::string& executablePath)
{
    const std::size_t slash = executablePath.rfind('/');
    return slash == std::string::npos ? std::string() : executablePath.substr(0, slash);
}

}  // namespace tolv
