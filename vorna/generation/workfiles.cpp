#include "generation/workfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "generation/generation.h"
#include "platform/db/recordset.h"
#include "platform/dialogs.h"
#include "platform/files/filelock.h"
#include "platform/files/files.h"
#include "platform/text/blanks.h"
#include "platform/vberror.h"

namespace vorna {

namespace {

// A record is a few lines; anything larger is no record of ours.
constexpr qint64 kMaxRecordBytes = 4096;
// The largest work file read back: far above the largest generation (some 600 bytes an order).
constexpr qint64 kMaxWorkFileBytes = qint64(1) << 30;

// The elements of one segment, split on "+" and with the release character "?" taken away.
QList<QByteArray> elementsOf(const char* p, qsizetype n) {
    QList<QByteArray> out{QByteArray()};
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '?' && i + 1 < n)
            out.last() += p[++i];
        else if (c == '+')
            out << QByteArray();
        else
            out.last() += c;
    }
    return out;
}

// The key under which an order is looked for: its reference as the file carries it.
QString fileRef(const QString& refInterne) {
    QString ref = refInterne;
    return ref.replace(u':', u' ');
}

// A generation date as the database holds it ("yyyy-MM-dd HH:mm:ss"), turned into the stamp the
// file carries ("yyMMddHHmmss"), digit for digit: no clock, zone or season reads it.
QString fileStamp(const QString& stored) {
    QString digits;
    for (const QChar c : stored)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits.size() == 14 ? digits.mid(2) : QString();
}

// Takes one of `key` from the counts; false when none is left.
bool take(QHash<QString, int>& counts, const QString& key) {
    auto it = counts.find(key);
    if (it == counts.end() || *it == 0) return false;
    --*it;
    return true;
}

// Whether the run that wrote the file committed: every message of the whole file stands for a
// generated order of this database with the stamp of its message. A run commits all its orders
// or none. The dates are read as text (a cast has no date type), never through this machine's zone.
bool ordersGenerated(const WorkFileContent& content, const ConnectionPtr& conn) {
    if (content.messages.isEmpty() || !content.complete) return false;
    QHash<QString, int> generated;
    Recordset rs;
    rs.open(QStringLiteral("select refInterne, cast(dateGener as text) from Ordres where genere <> 0 and dateGener is not null"), conn,
            CursorType::ForwardOnly, LockType::ReadOnly);
    for (; !rs.eof(); rs.moveNext())
        if (const QString stamp = fileStamp(rs.value(1).toText()); !stamp.isEmpty())
            ++generated[fileRef(rs.value(0).toText()) + u'\n' + stamp];
    rs.close();
    for (const WorkFileContent::Message& m : content.messages)
        if (m.stamp.isEmpty() || !take(generated, m.refInterne + u'\n' + m.stamp)) return false;
    return true;
}

// Whether the order is in this database and still to be generated.
bool stillPending(const ConnectionPtr& conn, qint64 idOrdre) {
    Recordset rs;
    rs.open(QStringLiteral("select genere from Ordres where idOrdre = ?"), conn, CursorType::ForwardOnly, LockType::ReadOnly, {Value(idOrdre)});
    return !rs.eof() && !rs.value(0).toBool();
}

// The identity of the file a path leads to (a working database may be a link to its file).
std::optional<files::Identity> fileIdentity(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return files::Identity{quint64(st.st_dev), quint64(st.st_ino)};
}

QString identityText(const files::Identity& id) { return QString::number(id.device) + u':' + QString::number(id.inode); }

// A regular file of its folder opened for reading: never through a link, never waiting on a
// fifo or a device. -1 when `path` names anything else.
int openRegular(const QString& path, struct stat& st) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly `size` bytes from the start of an open file; false when it holds other.
bool readExactly(int fd, qint64 size, QByteArray& out) {
    out.resize(size);
    qint64 at = 0;
    while (at < size) {
        const ssize_t n = ::pread(fd, out.data() + at, size_t(size - at), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
    }
    char more;
    return ::pread(fd, &more, 1, at) == 0;
}

const QString kInterrupted = QStringLiteral(" laissé par une génération interrompue");

void say(const QString& text) { msgBox(text, MsgButtons::OK, MsgIcon::Information, OrderFileGeneration::QuestionTitle); }

// A record as its run wrote it: "key=value" lines, values percent-encoded.
QMap<QString, QString> parseRecord(const QByteArray& bytes) {
    QMap<QString, QString> out;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) out.insert(QString::fromLatin1(line.left(eq)), QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1))));
    }
    return out;
}

