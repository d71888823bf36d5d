/*
 * Connects the program to its SQLite database files through the Jet-style connection strings the
 * rest of the program passes around, and turns engine failures into VbError values with French
 * messages and Access-like error numbers. open reads the Data Source back out of the string,
 * checks the file and opens it read-only or read-write. execute translates the Jet SQL and runs
 * each statement in turn. The transaction calls nest through level_: level 1 is a real
 * transaction, deeper levels are savepoints. Write faults, set per connection or for all
 * connections, make chosen writes throw a given error just before they run.
 */
#include "platform/db/connection.h"

#include <QFileInfo>
#include <sqlite3.h>

#include "platform/db/jetsql.h"
#include "platform/db/sqlfunctions.h"
#include "platform/db/sqlvalues.h"

namespace vorna {

namespace {
// Source of every error built here; isBusy recognizes a lock failure only by this source.
const QString kSource = QStringLiteral("Vorna.db");

// Finalizes the prepared statement when it leaves scope, also when raise throws in the middle of
// execute's loop.
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};
}  // namespace

// Example: "/d/a;b.mdb" is written as "\"/d/a;b.mdb\"", and a '"' inside the path is doubled, so
// that dataSourceOf gives back exactly the path.
QString jetConnectionString(const QString& fullPath) {
    // A path that would end the value early is quoted; any other is written as it is.
    QString source = fullPath;
    // A ';' would end the value, a leading quote would be read as quoting, and leading or trailing
    // blanks would be trimmed away by dataSourceOf.
    if (source.contains(u';') || source.startsWith(u'\'') || source.startsWith(u'"') || source != source.trimmed())
        source = u'"' + QString(source).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password='';User ID=Admin;Data Source=") + source +
           QStringLiteral(
               ";Mode=Share Deny None;Extended Properties='';Jet OLEDB:System database='';Jet OLEDB:Registry Path='';"
               "Jet OLEDB:Database Password='TOMBELIN';Jet OLEDB:Engine Type=4;Jet OLEDB:Database Locking Mode=0;"
               "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database "
               "Password='';Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't "
               "Copy Locale on Compact=False;Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False");
}

// Example: "A=1;Data Source=\"x;y\";B=2" gives key A with value 1, then key Data Source, whose
// quoted value x;y is returned. It returns at the first Data Source key, matched
// case-insensitively.
QString dataSourceOf(const QString& connectionString) {
    // key=value pairs separated by ';'; a value may be quoted ('…' or "…", quotes doubled inside).
    const QString& s = connectionString;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const int eq = int(s.indexOf(u'=', i));
        const int semi = int(s.indexOf(u';', i));
        if (eq < 0) break;
        // The whole part up to its ';' is skipped, so its text never becomes part of a key.
        if (semi >= 0 && semi < eq) {  // a part without '='
            i = semi + 1;
            continue;
        }
        const QString key = s.mid(i, eq - i).trimmed();
        int j = eq + 1;
        while (j < n && s[j] == u' ') ++j;
        QString value;
        if (j < n && (s[j] == u'\'' || s[j] == u'"')) {
            const QChar q = s[j++];
            while (j < n) {
                if (s[j] == q) {
                    // A doubled quote stands for one quote character inside the value.
                    if (j + 1 < n && s[j + 1] == q) { value += q; j += 2; continue; }
                    ++j;
                    break;
                }
                value += s[j++];
            }
            // Any text between the closing quote and the next ';' is dropped.
            const int next = int(s.indexOf(u';', j));
            i = next < 0 ? n : next + 1;
        } else {
            const int next = int(s.indexOf(u';', j));
            value = s.mid(j, (next < 0 ? n : next) - j).trimmed();
            i = next < 0 ? n : next + 1;
        }
        if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0) return value;
    }
    // No Data Source key: open then throws its "introuvable" error.
    return QString();
}

// ---- write faults ------------------------------------------------------------------------

namespace {
// Counterpart of the per-connection WriteFault, shared by every Connection in the process.
struct GlobalFault {
    int skip = 0;
    int count = 0;
    VbError error{0, QString(), QString()};
};
GlobalFault& globalFault() {
    static GlobalFault f;
    return f;
}
}  // namespace

