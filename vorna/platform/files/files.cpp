/*
 * Gives the program its file operations. Each failure throws a VbError carrying an errnum code,
 * the application name and a French message naming the path, plus the system's reason when errno
 * is known. The copy, rename, replace, keep and create operations first check the disk, then use
 * the POSIX call that does the job in one step, falling back to a link or a copy when the file
 * system refuses. Identity (device and inode) lets callers remove a file only while it is still
 * the one they made. Also here are a keyed 64-bit content digest streamed over a file, the mapping
 * of drive-letter paths into a Wine prefix, and a Registry that answers one value.
 */
#include "platform/files/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vberror.h"

namespace vorna::files {

namespace {

// The four named codes get their own text; any other code, PathFileAccess included, gets the
// generic access text.
QString description(long number) {
    switch (number) {
    case errnum::FileNotFound: return QStringLiteral("Fichier introuvable");
    case errnum::FileAlreadyExists: return QStringLiteral("Le fichier existe déjà");
    case errnum::PermissionDenied: return QStringLiteral("Permission refusée");
    case errnum::PathNotFound: return QStringLiteral("Chemin d'accès introuvable");
    default: return QStringLiteral("Erreur d'accès au chemin/fichier");
    }
}

// With the system's reason when one is known.
[[noreturn]] void raise(long number, const QString& path, int error = 0) {
    // With error 0 the reason is empty and no parentheses are added: raise(FileNotFound, "/a/b")
    // gives "Fichier introuvable : /a/b".
    const QString reason = systemErrorText(error);
    throw VbError(number, QCoreApplication::applicationName(),
                  description(number) + QStringLiteral(" : ") + path +
                      (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')'));
}

// Set by failCopiesWith. When nonzero, copyFile fails to open its target and reports this errno.
int& copyFault() {
    static int error = 0;
    return error;
}

// Only the parent is checked, so this also works for a path that does not exist yet.
bool parentIsFolder(const QString& path) { return QFileInfo(QFileInfo(path).absolutePath()).isDir(); }

// Why a file could not be opened or removed, told from what is on the disk now: the platform
// answers only "failed".
long failureOf(const QString& path, bool forWriting) {
    // The tests run in order: empty path, missing parent folder, folder, missing file when
    // reading. Anything left, including a missing file when writing into an existing folder, is
    // PermissionDenied.
    if (path.isEmpty()) return errnum::FileNotFound;
    const QFileInfo fi(path);
    if (!parentIsFolder(path)) return errnum::PathNotFound;
    if (fi.isDir()) return errnum::PathFileAccess;
    if (!forWriting && !fi.exists()) return errnum::FileNotFound;
    return errnum::PermissionDenied;
}

// ENOENT and ENOTDIR both mean a part of the path is missing, so both give PathNotFound.
long fromErrno(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR: return errnum::PathNotFound;
    case EACCES:
    case EPERM: return errnum::PermissionDenied;
    default: return errnum::PathFileAccess;
    }
}

// Set by setWindowsPrefix; empty means no override.
QString& prefixOverride() {
    static QString p;
    return p;
}

// Tries in order the override, WINEPREFIX, then ~/.wine. Trailing slashes are cut, but "/" alone
// is kept.
QString windowsPrefix() {
    QString p = prefixOverride();
    if (p.isEmpty()) p = qEnvironmentVariable("WINEPREFIX");
    if (p.isEmpty()) p = QDir::homePath() + QStringLiteral("/.wine");
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    return p;
}

// The entry of `folder` that `name` means: itself when it exists, else the first whose name
// differs only by case, else `name` unchanged.
QString matchEntry(const QString& folder, const QString& name) {
    const QString exact = folder + u'/' + name;
    // exists() follows links and is false for a dangling one; isSymLink keeps such an entry as
    // named.
    if (QFileInfo::exists(exact) || QFileInfo(exact).isSymLink()) return name;
    // The list is sorted by name, so "first" does not depend on disk order. Hidden and System
    // bring in dot-files and special entries.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return name;
}

// A link that leads to a plain file is used through: its target. Anything else: as it is.
QString writeTargetOf(const QString& path) {
    // canonicalFilePath resolves the whole chain. A dangling link or a link to a folder fails
    // isFile and is returned unchanged.
    const QFileInfo fi(path);
    return fi.isSymLink() && fi.isFile() ? fi.canonicalFilePath() : path;
}

void refuseUnsafe(const QString& path) {
    const QString why = unsafeWriteTarget(path);
    if (!why.isEmpty()) throw VbError(errnum::PathFileAccess, QCoreApplication::applicationName(), why);
}

}  // namespace