std::optional<files::Identity> recordedIdentity(const QMap<QString, QString>& record, const QString& device, const QString& inode) {
    bool okDevice = false, okInode = false;
    const files::Identity id{record.value(device).toULongLong(&okDevice), record.value(inode).toULongLong(&okInode)};
    if (!okDevice || !okInode) return std::nullopt;
    return id;
}

// What the settling does with one record of this data folder: settled (it goes), or left for
// a later settling (its run lives, or a rename or a deletion was refused).
enum class Outcome { Settled, Kept };

// Settles the files of one record whose working database and generation folder are this data
// folder's. The names are this folder's own, from the run's stem.
Outcome settleRun(const QMap<QString, QString>& record, const GenerationNames& names, const ConnectionPtr& conn) {
    const std::optional<files::Identity> summary = recordedIdentity(record, QStringLiteral("summaryDevice"), QStringLiteral("summaryInode"));
    const auto removeSummary = [&] {
        if (summary) files::removeIfStill(names.summaryPage, *summary);
    };
    const QString deletedText = QStringLiteral("Le fichier ") + names.work + kInterrupted +
                                QStringLiteral(" a été supprimé : ses ordres n'ont pas été générés et restent en attente.");
    struct stat st;
    const int fd = openRegular(names.work, st);
    if (fd < 0) {
        // No work file of the run's name: its summary page goes while its orders are still to be
        // generated here (its run never committed). A name that is not a regular file is no one's
        // to settle.
        if (!files::identityOf(names.work)) {
            bool ok = false;
            const qint64 first = record.value(QStringLiteral("first")).toLongLong(&ok);
            if (ok && stillPending(conn, first)) removeSummary();
        }
        return Outcome::Settled;
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    const files::Identity found{quint64(st.st_dev), quint64(st.st_ino)};
    const std::optional<files::Identity> work = recordedIdentity(record, QStringLiteral("device"), QStringLiteral("inode"));
    // A live run (of this data folder or another sharing the generation folder) holds its work
    // file: it is never touched.
    files::FileLock held;
    if (!held.tryLockOpenFile(fd)) return work && *work == found ? Outcome::Kept : Outcome::Settled;
    if (!work) {
        // The run stopped just after it made its work file, before it could name it: an empty
        // file of its name is what it left.
        if (st.st_size == 0 && files::removeIfStill(names.work, found)) say(deletedText);
        return Outcome::Settled;
    }
    if (*work != found) return Outcome::Settled;  // another file in its place stays
    if (!record.contains(QStringLiteral("digest"))) {
        // The run ended while it wrote the file, before it could commit anything.
        if (files::removeIfStill(names.work, found)) {
            removeSummary();
            say(deletedText);
        }
        return Outcome::Settled;
    }
    bool okSize = false;
    const qint64 size = record.value(QStringLiteral("size")).toLongLong(&okSize);
    QByteArray bytes;
    files::ContentDigest digest(QByteArray::fromHex(record.value(QStringLiteral("key")).toLatin1()));
    bool same = okSize && size == st.st_size && size <= kMaxWorkFileBytes && readExactly(fd, size, bytes);
    if (same) {
        digest.add(bytes.constData(), bytes.size());
        same = digest.result().toHex() == record.value(QStringLiteral("digest")).toLatin1();
    }
    if (!same) {
        say(QStringLiteral("Le fichier ") + names.work + kInterrupted +
            QStringLiteral(" a été modifié ou remplacé depuis son écriture : il est laissé tel quel, ni renommé ni supprimé."));
        return Outcome::Settled;
    }
    if (!ordersGenerated(readWorkFile(bytes), conn)) {
        if (!files::removeIfStill(names.work, found)) {
            say(QStringLiteral("Le fichier ") + names.work + kInterrupted + QStringLiteral(" n'a pas pu être supprimé : ") +
                files::systemErrorText(errno));
            return Outcome::Kept;
        }
        removeSummary();
        say(deletedText);
        return Outcome::Settled;
    }
    try {
        files::renameFile(names.work, names.final);
        say(QStringLiteral("Le fichier ") + names.work + kInterrupted + QStringLiteral(" contient des ordres générés : il a été renommé en ") +
            names.final + u'.');
        return Outcome::Settled;
    } catch (const VbError& e) {
        say(QStringLiteral("Le fichier ") + names.work + kInterrupted +
            QStringLiteral(" contient des ordres générés, mais il n'a pas pu être renommé en ") + names.final + QStringLiteral(" : ") +
            e.description);
        return Outcome::Kept;
    }
}

// Looks at one entry named like a record of this data folder, under its own lock: a live run
// holds its record's.
void settleRecord(const QString& path, const files::Identity& database, const QString& folder, const ConnectionPtr& conn) {
    struct stat st;
    const int fd = openRegular(path, st);
    if (fd < 0) return;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (st.st_size > kMaxRecordBytes) return;
    files::FileLock lock;
    if (!lock.tryLockOpenFile(fd)) return;  // its run goes on, or the folder gives no locks
    QByteArray bytes(kMaxRecordBytes + 1, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    if (n < 0 || n > kMaxRecordBytes) return;
    bytes.truncate(n);
    const QMap<QString, QString> record = parseRecord(bytes);
    // A record brought from another data folder (a copy, a backup put back) or written for
    // another generation folder is not this one's to settle.
    static const QRegularExpression stemForm(QStringLiteral("^[A-Z0-9]{1,200}$"));
    const QString stem = record.value(QStringLiteral("stem"));
    if (record.value(QStringLiteral("database")) != identityText(database) || record.value(QStringLiteral("folder")) != folder ||
        !stemForm.match(stem).hasMatch())
        return;
    if (settleRun(record, GenerationNames::of(folder, stem), conn) == Outcome::Settled)
        files::removeIfStill(path, files::Identity{quint64(st.st_dev), quint64(st.st_ino)});
}

}  // namespace

WorkFileContent readWorkFile(const QByteArray& bytes) {
    WorkFileContent out;
    const char* text = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    bool inMessage = false;
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] == '?') {
            ++i;
            continue;
        }
        if (text[i] != '\'') continue;
        // One whole segment, its terminator left out.
        const QList<QByteArray> e = elementsOf(text + start, i - start);
        start = i + 1;
        const QByteArray& tag = e.first();
        if (tag == "UNH") {
            inMessage = true;
        } else if (tag == "UNT") {
            inMessage = false;
        } else if (tag == "BGM" && inMessage && e.size() > 2) {
            out.messages << WorkFileContent::Message{QString::fromLatin1(e[2]), QString()};
        } else if (tag == "DTM" && inMessage && !out.messages.isEmpty() && e.size() > 1 && e[1].startsWith("137:")) {
            out.messages.last().stamp = QString::fromLatin1(e[1].mid(4, 12));
        } else if (tag == "UNZ") {
            out.complete = start == size;
        }
    }
    return out;
}

