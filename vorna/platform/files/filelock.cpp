/*
 * Keeps an exclusive flock on a descriptor the object owns. Each locking method first releases any
 * lock already held and opens or duplicates its own close-on-exec descriptor. It stores that
 * descriptor in fd_ only on success and closes it on failure. Taking a lock goes through a
 * replaceable function pointer, so tests can play a file system without locks; release always
 * calls flock itself. The queries on identity, link count, size and digest all read the held
 * descriptor.
 */
#include "platform/files/filelock.h"

#include "platform/files/files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorna::files {

namespace {
// One pointer shared by every FileLock object and changed only through setLockCall.
FileLock::LockCall& lockCall() {
    static FileLock::LockCall call = &::flock;
    return call;
}

// The errors of a file system that has no locks to give, as opposed to a lock held elsewhere.
bool locksUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }
}  // namespace

// A null pointer puts flock back.
void FileLock::setLockCall(LockCall call) { lockCall() = call ? call : &::flock; }

bool FileLock::tryLock(const QString& path) {
    release();
    // A read-only open is enough, since flock does not depend on the open mode.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (lockCall()(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool FileLock::lockOpenFile(int fd, int waitMs) {
    release();
    // The lock belongs to this duplicate, so closing the caller's fd later does not drop it.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return false;
    QElapsedTimer waited;
    waited.start();
    while (lockCall()(own, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // An interrupted call is retried at once, but the time still counts against waitMs.
        if (error == EINTR) continue;
        // The loop ends with `own` kept, so the file is held and the answer is true.
        if (locksUnsupported(error)) break;  // held without a lock
        if (error != EWOULDBLOCK || waited.elapsed() >= waitMs) {
            ::close(own);
            return false;
        }
        // Polls every 10 ms until waitMs has passed; with waitMs 0 there is exactly one try.
        QThread::msleep(10);
    }
    fd_ = own;
    return true;
}

bool FileLock::tryLockOpenFile(int fd) {
    release();
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return false;
    int rc;
    // Only EINTR is retried. An unsupported-lock error fails here, unlike in lockOpenFile.
    while ((rc = lockCall()(own, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(own);
        return false;
    }
    fd_ = own;
    return true;
}

void FileLock::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool FileLock::isStillAt(const QString& path) const {
    struct stat held {}, named {};
    // Equal device and inode mean the same file. A file renamed into the name's place has another
    // inode.
    if (fd_ < 0 || ::fstat(fd_, &held) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool FileLock::isNamed() const {
    struct stat held {};
    // A link count of 0 means every name was removed while the descriptor stayed open.
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && held.st_nlink > 0;
}

qint64 FileLock::size() const {
    struct stat held {};
    if (fd_ < 0 || ::fstat(fd_, &held) != 0) return -1;
    return held.st_size;
}

QByteArray FileLock::digest(const QByteArray& key) const { return fd_ < 0 ? QByteArray() : ContentDigest::ofFile(fd_, key); }

}  // namespace vorna::files