// Example: skip 1, count 2: the first write passes, the next two throw, and later writes pass.
bool Connection::WriteFault::due() {
    if (count <= 0) return false;
    if (skip > 0) {
        --skip;
        return false;
    }
    --count;
    return true;
}

void Connection::failWrites(const VbError& e, int count, int skip) { fault_ = WriteFault{skip, count, e}; }

void Connection::failWritesEverywhere(const VbError& e, int count, int skip) { globalFault() = GlobalFault{skip, count, e}; }

void Connection::clearWriteFaults() { fault_ = WriteFault{}; }

void Connection::clearAllWriteFaults() { globalFault() = GlobalFault{}; }

// The connection's own fault is checked first; when it throws, the shared counters are left
// untouched for that write.
void Connection::beforeWrite() {
    if (fault_.due()) throw fault_.error;
    GlobalFault& g = globalFault();
    if (g.count > 0) {
        if (g.skip > 0) {
            --g.skip;
        } else {
            --g.count;
            throw g.error;
        }
    }
}

// ---- connection ----------------------------------------------------------------------------

Connection::Connection() = default;

Connection::~Connection() { close(); }

// The raw code is kept in nativeError so that isBusy can read it after the error has been thrown.
VbError Connection::error(int code, const QString& context) const {
    VbError e = describe(code, context);
    e.nativeError = code;
    return e;
}

