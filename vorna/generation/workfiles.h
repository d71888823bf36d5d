#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include "platform/db/connection.h"
#include "platform/files/filelock.h"
#include "platform/files/files.h"

namespace vorna {

// What a payment file says of its orders: the reference (BGM) and the stamp (DTM+137) of each
// message, as far as the file goes.
struct WorkFileContent {
    struct Message {
        QString refInterne;  // released characters restored; a colon of the order's reference reads as a blank
        QString stamp;       // the DTM+137 stamp as written, "yyMMddHHmmss"; empty when the file ends before it
    };
    QList<Message> messages;
    bool complete = false;  // the interchange runs to its UNZ
};
WorkFileContent readWorkFile(const QByteArray& bytes);

struct GenerationNames;

// What a run of this data folder keeps beside the working database while it is not over: which
// working database and generation folder it ran on, its stem and first order, then which file its
// work file is (device and inode), its size and digest once it is whole on disk, and which file
// its summary page is. The record is locked while its run lives, and goes when the run ends; a
// record left behind (the program killed, or a rename refused after the commit) lets a later run
// settle that work file, and that file only. The key of its digest is in the record, which every
// user of the data folder reads: the digest tells a file changed since it was written, not a
// forgery by someone who reads the record.
class GenerationRecord {
public:
    GenerationRecord() = default;
    ~GenerationRecord();
    GenerationRecord(const GenerationRecord&) = delete;
    GenerationRecord& operator=(const GenerationRecord&) = delete;

    // Writes a new record beside `workingDatabase` (before the work file is made). It is made,
    // locked and written under a name the settling does not read, and only then takes its own
    // name: no settling ever sees it unlocked. Locked until it is removed or the object goes.
    // Throws VbError when it cannot be written.
    void create(const QString& workingDatabase, const QString& folder, const GenerationNames& names, qint64 firstOrder);
    void setWork(const files::Identity& id);
    void setWritten(qint64 size, const QByteArray& key, const QByteArray& digest);
    void setSummary(const files::Identity& id);
    // The run is over: the record goes (its lock with it).
    void remove();
    // The record stays for a later run to settle; its lock goes.
    void keep();
    bool isOpen() const { return fd_ >= 0; }

    // The name of every record of a data folder starts so, after the working database's name
    // without its extension: "VornaW.generation-".
    static QString prefixFor(const QString& workingDatabase);

private:
    void save();

    int fd_ = -1;
    QString path_;
    QMap<QString, QString> fields_;
    files::FileLock lock_;
};

// Settles the work files (".e9_") that runs of this data folder left behind, as their records
// say (records of live runs are locked and left alone). Nothing is taken from a record as a
// path: the files are named from `generationFolder` and the run's stem, and a record of another
// working database or of another generation folder is left as it is. A work file that is still
// the file the record names, whole and unchanged since it was written, takes its final name when
// its orders are generated in this working database, and goes with its summary page when they
// are not (its run never committed). A work file that is not provably the record's (another file
// in its place, a file changed since, one a live run holds) is never renamed nor deleted. Each
// settled file is said in a message box; a record that cannot be read through is said and left,
// and the settling goes on: it throws nothing.
void settleWorkFiles(const ConnectionPtr& conn, const QString& generationFolder);

}  // namespace vorna