// Error 0 gives an empty text, which raise and writeNewFile take as "no reason".
QString systemErrorText(int error) {
    switch (error) {
    case 0: return QString();
    case ENOSPC: return QStringLiteral("Plus de place sur le disque");
    case EDQUOT: return QStringLiteral("Quota d'espace disque dépassé");
    case EROFS: return QStringLiteral("Le disque est en lecture seule");
    case EACCES:
    case EPERM: return QStringLiteral("Permission refusée");
    case EISDIR: return QStringLiteral("C'est un dossier");
    case ENOTDIR: return QStringLiteral("Un élément du chemin n'est pas un dossier");
    case ENOENT: return QStringLiteral("Fichier ou dossier introuvable");
    case EEXIST: return QStringLiteral("Le fichier existe déjà");
    case EIO: return QStringLiteral("Erreur d'entrée/sortie sur le disque");
    case EFBIG: return QStringLiteral("Fichier trop volumineux");
    case ENAMETOOLONG: return QStringLiteral("Nom de fichier trop long");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("Fichier en cours d'utilisation");
    case EMFILE:
    case ENFILE: return QStringLiteral("Trop de fichiers ouverts");
    case ELOOP: return QStringLiteral("Trop de liens symboliques");
    case ENOLCK: return QStringLiteral("Le système ne peut pas poser de verrou");
    case ENOTEMPTY: return QStringLiteral("Le dossier n'est pas vide");
    case EXDEV: return QStringLiteral("Les deux noms sont sur des disques différents");
    case ENOMEM: return QStringLiteral("Mémoire insuffisante");
    case EAGAIN: return QStringLiteral("Ressource momentanément indisponible");
    case EINTR: return QStringLiteral("Opération interrompue");
    case EINVAL: return QStringLiteral("Opération refusée par le système de fichiers");
    case EOPNOTSUPP: return QStringLiteral("Opération non prise en charge par le système de fichiers");
    case ENXIO:
    case ENODEV: return QStringLiteral("Périphérique introuvable");
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT: return QStringLiteral("Le partage réseau ne répond pas");
    // Any other: its number, for the administrator (the C library's text is not French).
    default: return QStringLiteral("Erreur système n° %1").arg(error);
    }
}

// A known errno wins over the device's own text.
QString writeFailureText(const QIODevice& device, int error) {
    if (error != 0) return systemErrorText(error);
    return device.errorString();
}

// Passing 0 turns the hook off.
void failCopiesWith(int error) { copyFault() = error; }

// The empty answer means writable: an empty or nonexistent path, a regular file, a folder, or a
// link to a regular file. Anything else gets a French message naming it.
QString unsafeWriteTarget(const QString& path) {
    if (path.isEmpty()) return QString();
    struct stat own;
    // lstat examines a link itself, not what it leads to.
    if (::lstat(QFile::encodeName(path).constData(), &own) != 0) return QString();
    if (S_ISLNK(own.st_mode)) {
        const QString target = QFileInfo(path).symLinkTarget();
        struct stat led;
        // stat follows the link, so a failure means the link leads nowhere.
        if (::stat(QFile::encodeName(path).constData(), &led) != 0)
            return QStringLiteral("« %1 » est un lien vers « %2 », qui n'existe pas.").arg(path, target);
        if (S_ISREG(led.st_mode)) return QString();
        return QStringLiteral("« %1 » est un lien vers « %2 », qui n'est pas un fichier ordinaire.").arg(path, target);
    }
    if (S_ISREG(own.st_mode) || S_ISDIR(own.st_mode)) return QString();
    return QStringLiteral("« %1 » n'est pas un fichier ordinaire.").arg(path);
}

