#pragma once

#include <string>

namespace tolv {

// An open descriptor of a file, closed (and so unlocked) with this object.
class LockedFile {
public:
    LockedFile() = default;
    explicit LockedFile(int fd) : fd_(fd) {}
    ~LockedFile();
    LockedFile(LockedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Opens the rate table at `path` for reading and writing (the exclusive use needs both; nothing
// is written) and locks it in both lock families, a whole-file flock and a POSIX
// open-file-description write lock, so that programs of either family are kept out and see the
// lock. Throws SystemFailure with the reason in the user's words.
LockedFile OpenExclusive(const std::string& path);

}  // namespace tolv
