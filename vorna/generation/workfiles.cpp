#include "generation/workfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <fcntl.h>
#include <unistd.h>

#include "generation/generation.h"
#include "generation/orderfile.h"
#include "platform/db/recordset.h"
#include "platform/dialogs.h"
#include "platform/files/filelock.h"
#include "platform/files/files.h"
#include "platform/vberror.h"

namespace vorna {

namespace {

// The elements of one segment, split on "+" and with the release character "?" taken away.
QStringList elementsOf(const QString& segment) {
    QStringList out{QString()};
    for (qsizetype i = 0; i < segment.size(); ++i) {
        const QChar c = segment[i];
        if (c == u'?' && i + 1 < segment.size())
            out.last() += segment[++i];
        else if (c == u'+')
            out << QString();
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

// Takes one of `key` from the counts; false when none is left.
bool take(QHash<QString, int>& counts, const QString& key) {
    auto it = counts.find(key);
    if (it == counts.end() || *it == 0) return false;
    --*it;
    return true;
}

// Whether the run that wrote the file committed: every message of the whole file stands for a
// generated order of this database with the stamp of its message. A run commits all its orders
// or none.
bool ordersGenerated(const WorkFileContent& content, const ConnectionPtr& conn) {
    if (content.messages.isEmpty() || !content.complete) return false;
    QHash<QString, int> generated;
    Recordset rs;
    rs.open(QStringLiteral("select refInterne, dateGener from Ordres where genere <> 0"), conn, CursorType::ForwardOnly,
            LockType::ReadOnly);
    for (; !rs.eof(); rs.moveNext())
        if (!rs.value(1).isNull()) ++generated[fileRef(rs.value(0).toText()) + u'\n' + storedDateTime(rs.value(1).toDateTime())];
    rs.close();
    for (const WorkFileContent::Message& m : content.messages)
        if (!m.stamp.isValid() || !take(generated, m.refInterne + u'\n' + storedDateTime(m.stamp))) return false;
    return true;
}

const QString kInterrupted = QStringLiteral(" laissé par une génération interrompue");

QByteArray digestOf(const QByteArray& bytes, const QByteArray& key) {
    files::ContentDigest d(key);
    d.add(bytes.constData(), bytes.size());
    return d.result();
}

// Settles one work file that its record proves to be that run's: false when the record must
// stay (a rename refused: the next run tries again).
bool settle(const QMap<QString, QString>& record, const files::Identity& work, const ConnectionPtr& conn) {
    const QString workFile = record.value(QStringLiteral("work"));
    const QString finalFile = record.value(QStringLiteral("final"));
    const auto removeSummary = [&] {
        if (record.contains(QStringLiteral("summaryInode")))
            files::removeIfStill(record.value(QStringLiteral("summary")),
                                 files::Identity{record.value(QStringLiteral("summaryDevice")).toULongLong(),
                                                 record.value(QStringLiteral("summaryInode")).toULongLong()});
    };
    const auto say = [](const QString& text) {
        msgBox(text, MsgButtons::OK, MsgIcon::Information, OrderFileGeneration::QuestionTitle);
    };
    const QString deletedText = QStringLiteral("Le fichier ") + workFile + kInterrupted +
                                QStringLiteral(" a été supprimé : ses ordres n'ont pas été générés et restent en attente.");
    if (!record.contains(QStringLiteral("digest"))) {
        // The run ended while it wrote the file, before it could commit anything.
        if (files::removeIfStill(workFile, work)) {
            removeSummary();
            say(deletedText);
        }
        return true;
    }
    // The bytes are read from the file the record names, never through a link.
    QByteArray bytes;
    bool same = false;
    const int fd = ::open(QFile::encodeName(workFile).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    QFile f;
    if (files::identityOfOpen(fd) == work && f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        bytes = f.readAll();
        same = bytes.size() == record.value(QStringLiteral("size")).toLongLong() &&
               digestOf(bytes, QByteArray::fromHex(record.value(QStringLiteral("key")).toLatin1())).toHex() ==
                   record.value(QStringLiteral("digest")).toLatin1();
    } else {
        ::close(fd);
    }
    if (!same) {
        say(QStringLiteral("Le fichier ") + workFile + kInterrupted +
            QStringLiteral(" a été modifié ou remplacé depuis son écriture : il est laissé tel quel, ni renommé ni supprimé."));
        return true;
    }
    if (!ordersGenerated(readWorkFile(bytes), conn)) {
        try {
            files::deleteFile(workFile);
            removeSummary();
            say(deletedText);
        } catch (const VbError& e) {
            say(QStringLiteral("Le fichier ") + workFile + kInterrupted + QStringLiteral(" n'a pas pu être supprimé : ") + e.description);
            return false;
        }
        return true;
    }
    try {
        files::renameFile(workFile, finalFile);
        say(QStringLiteral("Le fichier ") + workFile + kInterrupted + QStringLiteral(" contient des ordres générés : il a été renommé en ") + finalFile + u'.');
        return true;
    } catch (const VbError& e) {
        say(QStringLiteral("Le fichier ") + workFile + kInterrupted +
            QStringLiteral(" contient des ordres générés, mais il n'a pas pu être renommé en ") + finalFile + QStringLiteral(" : ") +
            e.description);
        return false;
    }
}

// A record as its run wrote it: "key=value" lines, values percent-encoded.
QMap<QString, QString> parseRecord(const QByteArray& bytes) {
    QMap<QString, QString> out;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) out.insert(QString::fromLatin1(line.left(eq)), QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1))));
    }
    return out;
}

}  // namespace