// An empty path is false without asking the system, here and in folderExists.
bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool folderExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// The target is written through QSaveFile, so it is replaced only by the commit and never left
// half written.
void copyFile(const QString& from, const QString& to) {
    QFile in(from);
    // A fifo would never end the read, a device never end it or give a file.
    if (!from.isEmpty() && QFileInfo::exists(from) && !QFileInfo(from).isDir()) refuseUnsafe(from);
    // A folder as source is reported with the EISDIR reason.
    if (QFileInfo(from).isDir()) raise(errnum::PathFileAccess, from, EISDIR);
    // With an empty source the open is never tried.
    if (from.isEmpty() || !in.open(QIODevice::ReadOnly)) raise(failureOf(from, false), from);
    if (to.isEmpty()) raise(errnum::PathNotFound, to);
    refuseUnsafe(to);
    // Through a link to a plain file, the file is replaced and the link kept.
    QSaveFile out(writeTargetOf(to));
    if (QFileInfo(to).isDir()) raise(errnum::PathFileAccess, to, EISDIR);
    // Cleared so that an errno left over from earlier calls is not reported as this open's reason.
    errno = 0;
    if (copyFault() != 0 || !out.open(QIODevice::WriteOnly)) {
        // The test hook's error takes precedence over errno.
        const int error = copyFault() ? copyFault() : errno;
        raise(failureOf(to, true), to, error);
    }
    // Copies in 64 KiB chunks.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        // Throwing here destroys `out` without a commit, so QSaveFile discards the partial copy.
        if (n < 0) raise(errnum::PathFileAccess, from);
        if (n == 0) break;
        errno = 0;
        // A short write counts as failure.
        if (out.write(buffer.constData(), n) != n) raise(errnum::PathFileAccess, to, errno);
    }
    // The temporary copy goes with `out` when the commit fails.
    errno = 0;
    if (!out.commit()) {
        const int error = errno;
        raise(failureOf(to, true), to, error);
    }
}

// Checks in order: source exists as file or folder, target name non-empty with an existing parent,
// target not a folder, target name free.
void renameFile(const QString& from, const QString& to) {
    if (!fileExists(from) && !folderExists(from)) raise(failureOf(from, false), from);
    if (to.isEmpty() || !parentIsFolder(to)) raise(errnum::PathNotFound, to);
    if (folderExists(to)) raise(errnum::PathFileAccess, to, EISDIR);
    // identityOf uses lstat, so even a dangling link at `to` counts as taken.
    if (identityOf(to)) raise(errnum::FileAlreadyExists, to);
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    // In one step that never replaces the target, whatever took its name since the test.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    // EINVAL or ENOSYS: the call or its no-replace flag is not supported here.
    if (error == EINVAL || error == ENOSYS) {
        // A file system without that rename: a second name, which is never given over another,
        // then the first goes.
        if (::link(f.constData(), t.constData()) == 0) {
            ::unlink(f.constData());
            return;
        }
        // If linking failed with EEXIST, the name was taken meanwhile and FileAlreadyExists is
        // raised below.
        error = errno;
        if (error != EEXIST) {
            // No second names either (a share, a folder): the plain rename, after the test above.
            if (identityOf(to)) raise(errnum::FileAlreadyExists, to);
            // Preceded by the same identity test as above.
            if (::rename(f.constData(), t.constData()) == 0) return;
            error = errno;
        }
    }
    // Any failure other than a taken name is reported against `from` as PermissionDenied, with the
    // system's reason.
    if (error == EEXIST) raise(errnum::FileAlreadyExists, to);
    raise(errnum::PermissionDenied, from, error);
}

// Unlike renameFile, this overwrites an existing target.
void replaceFile(const QString& from, const QString& to) {
    if (!fileExists(from)) raise(failureOf(from, false), from);
    if (to.isEmpty() || !parentIsFolder(to)) raise(errnum::PathNotFound, to);
    refuseUnsafe(to);
    if (folderExists(to)) raise(errnum::PathFileAccess, to, EISDIR);
    // A link to a plain file has its target replaced; the link stays.
    const QString target = writeTargetOf(to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) == 0) return;
    // Only EXDEV, a target on another file system, moves on to copying.
    if (const int error = errno; error != EXDEV) raise(fromErrno(error), to, error);
    // The copy commits whole before the source goes; if the copy throws, the source stays.
    copyFile(from, target);
    deleteFile(from);
}

