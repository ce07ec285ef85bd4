#pragma once

namespace tolv {

// Makes every fatal end of the program leave its reason on standard error, also before any
// window exists: an exception that nobody catches prints its type and text, and a fatal signal
// (SIGABRT, and SIGSEGV, SIGBUS, SIGFPE, SIGILL unless a tool such as a sanitizer already
// handles them) prints its name and a stack trace before the program ends as the signal
// demands. `programName` starts each line; it must outlive the program (a literal).
void InstallFatalReport(const char* programName);

}  // namespace tolv
