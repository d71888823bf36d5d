/*
 * Sets up a throwaway start folder for tests. The constructor copies the built template and
 * reference databases into a fresh temporary folder, and the working database is copied from the
 * template only when a test asks for it. Connections are opened by file name through connection
 * strings. Orders go in either one at a time, as default columns with overrides, or in bulk
 * through one prepared statement inside a single transaction. enter() changes the process's
 * current folder, and the destructor restores the folder that was current before the first call.
 */
#include "common/tempstartfolder.h"

#include "platform/db/sqlvalues.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include <stdexcept>

#include "platform/clock.h"

namespace vorna::test {

namespace {

// The old file is removed first because QFile::copy does not overwrite an existing file. A failed
// copy throws, so a test never runs against a stale database.
void copyReplacing(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) throw std::runtime_error(("cannot copy " + from + " to " + to).toStdString());
    // A copy keeps the source's permissions; tests change them on purpose only.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Every order inserted by insertOrder starts from these columns. dateCreation comes from
// Clock::now(), so a test that pins the clock gets a fixed creation date.
TempStartFolder::Fields defaultOrder() {
    return {{"typeOper", 0},
            {"devPaiement", "EUR"},
            {"devOrdre", "EUR"},
            {"montant", Decimal(10000, 2)},
            {"urgent", false},
            {"refInterne", "REF"},
            {"dateCreation", Clock::now()},
            {"identBE1", "BENEFICIAIRE"},
            {"motif1", "FACTURE"},
            {"frais", 0},
            {"avisBenefType", 0},
            {"residentOY", true},
            {"nbDeci", 2}};
}

}  // namespace

// Throws when QTemporaryDir could not create its folder. Both databases keep their shipped names.
TempStartFolder::TempStartFolder() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    copyBuiltDatabase(QStringLiteral("Vorna.mdb"), QStringLiteral("Vorna.mdb"));
    copyBuiltDatabase(QStringLiteral("ParVorna.mdb"), QStringLiteral("ParVorna.mdb"));
}

TempStartFolder::~TempStartFolder() {
    if (!previousCurrent_.isEmpty()) QDir::setCurrent(previousCurrent_);
}

QString TempStartFolder::path() const { return dir_.path(); }

QString TempStartFolder::filePath(const QString& name) const { return dir_.filePath(name); }

QString TempStartFolder::connectionString(const QString& name) const { return jetConnectionString(filePath(name)); }

// The current folder is recorded only on the first call. Repeated calls therefore still let the
// destructor return to the folder that was current before any of them.
void TempStartFolder::enter() {
    if (previousCurrent_.isEmpty()) previousCurrent_ = QDir::currentPath();
    QDir::setCurrent(path());
}

QString TempStartFolder::copyBuiltDatabase(const QString& builtName, const QString& name) {
    copyReplacing(QStringLiteral(VORNA_BUILT_DATA_DIR "/") + builtName, filePath(name));
    return filePath(name);
}

QString TempStartFolder::createWorkingDatabase() {
    copyReplacing(filePath(QStringLiteral("Vorna.mdb")), filePath(QStringLiteral("VornaW.mdb")));
    return filePath(QStringLiteral("VornaW.mdb"));
}

QString TempStartFolder::createOldWorkingDatabase() {
    return copyBuiltDatabase(QStringLiteral("VornaOld.mdb"), QStringLiteral("VornaW.mdb"));
}

ConnectionPtr TempStartFolder::openWorking() const { return openConnection(connectionString(QStringLiteral("VornaW.mdb"))); }

ConnectionPtr TempStartFolder::openReference() const {
    return openConnection(connectionString(QStringLiteral("ParVorna.mdb")));
}

// Override names match default columns case-insensitively; an override replaces the value but the
// default's spelling of the name is kept. For example, {"REFINTERNE", "X"} changes refInterne in
// place, and a name with no match is appended. If the same name appears twice in fields, the later
// value wins.
qint64 TempStartFolder::insertOrder(const ConnectionPtr& c, const Fields& fields) {
    Fields all = defaultOrder();
    for (const auto& [name, value] : fields) {
        bool replaced = false;
        for (auto& f : all)
            if (f.first.compare(name, Qt::CaseInsensitive) == 0) {
                f.second = value;
                replaced = true;
            }
        if (!replaced) all.append({name, value});
    }
    QStringList names, marks;
    QList<Value> values;
    for (const auto& [name, value] : all) {
        names << name;
        marks << QStringLiteral("?");
        values << value;
    }
    // One "?" placeholder per column, bound in the same order as the names. The returned id is the
    // rowid that SQLite reports for this insert on the same handle.
    c->execute(QStringLiteral("INSERT INTO Ordres (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')), values);
    return sqlite3_last_insert_rowid(c->handle());
}

// Only the first column of the first row is read; any further rows are ignored.
QString TempStartFolder::storedText(const ConnectionPtr& c, const QString& sql, const QList<Value>& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c->handle(), sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return QStringLiteral("<error>");
    for (int i = 0; i < params.size(); ++i) detail::bindValue(st, i + 1, params[i]);
    QString out = QStringLiteral("<none>");
    if (sqlite3_step(st) == SQLITE_ROW)
        out = sqlite3_column_type(st, 0) == SQLITE_NULL ? QStringLiteral("<null>")
                                                         : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// Trace for i = 3: the order currency is USD, the amount is 3.75, the order is pending with a Null
// dateGener, and it was created 60 × (count − 3) seconds before now. For i = 10, the order is EUR,
// generated, with dateGener equal to its creation text. The row with i = count is the newest.
void TempStartFolder::insertOrders(const ConnectionPtr& c, int count) {
    sqlite3* db = c->handle();
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "INSERT INTO Ordres (typeOper, devPaiement, devOrdre, montant, urgent, refInterne, dateCreation, identBE1, motif1,"
        " frais, avisBenefType, residentOY, nbDeci, genere, dateGener) VALUES (0, 'EUR', ?, ?, ?, ?, ?, ?, 'FACTURE', 0, 0, 1,"
        " 2, ?, ?)";
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    const QDateTime base = Clock::now();
    for (int i = 1; i <= count; ++i) {
        const QByteArray ref = "REF" + QByteArray::number(i);
        const QByteArray created = storedDateTime(base.addSecs(-60 * qint64(count - i))).toLatin1();
        const QByteArray benef = "BENEFICIAIRE " + QByteArray::number(i % 997);
        const bool generated = i % 10 == 0;
        sqlite3_bind_text(st, 1, i % 3 ? "EUR" : "USD", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 2, i * 1.25);
        sqlite3_bind_int(st, 3, i % 7 == 0);
        sqlite3_bind_text(st, 4, ref.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, created.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, benef.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 7, generated);
        if (generated) sqlite3_bind_text(st, 8, created.constData(), -1, SQLITE_TRANSIENT);
        else sqlite3_bind_null(st, 8);
        // A failed step finalizes the statement and rolls back before throwing, so no partial
        // batch stays in the database.
        if (sqlite3_step(st) != SQLITE_DONE) {
            sqlite3_finalize(st);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw std::runtime_error(sqlite3_errmsg(db));
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace vorna::test