// Gives the file a second name without touching the first. Any existing entry at `to`, even a
// dangling link, is refused.
void keepUnder(const QString& from, const QString& to) {
    if (!fileExists(from)) raise(failureOf(from, false), from);
    if (to.isEmpty() || !parentIsFolder(to)) raise(errnum::PathNotFound, to);
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) raise(errnum::FileAlreadyExists, to);
    // A link is followed: the second name is the file's, not the link's.
    if (::linkat(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return;
    // EEXIST means the name was taken after the test. Other failures, such as another file system
    // or no hard links, fall back to a copy.
    if (errno == EEXIST) raise(errnum::FileAlreadyExists, to);
    // Read before the copy, so the copy gets the source's time and not its own write time.
    const QDateTime changed = lastModified(from);
    copyFile(from, to);
    setLastModified(to, changed);
}

// A link, even a dangling one, is removed itself. A folder is refused with PathFileAccess.
void deleteFile(const QString& path) {
    if (!fileExists(path) && !QFileInfo(path).isSymLink()) {
        if (folderExists(path)) raise(errnum::PathFileAccess, path);
        raise(failureOf(path, false), path);
    }
    // With forWriting true, an existing file that cannot be removed gives PermissionDenied.
    if (!QFile::remove(path)) raise(failureOf(path, true), path);
}

// Creates only a new file. If anything fails after creation, the file just made is removed.
void writeNewFile(const QString& path, const QByteArray& bytes) {
    const auto fail = [&](long number, const QString& what, int error) {
        throw VbError(number, QCoreApplication::applicationName(),
                      QStringLiteral("Le fichier ") + path + what + (error ? QStringLiteral(" : ") + systemErrorText(error) : QString()));
    };
    // O_CREAT with O_EXCL fails with EEXIST on any existing name, a link included.
    const int fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) fail(errnum::FileAlreadyExists, QStringLiteral(" existe déjà"), 0);
        fail(errnum::PathFileAccess, QStringLiteral(" ne peut pas être créé"), errno ? errno : ENOENT);
    }
    qsizetype done = 0;
    int error = 0;
    while (done < bytes.size()) {
        // Partial writes are resumed from `done`; interrupted writes are retried.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 is taken as a full disk (ENOSPC).
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    // fsync makes success mean the data reached the disk.
    if (!error && ::fsync(fd) != 0) error = errno;
    // Taken before close so the cleanup removes only the file this call created.
    const std::optional<Identity> made = identityOfOpen(fd);
    ::close(fd);
    if (!error) return;
    // If the name now denotes another file, that file is left alone.
    if (made) removeIfStill(path, *made);
    fail(errnum::PathFileAccess, QStringLiteral(" ne peut pas être écrit"), error);
}

// mkdir creates one level only: false when the parent is missing or the name exists.
bool createFolder(const QString& path) { return !path.isEmpty() && QDir().mkdir(path); }

// Empty QDateTime for an empty or missing path.
QDateTime lastModified(const QString& path) {
    if (path.isEmpty()) return QDateTime();
    const QFileInfo fi(path);
    return fi.exists() ? fi.lastModified() : QDateTime();
}

void setLastModified(const QString& path, const QDateTime& t) {
    if (path.isEmpty() || !QFileInfo::exists(path)) raise(failureOf(path, false), path);
    const qint64 ms = t.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time unchanged.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ms / 1000);
    // C++ division truncates toward zero, so for ms = -1500 this gives -1 s and -500000000 ns,
    // corrected below to -2 s and 500000000 ns.
    times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1000000000L;
    }
    // Flag 0 follows a link and sets its target's time.
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0) raise(fromErrno(errno), path);
}

Attributes attributes(const QString& path) {
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists()) raise(failureOf(path, false), path);
    Attributes a;
    // Read-only looks at the owner's write bit only; hidden means a name starting with ".".
    a.readOnly = !(fi.permissions() & QFileDevice::WriteOwner);
    a.hidden = fi.fileName().startsWith(u'.');
    return a;
}

// lstat means links and special files give nullopt. One stat call yields both the attributes and
// the time, which is cut to whole milliseconds.
std::optional<RegularFile> regularFile(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    RegularFile f;
    f.attributes.readOnly = !(st.st_mode & S_IWUSR);
    f.attributes.hidden = QFileInfo(path).fileName().startsWith(u'.');
    f.lastModified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    return f;
}