GenerationRecord::~GenerationRecord() { keep(); }

QString GenerationRecord::prefixFor(const QString& workingDatabase) {
    const QFileInfo db(workingDatabase);
    return db.absolutePath() + u'/' + db.completeBaseName() + QStringLiteral(".generation-");
}

void GenerationRecord::create(const QString& workingDatabase, const QString& folder, const GenerationNames& names, qint64 firstOrder) {
    keep();
    const std::optional<files::Identity> database = fileIdentity(workingDatabase);
    const auto cannot = [this](const QString& path, int error) {
        keep();
        return VbError(files::errnum::PathFileAccess, QStringLiteral("Génération des ordres"),
                       QStringLiteral("Le fichier ") + path + QStringLiteral(" ne peut pas être créé : ") + files::systemErrorText(error));
    };
    if (!database) throw cannot(prefixFor(workingDatabase), errno);
    fields_.clear();
    fields_.insert(QStringLiteral("database"), identityText(*database));
    fields_.insert(QStringLiteral("folder"), trimBlanks(folder));
    fields_.insert(QStringLiteral("stem"), names.stem);
    fields_.insert(QStringLiteral("first"), QString::number(firstOrder));
    const QFileInfo db(workingDatabase);
    for (int attempt = 0;; ++attempt) {
        const QString id = QString::number(QRandomGenerator::system()->generate64(), 16);
        // Hidden while it is made: the settling reads only names that start as prefixFor() does.
        const QString making = db.absolutePath() + QStringLiteral("/.") + db.completeBaseName() + QStringLiteral(".generation-") + id;
        fd_ = ::open(QFile::encodeName(making).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            if (errno != EEXIST || attempt == 9) throw cannot(making, errno);
            continue;
        }
        path_ = making;
        try {
            lock_.lockOpenFile(fd_, 5000);
            save();
            files::renameFile(making, prefixFor(workingDatabase) + id);
            path_ = prefixFor(workingDatabase) + id;
            return;
        } catch (const VbError& e) {
            ::unlink(QFile::encodeName(making).constData());
            keep();
            if (e.number != files::errnum::FileAlreadyExists || attempt == 9)
                throw VbError(files::errnum::PathFileAccess, QStringLiteral("Génération des ordres"), e.description);
        }
    }
}

