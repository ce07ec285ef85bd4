#pragma once

#include <string>

namespace tolv {

// The full path of the running executable as the system gives it (/proc/self/exe), bytes
// unchanged, so that a folder whose name is not valid UTF-8 still finds its table. Throws
// SystemFailure when the link cannot be read.
std::string ExecutablePath();

// "/opt/tolv/tolv" -> "/opt/tolv"; "/tolv" -> "" (the table is then looked for as /STAVKA.DBF).
// Works on the bytes of the path, whatever their encoding.
std::string ProgramFolder(const std::string& executablePath);

}  // namespace tolv