// Masks an extended code down to its primary code, so every BUSY or LOCKED variant counts.
// Startup's purge uses this to give up quietly instead of ending the start.
bool Connection::isBusy(const VbError& e) {
    const long primary = e.nativeError & 0xff;
    return e.source == kSource && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

// Chooses the message by primary code. All access, read-only, lock and I/O failures share
// AccessDenied, which Startup::reportFatal shows as a message about access plus this text.
VbError Connection::describe(int code, const QString& context) const {
    const QString file = path_;
    const QString detail = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
    auto with = [&](const QString& text) { return context.isEmpty() ? text : text + QStringLiteral(" (") + context + u')'; };
    switch (code & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return VbError(err::AccessDenied, kSource,
                       with(QStringLiteral("Impossible d'ouvrir le fichier '%1' : vous n'avez pas l'autorisation d'accéder "
                                           "à ses données, ou il est ouvert en mode exclusif.").arg(file)));
    case SQLITE_READONLY:
        return VbError(err::AccessDenied, kSource,
                       with(QStringLiteral("Impossible de mettre à jour : le fichier '%1' est en lecture seule.").arg(file)));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return VbError(err::AccessDenied, kSource,
                       with(QStringLiteral("Impossible de mettre à jour le fichier '%1' : il est verrouillé par un autre "
                                           "utilisateur.").arg(file)));
    case SQLITE_IOERR:
        return VbError(err::AccessDenied, kSource,
                       with(QStringLiteral("Erreur de lecture ou d'écriture sur le fichier '%1'.").arg(file)));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return VbError(err::UnrecognizedDatabase, kSource,
                       with(QStringLiteral("Le fichier '%1' n'est pas une base de données, ou il est endommagé.").arg(file)));
    case SQLITE_FULL:
        return VbError(err::DatabaseError, kSource,
                       with(QStringLiteral("Le disque est plein : impossible d'écrire dans le fichier '%1'.").arg(file)));
    case SQLITE_CONSTRAINT:
        // Extended codes are compared whole here; they exist only because open turns extended
        // result codes on.
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
            return VbError(err::DatabaseError, kSource,
                           with(QStringLiteral("Les modifications n'ont pas été faites dans le fichier '%1' : elles créeraient "
                                               "des doublons dans la clé de la table (%2).").arg(file, detail)));
        if (code == SQLITE_CONSTRAINT_NOTNULL)
            return VbError(err::DatabaseError, kSource,
                           with(QStringLiteral("Un champ obligatoire est vide dans le fichier '%1' (%2).").arg(file, detail)));
        return VbError(err::DatabaseError, kSource,
                       with(QStringLiteral("Une règle de la table refuse la modification dans le fichier '%1' (%2).").arg(file, detail)));
    default:
        // A table or a column that the file does not have (a database that is not one of this
        // program's): said in French, with its name.
        if (detail.startsWith(QLatin1String("no such table: ")))
            return VbError(err::DatabaseError, kSource,
                           with(QStringLiteral("La table « %1 » est introuvable dans le fichier '%2'.").arg(detail.mid(15), file)));
        if (detail.startsWith(QLatin1String("no such column: ")))
            return VbError(err::DatabaseError, kSource,
                           with(QStringLiteral("Le champ « %1 » est introuvable dans le fichier '%2'.").arg(detail.mid(16), file)));
        return VbError(err::DatabaseError, kSource,
                       with(QStringLiteral("Erreur de la base de données '%1' : %2").arg(file, detail)));
    }
}

void Connection::raise(int code, const QString& context) const { throw error(code, context); }

// Order matters: any previous handle is closed first, then the path is checked for existing, being
// a folder and being empty, and only then is the engine asked to open it.
void Connection::open(const QString& connectionString, const QString&, const QString&) {
    close();
    connectionString_ = connectionString;
    path_ = dataSourceOf(connectionString);
    const QFileInfo info(path_);
    if (path_.isEmpty() || !info.exists())
        throw VbError(err::AccessDenied, kSource, QStringLiteral("Fichier '%1' introuvable.").arg(path_));
    path_ = info.absoluteFilePath();
    if (info.isDir()) raise(SQLITE_CANTOPEN);
    // An empty file would become a database at the first write: it is none.
    if (info.size() == 0) raise(SQLITE_NOTADB);
    // A file without the owner's write bit, or one this process cannot write, is opened read-only,
    // so that a write fails with SQLITE_READONLY and its message.
    readOnly_ = !(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable();
    const int flags = (readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails; it is closed before raising.
        sqlite3_close_v2(db);
        raise(rc);
    }
    db_ = db;
    // Needed by describe to tell a UNIQUE or PRIMARYKEY violation from a NOTNULL one.
    sqlite3_extended_result_codes(db_, 1);
    // Applies a timeout set through setBusyTimeout before the connection was opened.
    sqlite3_busy_timeout(db_, busyTimeout_);
    int r = registerSqlFunctions(db_);
    // Read the schema now, so that a file that is not a database fails here and not later.
    if (r == SQLITE_OK) r = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // No write-ahead log beside the file: the program copies and renames its database files.
    if (r == SQLITE_OK && !readOnly_) r = sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    // The error is built before close, since close drops the handle whose message it reads; the
    // connection is left closed.
    if (r != SQLITE_OK) {
        const VbError e = error(r);
        close();
        throw e;
    }
}

void Connection::close() {
    if (db_) {
        sqlite3_close_v2(db_);  // an open transaction is rolled back
        db_ = nullptr;
    }
    // Any transaction depth is forgotten together with the handle.
    level_ = 0;
}

bool Connection::isOpen() const { return db_ != nullptr; }

QString Connection::connectionString() const { return connectionString_; }

QString Connection::path() const { return path_; }

sqlite3* Connection::handle() const { return db_; }

// The value is kept, so a later open applies it too.
void Connection::setBusyTimeout(int milliseconds) {
    busyTimeout_ = milliseconds;
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

// Parameters are used in order across all the statements of the text, and missing ones are bound
// as Null. The count returned is the last statement's: "update …; select …" returns 0.
int Connection::execute(const QString& sql, const QList<Value>& params) {
    if (!db_) throw VbError(err::OperationNotAllowed, kSource, QStringLiteral("La connexion est fermée."));
    const QByteArray text = jetsql::translate(sql).toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    int changes = 0;
    int nextParam = 0;
    while (tail < end) {
        Statement s;
        const char* rest = nullptr;
        int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &s.st, &rest);
        if (rc != SQLITE_OK) raise(rc, sql);
        tail = rest;
        // The remaining text held no statement (blanks, a lone ';').
        if (!s.st) continue;  // blanks or a lone ';'
        const int count = sqlite3_bind_parameter_count(s.st);
        for (int i = 1; i <= count; ++i) {
            rc = detail::bindValue(s.st, i, nextParam < params.size() ? params[nextParam] : Value::null());
            ++nextParam;
            if (rc != SQLITE_OK) raise(rc, sql);
        }
        // Only statements that can write reach the fault injection, after their parameters are
        // bound.
        if (!sqlite3_stmt_readonly(s.st)) beforeWrite();
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) raise(sqlite3_extended_errcode(db_), sql);
        changes = sqlite3_stmt_readonly(s.st) ? 0 : sqlite3_changes(db_);
    }
    return changes;
}

// Example: at level 0 it issues BEGIN DEFERRED and returns 1; at level 1 it issues SAVEPOINT
// vorna_2 and returns 2. serial_ counts outermost transactions only.
int Connection::beginTrans() {
    if (!db_) throw VbError(err::OperationNotAllowed, kSource, QStringLiteral("La connexion est fermée."));
    // Autocommit while level_ is above 0 means the engine already ended the transaction; that
    // transaction counts as undone and a new outermost one starts.
    if (level_ > 0 && sqlite3_get_autocommit(db_)) {  // the engine ended it (a failed commit)
        level_ = 0;
        ++undone_;
    }
    // Deferred: an open transaction takes no lock until it reads or writes, so other
    // connections on the same file keep working.
    const QByteArray sql = level_ == 0 ? QByteArray("BEGIN DEFERRED") : "SAVEPOINT vorna_" + QByteArray::number(level_ + 1);
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(sqlite3_extended_errcode(db_));
    if (level_ == 0) ++serial_;
    return ++level_;
}

void Connection::commitTrans() {
    if (!db_ || level_ == 0)
        throw VbError(err::OperationNotAllowed, kSource, QStringLiteral("Aucune transaction n'est en cours."));
    // Same test as in beginTrans: the caller is told the work is lost instead of getting a COMMIT
    // that would fail.
    if (sqlite3_get_autocommit(db_)) {  // rolled back by the engine already
        level_ = 0;
        ++undone_;
        throw VbError(err::DatabaseError, kSource,
                      QStringLiteral("La transaction sur le fichier '%1' a été annulée par le moteur de base de données.").arg(path_));
    }
    // Example: at level 2 this is RELEASE vorna_2, which folds the savepoint into the enclosing
    // transaction.
    const QByteArray sql = level_ == 1 ? QByteArray("COMMIT") : "RELEASE vorna_" + QByteArray::number(level_);
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(sqlite3_extended_errcode(db_));
    --level_;
}

void Connection::rollbackTrans() {
    if (!db_ || level_ == 0)
        throw VbError(err::OperationNotAllowed, kSource, QStringLiteral("Aucune transaction n'est en cours."));
    // Counted at every level, nested savepoints included.
    ++undone_;
    if (sqlite3_get_autocommit(db_)) {  // nothing left to undo
        level_ = 0;
        return;
    }
    const QByteArray name = "vorna_" + QByteArray::number(level_);
    // ROLLBACK TO leaves the savepoint open, so RELEASE follows to remove it and keep the names
    // matched to level_.
    const QByteArray sql = level_ == 1 ? QByteArray("ROLLBACK") : "ROLLBACK TO " + name + "; RELEASE " + name;
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(sqlite3_extended_errcode(db_));
    --level_;
}

int Connection::transactionLevel() const { return level_; }

qint64 Connection::dataVersion() {
    if (!db_) throw VbError(err::OperationNotAllowed, kSource, QStringLiteral("La connexion est fermée."));
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr);
    qint64 version = -1;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (version < 0) raise(sqlite3_extended_errcode(db_), QStringLiteral("PRAGMA data_version"));
    return version;
}

// Total of rows changed through this connection since it was opened; 0 while it is closed.
qint64 Connection::changeCount() const { return db_ ? sqlite3_total_changes64(db_) : 0; }

// Throws when the open fails; the half-made connection is then released, and its destructor closes
// it.
ConnectionPtr openConnection(const QString& connectionString) {
    auto c = std::make_shared<Connection>();
    c->open(connectionString);
    return c;
}

}  // namespace vorna