// lstat gives a link its own identity, so even a dangling link has one.
std::optional<Identity> identityOf(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return Identity{quint64(st.st_dev), quint64(st.st_ino)};
}

std::optional<Identity> identityOfOpen(int fd) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return Identity{quint64(st.st_dev), quint64(st.st_ino)};
}

// Unlinks only when `path` still has the same device and inode as `id`; false otherwise or when
// unlink fails.
bool removeIfStill(const QString& path, const Identity& id) {
    return identityOf(path) == id && ::unlink(QFile::encodeName(path).constData()) == 0;
}

namespace {
// Called only with 13, 16, 17, 21 and 32, so neither shift reaches 64.
quint64 rotl(quint64 x, int b) { return (x << b) | (x >> (64 - b)); }
// Reads eight bytes as little-endian whatever the host order, so digests match across machines.
quint64 littleEndian64(const unsigned char* p) { return qFromLittleEndian<quint64>(p); }
}  // namespace

// Only the first 16 key bytes count; a shorter key is padded with zeros. Its two 64-bit halves are
// mixed into the four state words with fixed constants.
ContentDigest::ContentDigest(const QByteArray& key) {
    unsigned char k[16] = {};
    std::memcpy(k, key.constData(), size_t(std::min<qsizetype>(key.size(), 16)));
    const quint64 k0 = littleEndian64(k), k1 = littleEndian64(k + 8);
    v0_ = 0x736f6d6570736575ULL ^ k0;
    v1_ = 0x646f72616e646f6dULL ^ k1;
    v2_ = 0x6c7967656e657261ULL ^ k0;
    v3_ = 0x7465646279746573ULL ^ k1;
}

// Sixteen bytes from the system generator, written as four 32-bit words.
QByteArray ContentDigest::newKey() {
    QByteArray key(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 4);
    return key;
}

// Each round adds, rotates and XORs across the four state words.
void ContentDigest::rounds(int count) {
    for (int r = 0; r < count; ++r) {
        v0_ += v1_, v1_ = rotl(v1_, 13), v1_ ^= v0_, v0_ = rotl(v0_, 32);
        v2_ += v3_, v3_ = rotl(v3_, 16), v3_ ^= v2_;
        v0_ += v3_, v3_ = rotl(v3_, 21), v3_ ^= v0_;
        v2_ += v1_, v1_ = rotl(v1_, 17), v1_ ^= v2_, v2_ = rotl(v2_, 32);
    }
}

// Two rounds per word of eight bytes.
void ContentDigest::block(quint64 m) {
    // The word enters v3 before the rounds and v0 after them.
    v3_ ^= m;
    rounds(2);
    v0_ ^= m;
}

// Buffers partial words, so the digest does not depend on how input is split. Adding 5 then 11
// bytes: the 5 go to the tail; next call 3 more fill it to 8, then one block, then 8 bytes make
// another block, with none left over.
void ContentDigest::add(const char* bytes, qsizetype n) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    total_ += quint64(n);
    while (tailSize_ > 0 && tailSize_ < 8 && n > 0) tail_[tailSize_++] = *p++, --n;
    if (tailSize_ == 8) {
        block(littleEndian64(tail_));
        tailSize_ = 0;
    }
    for (; n >= 8; p += 8, n -= 8) block(littleEndian64(p));
    while (n > 0) tail_[tailSize_++] = *p++, --n;
}

QByteArray ContentDigest::result() {
    // The final word holds the 0 to 7 leftover bytes low and the total length mod 256 in its top
    // byte. For 13 bytes: 5 tail bytes and top byte 13.
    quint64 last = total_ << 56;
    for (int i = 0; i < tailSize_; ++i) last |= quint64(tail_[i]) << (8 * i);
    block(last);
    // Marks finalization before four closing rounds.
    v2_ ^= 0xff;
    rounds(4);
    const quint64 h = v0_ ^ v1_ ^ v2_ ^ v3_;
    QByteArray out(8, Qt::Uninitialized);
    // Eight bytes, least significant first.
    for (int i = 0; i < 8; ++i) out[i] = char(h >> (8 * i));
    return out;
}