WorkFileContent readWorkFile(const QByteArray& bytes) {
    WorkFileContent out;
    const QString text = QString::fromLatin1(bytes);
    qsizetype start = 0;
    bool inMessage = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'?') {
            ++i;
            continue;
        }
        if (text[i] != u'\'') continue;
        // One whole segment, its terminator left out.
        const QStringList e = elementsOf(text.mid(start, i - start));
        start = i + 1;
        const QString tag = e.first();
        if (tag == QLatin1String("UNH")) {
            inMessage = true;
        } else if (tag == QLatin1String("UNT")) {
            inMessage = false;
        } else if (tag == QLatin1String("BGM") && inMessage && e.size() > 2) {
            out.messages << WorkFileContent::Message{e[2], QDateTime()};
        } else if (tag == QLatin1String("DTM") && inMessage && !out.messages.isEmpty() && e.size() > 1 &&
                   e[1].startsWith(QLatin1String("137:"))) {
            out.messages.last().stamp =
                QDateTime::fromString(QStringLiteral("20") + e[1].mid(4, 12), QStringLiteral("yyyyMMddHHmmss"));
        } else if (tag == QLatin1String("UNZ")) {
            out.complete = start == text.size();
        }
    }
    return out;
}

GenerationRecord::~GenerationRecord() { keep(); }

QString GenerationRecord::prefixFor(const QString& workingDatabase) {
    const QFileInfo db(workingDatabase);
    return db.absolutePath() + u'/' + db.completeBaseName() + QStringLiteral(".generation-");
}

void GenerationRecord::create(const QString& workingDatabase, const GenerationNames& names) {
    keep();
    fields_.clear();
    fields_.insert(QStringLiteral("work"), names.work);
    fields_.insert(QStringLiteral("final"), names.final);
    fields_.insert(QStringLiteral("summary"), names.summaryPage);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        path_ = prefixFor(workingDatabase) + QString::number(QRandomGenerator::system()->generate64(), 16);
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0 && (errno != EEXIST || attempt == 9))
            throw VbError(files::errnum::PathFileAccess, QStringLiteral("Génération des ordres"),
                          QStringLiteral("Le fichier ") + path_ + QStringLiteral(" ne peut pas être créé : ") + files::systemErrorText(errno));
    }
    lock_.lockOpenFile(fd_, 5000);
    save();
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

// The records are looked at one by one under their own lock: a live run holds its record's.
void settleWorkFiles(const ConnectionPtr& conn) {
    if (!conn || conn->path().isEmpty()) return;
    const QString prefix = GenerationRecord::prefixFor(conn->path());
    const QFileInfo start(prefix);
    QList<files::Entry> entries;
    try {
        entries = files::listFolder(start.absolutePath());
    } catch (const VbError&) {
        return;
    }
    for (const files::Entry& e : entries) {
        if (!e.name.startsWith(start.fileName())) continue;
        const QString path = start.absolutePath() + u'/' + e.name;
        if (!files::regularFile(path)) continue;
        files::FileLock lock;
        if (!lock.tryLock(path)) continue;  // its run goes on, or the folder gives no locks
        QFile f(path);
        const QMap<QString, QString> record = f.open(QIODevice::ReadOnly) ? parseRecord(f.readAll()) : QMap<QString, QString>();
        f.close();
        const QString work = record.value(QStringLiteral("work"));
        const std::optional<files::Identity> now = files::identityOf(work);
        const files::Identity recorded{record.value(QStringLiteral("device")).toULongLong(), record.value(QStringLiteral("inode")).toULongLong()};
        // A record that names no file, or a file that is not the one its run made, leaves the
        // file as it is.
        bool done = true;
        if (!work.isEmpty() && now && record.contains(QStringLiteral("inode")) && *now == recorded) done = settle(record, recorded, conn);
        if (const std::optional<files::Identity> self = files::identityOf(path); done && self) files::removeIfStill(path, *self);
    }
}

}  // namespace vorna