void GenerationRecord::setWork(const files::Identity& id) {
    fields_.insert(QStringLiteral("device"), QString::number(id.device));
    fields_.insert(QStringLiteral("inode"), QString::number(id.inode));
    save();
}

void GenerationRecord::setWritten(qint64 size, const QByteArray& key, const QByteArray& digest) {
    fields_.insert(QStringLiteral("size"), QString::number(size));
    fields_.insert(QStringLiteral("key"), QString::fromLatin1(key.toHex()));
    fields_.insert(QStringLiteral("digest"), QString::fromLatin1(digest.toHex()));
    save();
}

void GenerationRecord::setSummary(const files::Identity& id) {
    fields_.insert(QStringLiteral("summaryDevice"), QString::number(id.device));
    fields_.insert(QStringLiteral("summaryInode"), QString::number(id.inode));
    save();
}

void GenerationRecord::remove() {
    if (fd_ < 0) return;
    if (const auto id = files::identityOfOpen(fd_)) files::removeIfStill(path_, *id);
    keep();
}

void GenerationRecord::keep() {
    lock_.release();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Rewritten whole in place, and on the disk before the run goes on: the lock stays on the file.
void GenerationRecord::save() {
    QByteArray bytes;
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) bytes += it.key().toLatin1() + '=' + it.value().toUtf8().toPercentEncoding() + '\n';
    const bool ok = ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() && ::fsync(fd_) == 0;
    if (!ok)
        throw VbError(files::errnum::PathFileAccess, QStringLiteral("Génération des ordres"),
                      QStringLiteral("Le fichier ") + path_ + QStringLiteral(" ne peut pas être écrit : ") + files::systemErrorText(errno));
}

void settleWorkFiles(const ConnectionPtr& conn, const QString& generationFolder) {
    const QString folder = trimBlanks(generationFolder);
    if (!conn || conn->path().isEmpty() || folder.isEmpty()) return;
    const std::optional<files::Identity> database = fileIdentity(conn->path());
    if (!database) return;
    const QString prefix = GenerationRecord::prefixFor(conn->path());
    const QFileInfo start(prefix);
    QList<files::Entry> entries;
    try {
        entries = files::listFolder(start.absolutePath());
    } catch (const VbError&) {
        return;
    }
    for (const files::Entry& e : entries) {
        if (!e.name.startsWith(start.fileName()) || e.isFolder) continue;
        const QString path = start.absolutePath() + u'/' + e.name;
        // One record that cannot be read through stops neither the others nor the caller.
        QString failure;
        try {
            settleRecord(path, *database, folder, conn);
        } catch (const VbError& x) {
            failure = x.description;
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("Mémoire insuffisante");
        } catch (const std::exception& x) {
            failure = QString::fromLocal8Bit(x.what());
        }
        if (!failure.isEmpty())
            say(QStringLiteral("Le fichier ") + path + QStringLiteral(" d'une génération interrompue n'a pas pu être examiné : ") + failure +
                QStringLiteral(". Il est laissé tel quel, ainsi que les fichiers de cette génération."));
    }
}

}  // namespace vorna
