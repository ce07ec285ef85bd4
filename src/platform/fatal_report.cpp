/*
 * Reports a fatal end of the program on standard error, naming g_program and the cause.
 * InstallFatalReport stores the name that both handlers read, installs OnTerminate for uncaught
 * exceptions, warms up backtrace and claims each of five signals whose disposition is still the
 * default. OnFatalSignal uses only write(2) and backtrace_symbols_fd, then re-raises the signal so
 * its default action ends the process; OnTerminate prints the exception's type and text, then
 * aborts.
 */
#include "platform/fatal_report.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

namespace tolv {

namespace {

const char* g_program = "tolv";

void WriteText(const char* text)
{
    // Only write(2): this runs inside signal handlers too.
    std::size_t left = std::strlen(text);
    while (left > 0) {
        // A short write advances the pointer and writes the rest; any error or zero return ends
        // the output silently, since nothing more can be done from a handler.
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

const char* SignalName(int signal)
{
    switch (signal) {
        case SIGABRT:
            return "SIGABRT";
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        default:
            return "a fatal signal";
    }
}

void OnFatalSignal(int signal)
{
    WriteText(g_program);
    WriteText(": ended by ");
    WriteText(SignalName(signal));
    WriteText("; stack:\n");
    void* frames[64];
    // backtrace_symbols_fd writes the frames, at most 64, straight to the descriptor without
    // building strings in memory.
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    // The handler was reset on entry: the signal now ends the program as it would have.
    raise(signal);
}

[[noreturn]] void OnTerminate()
{
    std::string reason = "std::terminate without an active exception";
    if (const std::exception_ptr active = std::current_exception()) {
        try {
            std::rethrow_exception(active);
        } catch (const std::exception& e) {
            int status = 0;
            // The demangled name is malloc'd and freed below; on failure it is null and the
            // mangled name is used instead. For an uncaught std::runtime_error("x") the line reads
            // "<program>: uncaught exception std::runtime_error: x".
            char* type = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
            reason = std::string("uncaught exception ") + (type ? type : typeid(e).name()) + ": " + e.what();
            std::free(type);
        } catch (...) {
            reason = "uncaught exception of an unknown type";
        }
    }
    std::fprintf(stderr, "%s: %s\n", g_program, reason.c_str());
    std::fflush(stderr);
    // abort raises SIGABRT, so when that signal's handler is installed, the signal line and stack
    // follow this one.
    std::abort();
}

}  // namespace

void InstallFatalReport(const char* programName)
{
    g_program = programName;
    std::set_terminate(OnTerminate);
    // backtrace() loads its unwinder on first use; do that now, not inside a handler.
    void* frame[1];
    backtrace(frame, 1);
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;  // someone else reports it already
        struct sigaction report {};
        report.sa_handler = OnFatalSignal;
        // SA_RESETHAND restores the default action on entry, and SA_NODEFER leaves the signal
        // unblocked inside the handler, so the final raise takes effect at once.
        report.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&report.sa_mask);
        sigaction(signal, &report, nullptr);
    }
}

}  // namespace tolv