QByteArray ContentDigest::ofFile(int fd, const QByteArray& key) {
    ContentDigest digest(key);
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    // pread from offset 0 reads the whole file wherever fd's position is, and leaves that position
    // unchanged.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer.data(), size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR) continue;
        // Any read error other than EINTR gives an empty result, which FileLock::digest passes on.
        if (n < 0) return QByteArray();
        if (n == 0) break;
        digest.add(buffer.constData(), n);
        at += n;
    }
    return digest.result();
}

QList<Entry> listFolder(const QString& folder) {
    if (folder.isEmpty()) raise(errnum::PathNotFound, folder);
    // The platform's listing answers an empty list for a folder it cannot read; opening the
    // folder first tells the failure apart from an empty folder.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened is reported through fromErrno instead of listing empty.
    if (!dir) raise(fromErrno(errno), folder);
    ::closedir(dir);
    QList<Entry> entries;
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    // isDir follows links, so a link to a folder is listed as a folder.
    for (const QFileInfo& fi : infos) entries << Entry{fi.fileName(), fi.isDir()};
    return entries;
}

QString mapWindowsPath(const QString& windowsPath) {
    const bool hasDrive = windowsPath.size() >= 2 && windowsPath[1] == u':' && windowsPath[0].isLetter() &&
                          windowsPath[0].unicode() < 128;
    // Without an ASCII drive letter, backslashes only become slashes.
    if (!hasDrive) return QString(windowsPath).replace(u'\\', u'/');
    const QChar letter = windowsPath[0].toLower();
    // C: maps to drive_c in the prefix; other letters map to dosdevices/x:.
    const QString drive = letter == u'c' ? windowsPrefix() + QStringLiteral("/drive_c")
                                         : windowsPrefix() + QStringLiteral("/dosdevices/") + letter + u':';
    const QString rest = windowsPath.mid(2);
    QString path = drive;
    QList<qsizetype> ends;  // where each component starts, to go up on ".."
    // Each component is matched against the disk case-insensitively. With prefix /h/.wine,
    // "C:\Program Files\..\WINDOWS" truncates back after ".." and, if windows exists, gives
    // /h/.wine/drive_c/windows.
    for (const QString& component : rest.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (component == QLatin1String(".")) continue;
        if (component == QLatin1String("..")) {
            // A ".." at the drive's root is ignored, so the path never leaves the drive folder.
            if (!ends.isEmpty()) path.truncate(ends.takeLast());
            continue;
        }
        ends << path.size();
        path += u'/' + matchEntry(path, component);
    }
    // A trailing separator in the input is kept.
    if (rest.endsWith(u'\\') || rest.endsWith(u'/')) path += u'/';
    return path;
}

// An empty prefix goes back to WINEPREFIX or ~/.wine.
void setWindowsPrefix(const QString& prefix) { prefixOverride() = prefix; }

}  // namespace vorna::files

namespace vorna {

namespace {
// Set by install; null means current() answers the built-in empty registry.
Registry* installedRegistry = nullptr;
}

// There are no keys to delete, so this always answers false.
bool Registry::deleteKey(const QString&) { return false; }

// Listed in order of preference; readValue takes the first one found.
const QStringList& Registry::systemInformationPrograms() {
    static const QStringList programs{
        QStringLiteral("hardinfo2"),          QStringLiteral("hardinfo"),           QStringLiteral("kinfocenter"),
        QStringLiteral("gnome-system-monitor"), QStringLiteral("mate-system-monitor"), QStringLiteral("xfce4-taskmanager"),
        QStringLiteral("lxtask")};
    return programs;
}

std::optional<QString> Registry::readValue(const QString& key, const QString& name) {
    // The one value the program reads: the path of the system-information program, here the
    // first of the desktop's own that the search path holds.
    static const QString msinfo = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
    // Key and name are compared case-insensitively; any other pair has no value.
    if (key.compare(msinfo, Qt::CaseInsensitive) != 0 || name.compare(QLatin1String("PATH"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    for (const QString& program : systemInformationPrograms()) {
        // Searches the PATH directories for an executable of that name.
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty()) return path;
    }
    return std::nullopt;
}

Registry& Registry::current() {
    static Registry none;
    return installedRegistry ? *installedRegistry : none;
}

// The registry is not owned; nullptr goes back to the built-in one.
void Registry::install(Registry* r) { installedRegistry = r; }

}  // namespace vorna
