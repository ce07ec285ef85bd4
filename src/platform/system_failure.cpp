/*
 * Formats the quoted path and the shared "could not <action>" reason text, with strerror supplying
 * the system's words.
 */
#include "platform/system_failure.h"

#include <cstring>

namespace tolv {

std::string QuotedPath(const std::string& path)
{
    return "«" + path + "»";
}

std::string FileFailureText(const char* action, const std::string& path, int error)
{
    return std::string("не удалось ") + action + " файл " + QuotedPath(path) + " (" + std::strerror(error) +
           ").";
}

}  // namespace tolv
