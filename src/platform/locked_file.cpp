/*
 * Opens the rate table file for reading and writing and holds two exclusive locks on it for as
 * long as the returned LockedFile lives. OpenExclusive turns each failure of open, fstat, flock
 * and fcntl into a SystemFailure whose text is built with QuotedPath and FileFailureText. The
 * descriptor is wrapped in a LockedFile right after open, so any later throw closes it. LockedFile
 * is move-only, and closing its descriptor releases both locks.
 */
#include "platform/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system_failure.h"

namespace tolv {

LockedFile::~LockedFile()
{
    if (fd_ >= 0)
        close(fd_);  // also drops both locks
}

// Closes its own descriptor, dropping its locks, before taking the other's; a self-move leaves
// everything as it was.
LockedFile& LockedFile::operator=(LockedFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

LockedFile OpenExclusive(const std::string& path)
{
    // O_NONBLOCK keeps open from waiting on a special file; the S_ISREG check below rejects
    // anything that is not a regular file.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // errno is saved at once because the probe open and the message building below may change
        // it.
        const int error = errno;
        switch (error) {
            case ENOENT:
                throw SystemFailure("файл " + QuotedPath(path) + " не найден.");
            case EISDIR:
                throw SystemFailure(QuotedPath(path) + " является папкой, а не файлом таблицы.");
            case EROFS:
                throw SystemFailure(
                    "файл " + QuotedPath(path) +
                    " находится на носителе, доступном только для чтения, а справочник открывается для "
                    "монопольного использования и требует права записи.");
            case EACCES:
            case EPERM: {
                // A read-only probe separates a file that can be read but not written from one
                // that cannot be opened at all; the probe is closed at once.
                const int probe = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
                if (probe >= 0) {
                    close(probe);
                    throw SystemFailure(
                        "нет права записи в файл " + QuotedPath(path) +
                        ": справочник открывается для монопольного использования и требует права чтения и "
                        "записи; разрешите запись в этот файл.");
                }
                throw SystemFailure("нет доступа к файлу " + QuotedPath(path) + " (" + std::strerror(error) +
                                    ").");
            }
            default:
                throw SystemFailure(FileFailureText("открыть", path, error));
        }
    }
    // From here the descriptor belongs to file, so every throw below closes it.
    LockedFile file(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw SystemFailure(FileFailureText("прочитать", path, errno));
    if (!S_ISREG(st.st_mode))
        throw SystemFailure(QuotedPath(path) + " не является обычным файлом.");

    const std::string inUse = "файл " + QuotedPath(path) +
                              " занят другой программой (возможно, уже запущена другая копия калькулятора); "
                              "закройте её и запустите программу снова.";
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            throw SystemFailure(inUse);
        throw SystemFailure(FileFailureText("заблокировать", path, error));
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    // Both lock calls are non-blocking. The open-file-description lock belongs to this descriptor
    // and lasts until it closes; a conflict shows as EAGAIN or EACCES.
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES)
            throw SystemFailure(inUse);
        throw SystemFailure(FileFailureText("заблокировать", path, error));
    }
    return file;
}

}  // namespace tolv
