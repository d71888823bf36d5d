// Recordsets: navigation, fields, edits written back, the record-change events, aliases,
// find and sort.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <sqlite3.h>

#include <functional>

#include "common/errorof.h"
#include "common/tempstartfolder.h"
#include "platform/clock.h"
#include "orderlist/startup.h"
#include "platform/db/recordset.h"

using namespace vorna;
using vorna::test::TempStartFolder;
using vorna::test::errorOf;

namespace {

// What a column holds in the file, read with plain SQL ("<null>" for Null).
QString stored(const ConnectionPtr& c, const QString& sql) { return TempStartFolder::storedText(c, sql); }

// Records the events in order and lets a test act inside them.
struct Recorder : RecordsetEvents {
    // One entry per event, in firing order, so tests compare whole sequences by QStringList
    // equality.
    QStringList log;
    // Optional hook run inside willChangeRecord after logging; it may edit the row or set the
    // status to Cancel, which the cancelled-update test relies on.
    std::function<void(EventReason, EventStatus&, Recordset&)> onWill;
    // Optional hook run after recordChangeComplete has logged; the add-new handler uses it to fill
    // the new row.
    std::function<void(EventReason, Recordset&)> onComplete;
    // Error number of the latest completion event, 0 when it carried no error.
    long lastError = 0;

    // Only the three reasons the tests check get names; any other reason is logged as its integer,
    // so an unexpected one still shows in a failed comparison.
    static QString name(EventReason r) {
        switch (r) {
        case EventReason::AddNew: return QStringLiteral("AddNew");
        case EventReason::Update: return QStringLiteral("Update");
        case EventReason::Delete: return QStringLiteral("Delete");
        default: return QString::number(int(r));
        }
    }
    void willChangeRecord(EventReason r, EventStatus& status, Recordset& rs) override {
        log << QStringLiteral("will ") + name(r);
        if (onWill) onWill(r, status, rs);
    }
    // Logs reason, error number (0 without error) and the integer status, giving entries such as
    // "complete Update 0 1" that tests match exactly.
    void recordChangeComplete(EventReason r, const VbError* e, EventStatus status, Recordset& rs) override {
        lastError = e ? e->number : 0;
        log << QStringLiteral("complete %1 %2 %3").arg(name(r)).arg(e ? e->number : 0).arg(int(status));
        if (onComplete) onComplete(r, rs);
    }
    // Logs navigation only; the row-moving test counts these entries.
    void moveComplete(Recordset&) override { log << QStringLiteral("move"); }
};

class Recordsets : public ::testing::Test {
protected:
    // Pins the clock so dates written by defaults and handlers are fixed and can be compared with
    // exact stored text, then opens a fresh working database for each test.
    void SetUp() override {
        Clock::pin(QDateTime(QDate(2026, 12, 8), QTime(10, 0, 0)));
        folder.createWorkingDatabase();
        conn = folder.openWorking();
    }
    void TearDown() override {
        // Unpins the clock and clears injected write failures so one test's fault cannot reach the
        // next.
        Clock::pin(QDateTime());
        Connection::clearAllWriteFaults();
    }
    // Inserts an order with the given overrides and returns its number; numbers are consecutive,
    // which tests use as before + 1 or second - 1.
    qint64 order(const TempStartFolder::Fields& f = {}) { return TempStartFolder::insertOrder(conn, f); }
    // Walks from the first row to eof, so on return the recordset sits at eof and callers must
    // reposition.
    QList<qint64> ids(Recordset& rs, const QString& field = QStringLiteral("idOrdre")) {
        QList<qint64> out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.value(field).toInt();
        return out;
    }

    TempStartFolder folder;
    ConnectionPtr conn;
};

// The main list's query: aliased, accented column names and a newest-first order, so tests
// exercise lookup and writes through aliases over a reversed source.
const QString kListQuery = QStringLiteral(
    "select idOrdre as Numéro, format(dateCreation,'dd/mm/YYYY HH:MM') as `Date de Création`,Montant, devOrdre as "
    "`Devise de l'ordre`, devPaiement as `Devise de Paiement`, refInterne as `Référence Interne`,identBE1 as "
    "`Bénéficiaire`, format(dateGener,'dd/mm/YYYY HH:MM') as `Génération`, nbDeci, urgent from Ordres Order by idOrdre DESC");
// Brings idModele and description twice, once under an alias and once through *, so two fields
// stand for the same column.
const QString kTemplateQuery =
    QStringLiteral("select idModele as `Code`, description as `Description`, * from Modeles Order by idModele");

}  // namespace

TEST_F(Recordsets, AnEmptyTableIsAtBothEndsAndKeepsItsColumnsInOrder) {
    Recordset rs;
    rs.open(QStringLiteral("ParamRef"), conn);
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.absolutePosition(), 0);
    // The named positions check the column order, not just the names.
    ASSERT_EQ(rs.fieldCount(), 27);
    EXPECT_EQ(rs.fieldInfo(0).name, "idUniq");
    EXPECT_TRUE(rs.fieldInfo(0).isKey);
    EXPECT_EQ(rs.fieldInfo(22).name, "modifiablePL");
    EXPECT_EQ(rs.fieldInfo(23).name, "BICZUL");
    EXPECT_EQ(rs.fieldInfo(26).name, "partCft");
    // With no current row, both reading a field and moving forward raise NoCurrentRecord rather
    // than yielding a default.
    EXPECT_EQ(errorOf([&] { rs.value(0); }).number, err::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.moveNext(); }).number, err::NoCurrentRecord);
    rs.close();
    // After close even recordCount is refused, with OperationNotAllowed.
    EXPECT_EQ(errorOf([&] { rs.recordCount(); }).number, err::OperationNotAllowed);

    // The previous layout's settings table has 23 columns.
    folder.createOldWorkingDatabase();
    auto old = folder.openWorking();
    // Opened by the lowercase table name, which still resolves to the settings table.
    rs.open(QStringLiteral("paramref"), old);
    EXPECT_EQ(rs.fieldCount(), 23);
    EXPECT_EQ(rs.fieldInfo(22).name, "modifiablePL");
}

TEST_F(Recordsets, MovesThroughTheRowsBetweenBofAndEof) {
    // Three orders with consecutive numbers a < b < c; the table source returns them in insertion
    // order.
    const qint64 a = order(), b = order(), c = order();
    Recordset rs;
    Recorder events;
    rs.setEvents(&events);
    rs.open(QStringLiteral("Ordres"), conn);
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_FALSE(rs.bof());
    // Positions count from 1, and opening on rows makes the first one current.
    EXPECT_EQ(rs.absolutePosition(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), a);
    rs.moveNext();
    rs.moveNext();
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), c);
    EXPECT_EQ(rs.absolutePosition(), 3);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_FALSE(rs.bof());
    // Past the end the position reads 0, as on an empty recordset.
    EXPECT_EQ(rs.absolutePosition(), 0);
    rs.moveLast();
    rs.movePrevious();
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), b);
    rs.movePrevious();
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    // Moving back once bof is reached raises NoCurrentRecord.
    EXPECT_EQ(errorOf([&] { rs.movePrevious(); }).number, err::NoCurrentRecord);
    rs.moveFirst();
    // Position 2 is the second row, b, by the 1-based count.
    rs.setAbsolutePosition(2);
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), b);
    EXPECT_EQ(rs.valueAt(2, 0).toInt(), c);  // any row, without moving
    EXPECT_EQ(rs.absolutePosition(), 2);
    // The expected count is fixed by the navigation above, so adding or removing a move in this
    // test changes it.
    EXPECT_EQ(events.log.count(QStringLiteral("move")), 9);
}

TEST_F(Recordsets, BookmarksSurviveSortAndSortIsStableWithNullFirst) {
    // References B, a, Null, b, É are inserted in that order; the bookmark taken after one
    // moveNext marks "a".
    order({{"refInterne", "B"}});
    const qint64 second = order({{"refInterne", "a"}});
    order({{"refInterne", Value::null()}});
    order({{"refInterne", "b"}});
    order({{"refInterne", "É"}});
    Recordset rs;
    rs.open(QStringLiteral("select * from Ordres"), conn);
    rs.moveNext();
    const Recordset::Bookmark mark = rs.bookmark();
    // A field name without direction sorts ascending, comparing text without regard to case, as
    // the expected list shows.
    rs.sort(QStringLiteral("refInterne"));
    EXPECT_EQ(rs.sortSpec(), "refInterne");
    EXPECT_EQ(rs.absolutePosition(), 1);  // the first row becomes current
    QStringList refs;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) refs << rs.value(QStringLiteral("refinterne")).toText();
    // Null first; "B" and "b" are equal and keep their order; É after them.
    EXPECT_EQ(refs, QStringList({"", "a", "B", "b", "É"}));
    rs.setBookmark(mark);
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), second);
    // In ascending order Null is first and "a" second, so the bookmarked row sits at position 2.
    EXPECT_EQ(rs.absolutePosition(), 2);
    rs.sort(QStringLiteral("refInterne DESC, idOrdre ASC"));
    rs.setBookmark(mark);
    // Descending by reference with idOrdre ascending as tiebreak gives É, B, b, a, Null, so the
    // bookmark on "a" lands at position 4.
    EXPECT_EQ(rs.absolutePosition(), 4);
    rs.sort(QString());  // the source's order again
    // The source gives rows in insertion order, so the first is the order inserted just before
    // "a", one number lower.
    EXPECT_EQ(ids(rs).first(), second - 1);
    // On whole numbers: turned over when no two are equal, equal ones kept in their order.
    const QList<qint64> source = ids(rs);
    rs.sort(QStringLiteral("idOrdre DESC"));
    EXPECT_EQ(ids(rs), QList<qint64>(source.rbegin(), source.rend()));
    // typeOper is 0 in every row, so this sort moves nothing; its result equals the reversed list,
    // showing a sort starts from the current order rather than the source's.
    rs.sort(QStringLiteral("typeOper DESC"));
    EXPECT_EQ(ids(rs), QList<qint64>(source.rbegin(), source.rend()));
    rs.sort(QStringLiteral("idOrdre"));
    EXPECT_EQ(ids(rs), source);
    // An unknown field name in a sort spec raises ItemNotFound.
    EXPECT_EQ(errorOf([&] { rs.sort(QStringLiteral("nothing")); }).number, err::ItemNotFound);
    // A bookmark that marks no row raises NoCurrentRecord.
    EXPECT_EQ(errorOf([&] { rs.setBookmark(999); }).number, err::NoCurrentRecord);
}

TEST_F(Recordsets, FieldsAreFoundWithoutRegardToCaseAndTyped) {
    // Decimal's second argument is the scale: the 15-digit unscaled value with scale 3 gives the
    // text checked below.
    const qint64 id = order({{"montant", Decimal(123456789012345, 3)},
                             {"urgent", true},
                             {"paysPL", "FR"},
                             {"codeEcono", "E01"},
                             {"cMontant", "123 456 789 012,345"},
                             {"dateCreation", QDateTime(QDate(2026, 3, 7), QTime(9, 5))}});
    Recordset rs;
    // The number is spliced into the SQL, so exactly one row is current.
    rs.open(QStringLiteral("select * from Ordres where idOrdre = %1").arg(id), conn);
    EXPECT_EQ(rs.value(QStringLiteral("cMONTANT")).toText(), "123 456 789 012,345");
    EXPECT_EQ(rs.value(QStringLiteral("DateCreation")).toDateTime(), QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
    EXPECT_EQ(rs.value(QStringLiteral("PaysPL")).toText(), "FR");
    EXPECT_EQ(rs.value(QStringLiteral("CodeEcono")).toText(), "E01");
    // This test leaves refInterne to the insert helper, which supplies "REF".
    EXPECT_EQ(rs.value(QStringLiteral("refinterne")).toText(), "REF");
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("IDORDRE")), 0);
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("nothing")), -1);
    EXPECT_EQ(errorOf([&] { rs.value(QStringLiteral("nothing")); }).number, err::ItemNotFound);
    EXPECT_EQ(errorOf([&] { rs.setValue(QStringLiteral("nothing"), 1); }).number, err::ItemNotFound);

    // Values come back typed by their column, not as text: integer, exact decimal, boolean, Null.
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).type(), Value::Type::Int);
    EXPECT_EQ(rs.value(QStringLiteral("montant")).type(), Value::Type::Decimal);
    EXPECT_EQ(rs.value(QStringLiteral("montant")).toText(), "123456789012.345");  // fifteen digits, exact
    EXPECT_EQ(rs.value(QStringLiteral("urgent")), Value(true));
    EXPECT_EQ(rs.value(QStringLiteral("genere")), Value(false));  // the column's default
    EXPECT_TRUE(rs.value(QStringLiteral("dateGener")).isNull());
    EXPECT_EQ(rs.value(QStringLiteral("typeOper")), Value(qint64(0)));

    // Reopening the same object on another source replaces its fields, and name lookup works in
    // the new column set.
    rs.open(QStringLiteral("ParamRef"), conn);
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("modetransfert")), 25);
}

TEST_F(Recordsets, ANewRowIsInsertedAndReadBackWithItsNumberAndDefaults) {
    const qint64 before = order();
    Recordset rs;
    rs.open(QStringLiteral("Ordres"), conn);
    // Counts currentChanged to check the row change is signalled at the add and after the update.
    QSignalSpy current(&rs, &Recordset::currentChanged);
    rs.addNew();
    EXPECT_EQ(rs.editMode(), EditMode::Add);
    // The pending new row counts before it is stored: one stored order plus the new one gives 2.
    EXPECT_EQ(rs.recordCount(), 2);
    // The number is assigned only at update, so until then it reads Null.
    EXPECT_TRUE(rs.value(QStringLiteral("idOrdre")).isNull());
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("NOUVEAU"));
    // Day/month/year text is converted to a date on write, as the type check below confirms.
    rs.setValue(QStringLiteral("dateCreation"), QStringLiteral("08/12/2026 09:05"));  // as the order window writes it
    rs.setValue(QStringLiteral("montant"), QStringLiteral("1 234,50"));
    rs.setValue(QStringLiteral("urgent"), true);
    rs.setValue(QStringLiteral("nbDeci"), QStringLiteral("2"));
    EXPECT_EQ(rs.value(QStringLiteral("dateCreation")).type(), Value::Type::DateTime);
    // After update the recordset reads the row back, so the assigned number and the column
    // defaults become visible.
    rs.update();
    EXPECT_EQ(rs.editMode(), EditMode::None);
    const qint64 id = rs.value(QStringLiteral("idOrdre")).toInt();
    EXPECT_EQ(id, before + 1);
    EXPECT_EQ(rs.value(QStringLiteral("genere")), Value(false));
    EXPECT_TRUE(rs.value(QStringLiteral("dateGener")).isNull());
    EXPECT_GE(current.count(), 2);  // at the add, and when the row came back

    const QString where = QStringLiteral(" from Ordres where idOrdre = %1").arg(id);
    // Conversions write the database's own forms: a date with seconds, a decimal with a point and
    // no grouping, booleans as 1 and 0, nbDeci as an integer rather than text.
    EXPECT_EQ(stored(conn, QStringLiteral("select dateCreation") + where), "2026-12-08 09:05:00");
    EXPECT_EQ(stored(conn, QStringLiteral("select montant") + where), "1234.5");
    EXPECT_EQ(stored(conn, QStringLiteral("select urgent") + where), "1");
    EXPECT_EQ(stored(conn, QStringLiteral("select genere") + where), "0");
    EXPECT_EQ(stored(conn, QStringLiteral("select dateGener") + where), "<null>");
    EXPECT_EQ(stored(conn, QStringLiteral("select typeof(nbDeci)") + where), "integer");

    // Numbers are never given twice, even after the newest order is deleted.
    conn->execute(QStringLiteral("delete from Ordres where idOrdre = ?"), {id});
    rs.addNew();
    rs.update();
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), id + 1);
}

TEST_F(Recordsets, WrittenValuesAreConvertedOrRefused) {
    order();
    Recordset rs;
    rs.open(QStringLiteral("Ordres"), conn);
    // Text that reads as no number, or as no valid date, is refused with TypeMismatch.
    EXPECT_EQ(errorOf([&] { rs.setValue(QStringLiteral("montant"), QStringLiteral("douze")); }).number, err::TypeMismatch);
    EXPECT_EQ(errorOf([&] { rs.setValue(QStringLiteral("dateCreation"), QStringLiteral("31/02/2026 10:00")); }).number,
              err::TypeMismatch);
    // refInterne takes at most 16 characters: 17 raises FieldTooSmall, 16 is accepted below.
    EXPECT_EQ(errorOf([&] { rs.setValue(QStringLiteral("refInterne"), QString(17, u'X')); }).number, err::FieldTooSmall);
    EXPECT_EQ(rs.editMode(), EditMode::None);  // a refused value changes nothing
    rs.setValue(QStringLiteral("refInterne"), QString(16, u'X'));
    // Empty text and blank text both become Null in number and date columns.
    rs.setValue(QStringLiteral("montant"), QStringLiteral(""));  // empty text into a number: Null
    EXPECT_TRUE(rs.value(QStringLiteral("montant")).isNull());
    rs.setValue(QStringLiteral("dateGener"), QStringLiteral(" "));
    EXPECT_TRUE(rs.value(QStringLiteral("dateGener")).isNull());
    // The text "True" is accepted for a boolean column.
    rs.setValue(QStringLiteral("urgent"), QStringLiteral("True"));
    EXPECT_EQ(rs.value(QStringLiteral("urgent")), Value(true));
    // 2.5 (unscaled 25, scale 1) written to the whole-number frais column becomes 3.
    rs.setValue(QStringLiteral("frais"), Decimal(25, 1));
    EXPECT_EQ(rs.value(QStringLiteral("frais")), Value(qint64(3)));
    rs.setValue(QStringLiteral("identBE1"), Value());  // Empty is stored as Null
    rs.update();
    // The Empty value and the empty montant both reach the file as SQL NULL.
    EXPECT_EQ(stored(conn, QStringLiteral("select identBE1 from Ordres")), "<null>");
    EXPECT_EQ(stored(conn, QStringLiteral("select montant from Ordres")), "<null>");
}

TEST_F(Recordsets, AnEqualValueLeavesTheRowAloneAndCancelRestoresIt) {
    order({{"refInterne", "AVANT"}});
    Recordset rs;
    rs.open(QStringLiteral("Ordres"), conn);
    QSignalSpy changed(&rs, &Recordset::fieldChanged);
    // Each write here equals what the row holds once converted (same text, same number at another
    // scale, a time under a second apart), so no edit starts and no field signal fires.
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("AVANT"));
    rs.setValue(QStringLiteral("typeOper"), 0);
    rs.setValue(QStringLiteral("montant"), Decimal(1000000, 4));  // 100.0000 = 100.00
    rs.setValue(QStringLiteral("dateCreation"), Clock::now().addMSecs(400));
    EXPECT_EQ(rs.editMode(), EditMode::None);
    EXPECT_EQ(changed.count(), 0);
    // Text compares with case here, unlike find and sort, so this write starts an edit.
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("avant"));  // letter case counts here
    EXPECT_EQ(rs.editMode(), EditMode::InProgress);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toInt(), rs.fieldIndex(QStringLiteral("refInterne")));
    // originalValue keeps the value read from the row, which cancelUpdate puts back.
    EXPECT_EQ(rs.originalValue(rs.fieldIndex(QStringLiteral("refInterne"))).toText(), "AVANT");
    QSignalSpy current(&rs, &Recordset::currentChanged);
    rs.cancelUpdate();
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(rs.editMode(), EditMode::None);
    EXPECT_EQ(rs.value(QStringLiteral("refInterne")).toText(), "AVANT");
    // Both calls with nothing pending change nothing; the file keeps the original text.
    rs.cancelUpdate();  // nothing pending: harmless
    rs.update();        // nothing pending: nothing written
    EXPECT_EQ(stored(conn, QStringLiteral("select refInterne from Ordres")), "AVANT");
}

// Optimistic locking: a row another user changed or deleted since it was read (another
// connection to the same file) is neither overwritten nor deleted; a row nobody else touched is
// written however its values are stored, again and again.
TEST_F(Recordsets, ARowChangedMeanwhileIsNeitherOverwrittenNorDeleted) {
    // A second connection to the same file plays the other user.
    const ConnectionPtr other = folder.openWorking();
    const struct {
        // An empty string means nothing happens between the read and the write.
        const char* meanwhile;  // run by the other user between the read and the write
        bool refused;
        // When set, the change runs on the recordset's own connection, outside the recordset.
        bool sameConnection = false;  // run by the program itself, outside the recordset
    } cases[] = {
        {"", false},
        {"update Ordres set identBE1 = 'DURAND'", true},  // another column
        {"update Ordres set refInterne = 'AUTRE'", true},  // the column written
        {"update Ordres set identBE1 = 'dupont'", true},   // letter case only
        {"update Ordres set genere = 1, dateGener = '2026-12-08 10:00:00'", true},
        {"update Ordres set montant = 999999", true},
        {"delete from Ordres", true},
        {"update Ordres set identBE1 = 'DURAND'", true, true},
    };
    // Written alone, or inside a transaction begun after the read (as the generation does).
    for (const bool deleting : {false, true})
        for (const bool inTransaction : {false, true})
        for (const auto& c : cases) {
            // Labels each of the 2 × 2 × 8 = 32 runs so a failure names its case.
            SCOPED_TRACE(std::string(c.meanwhile) + (deleting ? " / delete" : " / update") + (inTransaction ? " in a transaction" : ""));
            const QString row = QStringLiteral("select refInterne || identBE1 || montant from Ordres");
            // Each run starts from exactly one fresh order.
            conn->execute(QStringLiteral("delete from Ordres"));
            order({{"refInterne", "AVANT"}, {"identBE1", "DUPONT"}, {"montant", Decimal(10050, 2)}});
            Recordset rs;
            // Deletes use the startup list query, updates a plain select.
            rs.open(deleting ? Startup::ListQuery : QStringLiteral("select * from Ordres"), conn);  // the main list deletes
            if (inTransaction) conn->beginTrans();
            // Commits the transaction at the end of the run even when the write inside errorOf has
            // thrown.
            const auto end = qScopeGuard([&] {
                if (inTransaction) conn->commitTrans();
            });
            if (*c.meanwhile) (c.sameConnection ? conn : other)->execute(QString::fromLatin1(c.meanwhile));
            // Snapshot taken after the meanwhile change, which a refused write must leave as it
            // is.
            const QString meanwhile = stored(conn, row);
            const VbError e = errorOf([&] {
                if (deleting) return rs.deleteCurrent();
                rs.setValue(QStringLiteral("refInterne"), QStringLiteral("APRES"));
                rs.update();
            });
            // Any change since the read, by either connection, makes the write match no row and
            // report RowNotFound.
            EXPECT_EQ(e.number, c.refused ? err::RowNotFound : 0);
            EXPECT_EQ(stored(conn, row), c.refused ? meanwhile : deleting ? QStringLiteral("<none>") : QStringLiteral("APRESDUPONT100.5"));
            // A refused update keeps its pending edit; a refused delete, or any accepted write,
            // leaves no edit.
            EXPECT_EQ(rs.editMode(), c.refused && !deleting ? EditMode::InProgress : EditMode::None);
        }

    // Values stored in every form the file may hold them in, and the program's own writes of
    // them, are found again as they are: no write is refused for want of a change.
    conn->execute(QStringLiteral("delete from Ordres"));
    // Values put in by SQL directly, in several storage forms (real, integer, text dates, text
    // holding a decimal, a large integer), which the recordset must recognise when checking the
    // row on write.
    conn->execute(QStringLiteral("insert into Ordres (refInterne, montant, nbDeci, dateCreation, identBE1, identBE2, urgent, avisTel) "
                                 "values ('R', 12.5, 2, '2026-12-08 10:00:00', 'Société Générale', '12345678901234.567', 1, 4611686018427387904)"));
    conn->execute(QStringLiteral("insert into Ordres (refInterne, montant, dateCreation, genere) values ('S', '98765432109876.543', 46000.25, 0)"));
    Recordset rs;
    rs.open(QStringLiteral("select * from Ordres"), conn);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString ref = rs.value(QStringLiteral("refInterne")).toText();
        // Three rounds per row: each update must still find the row as the recordset's own
        // previous write left it.
        for (int round = 0; round < 3; ++round) {
            rs.setValue(QStringLiteral("identBE3"), QStringLiteral("Tour %1 é").arg(round));
            rs.setValue(QStringLiteral("montant"), Decimal(12345 + round, 3));
            rs.setValue(QStringLiteral("dateGener"), Clock::now().addSecs(round));
            rs.setValue(QStringLiteral("cMontant"), QStringLiteral("12,35%1").arg(round));
            EXPECT_EQ(errorOf([&] { rs.update(); }).number, 0) << ref.toStdString() << " round " << round;
        }
    }
    // A row the recordset added itself must also be found again for a later update and delete.
    rs.addNew();
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("NEUF"));
    rs.update();
    rs.setValue(QStringLiteral("identBE1"), QStringLiteral("Ñandú"));
    EXPECT_EQ(errorOf([&] { rs.update(); }).number, 0);
    EXPECT_EQ(errorOf([&] { rs.deleteCurrent(); }).number, 0);
    // The two SQL rows remain, NEUF is gone, and both carry the last round's identBE3.
    EXPECT_EQ(stored(conn, QStringLiteral("select count(*) || group_concat(identBE3) from Ordres")), "2Tour 2 é,Tour 2 é");
}

TEST_F(Recordsets, ACancelledUpdateWritesNothingReportsItsErrorAndRaises) {
    Recordset rs;
    Recorder events;
    rs.setEvents(&events);
    rs.open(QStringLiteral("Ordres"), conn);
    // The add-new handler fills the row, as the order window does.
    events.onComplete = [](EventReason r, Recordset& row) {
        if (r == EventReason::AddNew) row.setValue(QStringLiteral("dateCreation"), Clock::now());
    };
    rs.addNew();
    // AddNew fires the will and complete pair, without error and with status 1.
    EXPECT_EQ(events.log, QStringList({"will AddNew", "complete AddNew 0 1"}));
    // The will-change handler checks the row, writes a field of it and refuses it.
    bool refuse = true;
    // Writes a field during the will event and cancels while refuse is set; the write must survive
    // the cancel.
    events.onWill = [&](EventReason r, EventStatus& status, Recordset& row) {
        if (r != EventReason::Update) return;
        row.setValue(QStringLiteral("cMONTANT"), QStringLiteral("1 000,00"));
        if (refuse) status = EventStatus::Cancel;
    };
    events.log.clear();
    const VbError e = errorOf([&] { rs.update(); });
    // A cancel from the handler reaches the caller as this error number, which the complete event
    // also receives, with status 2.
    EXPECT_EQ(e.number, -2147217887);
    EXPECT_EQ(events.log, QStringList({"will Update", "complete Update -2147217887 2"}));
    // The refused row stays in Add mode with the handler's value, and nothing reaches the table.
    EXPECT_EQ(rs.editMode(), EditMode::Add);
    EXPECT_EQ(rs.value(QStringLiteral("cMontant")).toText(), "1 000,00");
    EXPECT_EQ(stored(conn, QStringLiteral("select count(*) from Ordres")), "0");

    // Accepted this time: the handler's write is stored with the row.
    refuse = false;
    events.log.clear();
    // Second attempt: the handler writes again, and the stored row holds that value and the
    // creation date set at the add.
    rs.update();
    EXPECT_EQ(events.log, QStringList({"will Update", "complete Update 0 1"}));
    EXPECT_EQ(stored(conn, QStringLiteral("select cMontant || ' ' || dateCreation from Ordres")), "1 000,00 2026-12-08 10:00:00");
}

TEST_F(Recordsets, ADatabaseFailureReachesTheCompleteEventThenTheCaller) {
    Recordset rs;
    Recorder events;
    rs.setEvents(&events);
    rs.open(QStringLiteral("ParamRef"), conn);
    rs.addNew();
    // idUniq is set by hand here, unlike the numbered orders.
    rs.setValue(QStringLiteral("idUniq"), 1);
    rs.setValue(QStringLiteral("modifiableOY"), true);
    // Injects a failure for writes on this connection with the given number, source and
    // description.
    conn->failWrites(VbError(err::DatabaseError, QStringLiteral("Test"), QStringLiteral("plein")));
    events.log.clear();
    // The description given to the fault reaches the caller unchanged.
    EXPECT_EQ(errorOf([&] { rs.update(); }).description, "plein");
    // The complete event sees the database error before the caller does.
    EXPECT_EQ(events.log, QStringList({"will Update", QStringLiteral("complete Update %1 2").arg(err::DatabaseError)}));
    EXPECT_EQ(rs.editMode(), EditMode::Add);
    // The injected fault does not stop this retry, and the row kept in Add mode is stored.
    rs.update();  // the row is still there to store
    EXPECT_EQ(stored(conn, QStringLiteral("select modifiableOY from ParamRef where idUniq = 1")), "1");

    // A key the table already holds is refused by the database.
    rs.addNew();
    rs.setValue(QStringLiteral("idUniq"), 1);
    // A duplicate idUniq is refused by the database as DatabaseError.
    EXPECT_EQ(errorOf([&] { rs.update(); }).number, err::DatabaseError);
    // Cancelling drops the unsaved duplicate, leaving only the stored row.
    rs.cancelUpdate();
    EXPECT_EQ(rs.recordCount(), 1);
}

TEST_F(Recordsets, LeavingAnEditedRowStoresItAndAddNewCancelReturnsToTheRowBefore) {
    const qint64 a = order(), b = order();
    Recordset rs;
    rs.open(QStringLiteral("Ordres"), conn);
    // An edit without update is left pending on row a.
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("DEPLACE"));
    // Moving away stores the pending edit before moving.
    rs.moveNext();
    EXPECT_EQ(rs.editMode(), EditMode::None);
    EXPECT_EQ(stored(conn, QStringLiteral("select refInterne from Ordres where idOrdre = %1").arg(a)), "DEPLACE");
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), b);
    rs.addNew();
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("JAMAIS"));
    // Cancelling a new row returns to the row current before addNew, and the table never sees it.
    rs.cancelUpdate();
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), b);
    EXPECT_EQ(stored(conn, QStringLiteral("select count(*) from Ordres")), "2");
}

TEST_F(Recordsets, TheListDeletesThroughItsAliasAndTheRowStaysCurrentUntilAMove) {
    const qint64 a = order(), b = order(), c = order();
    Recordset rs;
    Recorder events;
    rs.setEvents(&events);
    rs.open(kListQuery, conn);
    // The Numéro alias is found by name, and the number given as text matches the integer field.
    ASSERT_TRUE(rs.find(QStringLiteral("Numéro"), QString::number(b)));  // the grid's text
    rs.deleteCurrent();
    // The check that follows reads the file, so the delete must be written by here.
    rs.updateBatch();
    EXPECT_EQ(stored(conn, QStringLiteral("select count(*) from Ordres where idOrdre = %1").arg(b)), "0");
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_FALSE(rs.eof());
    // The deleted row stays current and readable, but writes to it raise NoCurrentRecord until a
    // move.
    EXPECT_EQ(rs.value(QStringLiteral("Numéro")).toInt(), b);
    EXPECT_EQ(errorOf([&] { rs.setValue(QStringLiteral("Montant"), 1); }).number, err::NoCurrentRecord);
    EXPECT_TRUE(events.log.contains(QStringLiteral("complete Delete 0 1")));
    rs.moveNext();  // the list runs newest first: c, (b), a
    EXPECT_EQ(rs.value(QStringLiteral("Numéro")).toInt(), a);
    // The deleted b is skipped in both directions.
    rs.movePrevious();
    EXPECT_EQ(rs.value(QStringLiteral("Numéro")).toInt(), c);
    // Deleting the first row and going back passes the beginning.
    rs.deleteCurrent();
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    rs.moveFirst();
    EXPECT_EQ(rs.value(0).toInt(), a);
    // Requery reloads from the file, where only a is left.
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 1);
}

TEST_F(Recordsets, ATemplateIsInsertedThroughItsAliasCode) {
    Recordset rs;
    rs.open(kTemplateQuery, conn);
    QSignalSpy changed(&rs, &Recordset::fieldChanged);
    // Counts fieldChanged over the three writes below.
    rs.addNew();
    rs.setValue(QStringLiteral("Code"), QStringLiteral("MOD1"));
    rs.setValue(QStringLiteral("Description"), QStringLiteral("Modèle numéro un"));
    rs.setValue(QStringLiteral("typeOper"), 2);
    // Both fields on idModele show the code (the second is the copy that * brings).
    EXPECT_EQ(rs.value(QStringLiteral("idModele")).toText(), "MOD1");
    // Three writes give five signals: Code and Description each have a copy through *, typeOper
    // appears once.
    EXPECT_EQ(changed.count(), 5);
    rs.update();
    EXPECT_EQ(stored(conn, QStringLiteral("select idModele || '|' || description || '|' || typeOper from Modeles")),
              "MOD1|Modèle numéro un|2");
    // A code differing by its letter case only is the same key.
    rs.addNew();
    rs.setValue(QStringLiteral("Code"), QStringLiteral("mod1"));
    // The table compares keys without case, so "mod1" collides with "MOD1".
    EXPECT_EQ(errorOf([&] { rs.update(); }).number, err::DatabaseError);
    rs.cancelUpdate();
    // Written through the copy, the value still reaches the column; the last write wins.
    rs.addNew();
    rs.setValue(QStringLiteral("Code"), QStringLiteral("X"));
    // The copy of idModele is written after the alias; both fields then show "MOD2".
    rs.setValue(rs.fieldCount() - 55, QStringLiteral("MOD2"));  // idModele
    EXPECT_EQ(rs.value(QStringLiteral("Code")).toText(), "MOD2");
    rs.update();
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 2);
    // find matches "mod2" against "MOD2" without regard to case.
    EXPECT_TRUE(rs.find(QStringLiteral("Code"), QStringLiteral("mod2"), FindStart::First));
    // The MOD2 row was given no description, so it reads as empty text.
    EXPECT_EQ(rs.value(QStringLiteral("description")).toText(), "");
    // A missing code is refused by the table.
    rs.addNew();
    // Without a code the table refuses the row, which surfaces as DatabaseError.
    rs.setValue(QStringLiteral("Description"), QStringLiteral("sans code"));
    EXPECT_EQ(errorOf([&] { rs.update(); }).number, err::DatabaseError);
}

TEST_F(Recordsets, ComputedColumnsAreReadOnlyAndTheGenerationUpdatesRowsInATransaction) {
    const qint64 a = order(), b = order();
    order({{"genere", true}, {"dateGener", Clock::now()}});
    Recordset rs;
    // etat is a constant expression, not a table column, so it is marked read-only; the where
    // keeps the two ungenerated orders.
    rs.open(QStringLiteral("select '' as etat, * from Ordres where genere = false"), conn);
    rs.sort(QStringLiteral("idOrdre ASC"));
    EXPECT_TRUE(rs.fieldInfo(0).readOnly);
    EXPECT_EQ(errorOf([&] { rs.setValue(QStringLiteral("etat"), QStringLiteral("x")); }).number, err::OperationNotAllowed);
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), a);
    // The transaction spans every row update below, so the rollback undoes them together.
    ASSERT_EQ(conn->beginTrans(), 1);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        rs.setValue(QStringLiteral("dateGener"), Clock::now());
        rs.setValue(QStringLiteral("genere"), true);
        rs.setValue(QStringLiteral("cMONTANT"), QStringLiteral("100,00"));
        rs.setValue(QStringLiteral("cDEVISES"), QStringLiteral("EUR"));
        // Each row is written as the loop reaches it; the recordset keeps the rows after they stop
        // matching its where.
        rs.update();
    }
    rs.sort(QStringLiteral("idOrdre DESC"));
    rs.moveFirst();
    // Descending puts b first, showing the value written inside the transaction.
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), b);
    EXPECT_EQ(rs.value(QStringLiteral("cDevises")).toText(), "EUR");
    EXPECT_EQ(stored(conn, QStringLiteral("select count(*) from Ordres where genere = false")), "0");
    // After the rollback both rows are back to ungenerated, with dateGener and cDevises Null.
    conn->rollbackTrans();
    EXPECT_EQ(stored(conn, QStringLiteral("select count(*) from Ordres where genere = false and dateGener is null and cDevises is null")),
              "2");

    // A read-only recordset refuses every write.
    Recordset ro;
    // With the ReadOnly lock, every kind of write raises OperationNotAllowed.
    ro.open(QStringLiteral("Ordres"), conn, CursorType::ForwardOnly, LockType::ReadOnly);
    EXPECT_EQ(errorOf([&] { ro.setValue(QStringLiteral("refInterne"), QStringLiteral("x")); }).number, err::OperationNotAllowed);
    EXPECT_EQ(errorOf([&] { ro.addNew(); }).number, err::OperationNotAllowed);
    EXPECT_EQ(errorOf([&] { ro.deleteCurrent(); }).number, err::OperationNotAllowed);
}

TEST_F(Recordsets, ValuesHandedOutOutliveARequeryAndTheRecordset) {
    order({{"refInterne", "PREMIER"}, {"identBE1", "Société Générale"}});
    // Declared outside the block so they outlive the recordset.
    Value current, original, any;
    {
        Recordset rs;
        rs.open(QStringLiteral("select refInterne, identBE1 from Ordres"), conn);
        // current and any are taken before the edit, original while it is pending.
        current = rs.value(0);
        any = rs.valueAt(0, 1);
        rs.setValue(0, QStringLiteral("SECOND"));
        original = rs.originalValue(0);
        rs.cancelUpdate();
        rs.requery();
        // A requery does not change a value already handed out.
        EXPECT_EQ(current.toText(), "PREMIER");
        rs.close();
    }
    // After the recordset is destroyed the values still hold their text.
    EXPECT_EQ(current.toText(), "PREMIER");
    EXPECT_EQ(original.toText(), "PREMIER");
    EXPECT_EQ(any.toText(), "Société Générale");
}

// The cheap reads of long lists: a stored text or date gives its bytes, a Null says so, a whole
// number as stored its value when asked (a large one too), and a value the program wrote is left
// to valueAt unless it is a plain ASCII text; the fields of a row read at once say the same.
TEST_F(Recordsets, StoredTextsAndNullsAreReadWithoutMakingValues) {
    order({{"refInterne", "PREMIER"}, {"dateGener", QDateTime(QDate(2026, 12, 7), QTime(17, 30, 5))}, {"nbDeci", 2}});
    Recordset rs;
    // Columns: text, date, integer, Null, and a large negative literal named big.
    rs.open(QStringLiteral("select refInterne, dateGener, nbDeci, identBE3, -1152921504606846977 as big from Ordres"), conn);
    using S = Recordset::Stored;
    // Asked in an order other than the column order, so outputs follow this list while
    // expectations are indexed by field.
    const int fields[] = {3, 0, 4, 2, 1};
    // By field: its kind, its text, and its whole number when it is told apart as one (else 0).
    const auto expectStored = [&](const S (&kinds)[5], const QByteArray (&texts)[5], const qint64 (&numbers)[5]) {
        S atOnce[5], withWholes[5];
        QByteArrayView atOnceTexts[5], unused[5];
        qint64 wholes[5];
        // The same fields read twice, without and with the whole-number output, whose presence
        // changes the kind reported for wholes.
        rs.storedAt(0, fields, 5, atOnce, atOnceTexts);
        rs.storedAt(0, fields, 5, withWholes, unused, wholes);
        for (int k = 0; k < 5; ++k) {
            const int f = fields[k];
            const bool text = kinds[f] == S::Text;
            QByteArrayView one;
            EXPECT_EQ(atOnce[k], kinds[f]) << "field " << f;
            EXPECT_EQ(rs.storedTextAt(0, f, one), text) << "field " << f;
            EXPECT_EQ(rs.isNullAt(0, f), kinds[f] == S::Null) << "field " << f;
            // Texts are compared only for fields of kind Text; for the others an empty view is
            // expected.
            EXPECT_EQ(text ? one : QByteArrayView(), texts[f]) << "field " << f;
            EXPECT_EQ(text ? atOnceTexts[k] : QByteArrayView(), texts[f]) << "field " << f;
            // With the wholes output given, a field with a nonzero expected number reports Whole,
            // any other the same kind as before.
            EXPECT_EQ(withWholes[k], numbers[f] ? S::Whole : kinds[f]) << "field " << f;
            EXPECT_EQ(numbers[f] ? wholes[k] : 0, numbers[f]) << "field " << f;
        }
    };
    const qint64 big = -1152921504606846977LL;
    // At first field 0 and the stored date read as text, nbDeci and big as wholes, identBE3 as
    // Null.
    expectStored({S::Text, S::Text, S::Other, S::Null, S::Other}, {"PREMIER", "2026-12-07 17:30:05", "", "", ""}, {0, 0, 2, 0, big});
    rs.setValue(0, QStringLiteral("SECOND"));
    // Program writes: new ASCII text, Null over the date, 3 over nbDeci, Null over identBE3.
    rs.setValue(1, Value::null());
    rs.setValue(2, 3);  // a whole number written by the program is not told apart
    rs.setValue(3, Value::null());
    EXPECT_EQ(rs.valueAt(0, 0).toText(), "SECOND");
    // The ASCII write still reads as Text and the date as Null, while nbDeci loses its whole
    // number; big was not written and stays Whole.
    expectStored({S::Text, S::Null, S::Other, S::Null, S::Other}, {"SECOND", "", "", "", ""}, {0, 0, 0, 0, big});
    // With a non-ASCII letter the text is no longer given as stored bytes: field 0 becomes Other
    // and only valueAt returns it.
    rs.setValue(0, QStringLiteral("SÉCOND"));
    EXPECT_EQ(rs.valueAt(0, 0).toText(), "SÉCOND");
    expectStored({S::Other, S::Null, S::Other, S::Null, S::Other}, {}, {0, 0, 0, 0, big});
    // This recordset has one row, so cheap reads of row 1 throw.
    EXPECT_THROW(rs.isNullAt(1, 0), VbError);
    const int noField[] = {0, 5};
    S kinds[2];
    QByteArrayView texts[2];
    EXPECT_THROW(rs.storedAt(1, fields, 1, kinds, texts), VbError);
    // Field 5 lies past the five columns, so the batch read throws.
    EXPECT_THROW(rs.storedAt(0, noField, 2, kinds, texts), VbError);
}

TEST_F(Recordsets, ManyRowsOfManyColumnsAreKeptAndEditedWhole) {
    // 67 orders of 61 columns: the next row added lies across two blocks of the storage.
    TempStartFolder::insertOrders(conn, 67);
    Recordset rs;
    rs.open(QStringLiteral("Ordres"), conn);
    ASSERT_EQ(rs.recordCount(), 67);
    // Row index 66 is the 67th order, with number 67.
    EXPECT_EQ(rs.valueAt(66, 0).toInt(), 67);
    EXPECT_EQ(rs.valueAt(66, rs.fieldIndex(QStringLiteral("refInterne"))).toText(), "REF67");
    EXPECT_EQ(rs.valueAt(9, rs.fieldIndex(QStringLiteral("genere"))), Value(true));  // every tenth is generated
    rs.addNew();
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("DEBUT"));
    rs.setValue(QStringLiteral("cDevises"), QStringLiteral("FIN"));
    // The cancelled add leaves the count at 67 and uses no number, so the next stored add gets 68.
    rs.cancelUpdate();
    EXPECT_EQ(rs.recordCount(), 67);
    rs.addNew();
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("DEBUT"));
    rs.setValue(QStringLiteral("cDevises"), QStringLiteral("FIN"));
    rs.update();
    EXPECT_EQ(rs.value(QStringLiteral("idOrdre")).toInt(), 68);
    rs.setValue(QStringLiteral("refInterne"), QStringLiteral("AUTRE"));
    rs.setValue(QStringLiteral("cDevises"), QStringLiteral("AILLEURS"));
    // Cancelling an edit of the freshly stored row restores the values it was stored with.
    rs.cancelUpdate();
    EXPECT_EQ(rs.value(QStringLiteral("refInterne")).toText(), "DEBUT");
    EXPECT_EQ(rs.value(QStringLiteral("cDevises")).toText(), "FIN");
    // After requery the last row, read from the file, holds the stored cDevises.
    rs.requery();
    rs.moveLast();
    EXPECT_EQ(rs.value(QStringLiteral("cDevises")).toText(), "FIN");

    // The order list of a few thousand orders, newest first.
    TempStartFolder::insertOrders(conn, 3000);
    Recordset list;
    list.open(kListQuery, conn);
    EXPECT_EQ(list.recordCount(), 3068);
    EXPECT_EQ(list.value(0).toInt(), 3068);
    EXPECT_EQ(list.valueAt(3067, 0).toInt(), 1);
    EXPECT_EQ(list.valueAt(3067, 5).toText(), "REF1");
}

TEST_F(Recordsets, RequeryRunsTheSameTextWithTheSameParameters) {
    order({{"devOrdre", "USD"}});
    order({{"devOrdre", "EUR"}});
    Recordset rs;
    // The parameter list is bound to the ? placeholder, and requery reuses it.
    rs.open(QStringLiteral("select * from Ordres where devOrdre = ?"), conn, CursorType::Keyset, LockType::Optimistic, {"USD"});
    EXPECT_EQ(rs.recordCount(), 1);
    rs.moveLast();
    // On requery the lowercase "usd" also matches, giving two rows.
    order({{"devOrdre", "usd"}});
    order({{"devOrdre", "JPY"}});
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 2);
    // Requery returns to the first row even though the last was current before.
    EXPECT_EQ(rs.absolutePosition(), 1);
    // source and connection report what open was given.
    EXPECT_EQ(rs.source(), "select * from Ordres where devOrdre = ?");
    EXPECT_EQ(rs.connection(), conn);
}

TEST_F(Recordsets, FindComparesTextsWithoutCaseAndNumbersByValue) {
    auto ref = folder.openReference();
    Recordset rs;
    rs.open(QStringLiteral("select Code,Description from PaysEEE Order by Description"), ref, CursorType::ForwardOnly,
            LockType::ReadOnly);
    // FindStart::First searches from the first row; "fr" matches "FR" without regard to case.
    EXPECT_TRUE(rs.find(QStringLiteral("code"), QStringLiteral("fr"), FindStart::First));
    EXPECT_EQ(rs.value(QStringLiteral("Description")).toText(), "France");
    // A failed find leaves the recordset at eof.
    EXPECT_FALSE(rs.find(QStringLiteral("code"), QStringLiteral("US"), FindStart::First));
    EXPECT_TRUE(rs.eof());
    EXPECT_FALSE(rs.find(QStringLiteral("code"), QStringLiteral("F"), FindStart::First));  // whole values only

    const qint64 a = order(), b = order();
    Recordset list;
    list.open(kListQuery, conn);  // b, a
    // Without a start argument find begins at the current row; a is second in the newest-first
    // list.
    EXPECT_TRUE(list.find(QStringLiteral("Numéro"), a));
    EXPECT_EQ(list.absolutePosition(), 2);
    // From the current row on: b lies before it.
    EXPECT_FALSE(list.find(QStringLiteral("Numéro"), b));
    // No match leaves eof, as with the reference table.
    EXPECT_TRUE(list.eof());
    // Decimal(b * 10, 1) equals b, so it matches the integer field by value.
    EXPECT_TRUE(list.find(QStringLiteral("Numéro"), Decimal(b * 10, 1), FindStart::First));
    // Current searches from the current row, which is already b after the previous find.
    EXPECT_TRUE(list.find(QStringLiteral("Numéro"), QString::number(b), FindStart::Current));
    EXPECT_EQ(list.value(0).toInt(), b);
    // Génération is Null in both orders, yet searching for Null finds nothing.
    EXPECT_FALSE(list.find(QStringLiteral("Génération"), Value::null(), FindStart::First));  // Null equals nothing
}

TEST_F(Recordsets, EditorsSortByCodeOrLabelAndAddRowsThatKeepABookmark) {
    auto ref = folder.openReference();
    Recordset rs;
    rs.open(QStringLiteral("select Code,Description from Pays Order by Code"), ref);
    // Count before the added row, checked again afterwards.
    const int count = rs.recordCount();
    // By label, accented capitals sort with their plain letters, as the checks on Émirats'
    // neighbours show.
    rs.sort(QStringLiteral("description"));
    QStringList labels;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) labels << rs.value(1).toText();
    const int emirats = int(labels.indexOf(QStringLiteral("Émirats arabes unis")));
    ASSERT_GT(emirats, 0);
    EXPECT_TRUE(labels[emirats - 1].startsWith(u'E') || labels[emirats - 1].startsWith(u'É')) << labels[emirats - 1].toStdString();
    EXPECT_TRUE(labels[emirats + 1].startsWith(u'E') || labels[emirats + 1].startsWith(u'É')) << labels[emirats + 1].toStdString();
    EXPECT_LT(labels.indexOf(QStringLiteral("Danemark")), emirats);
    EXPECT_GT(labels.indexOf(QStringLiteral("Finlande")), emirats);

    // A row added while sorted by label, then found again across a re-sort by its bookmark.
    rs.addNew();
    rs.setValue(QStringLiteral("code"), QStringLiteral("ZZ"));
    rs.setValue(QStringLiteral("description"), QStringLiteral("Zone d'essai"));
    rs.update();
    const auto mark = rs.bookmark();
    rs.sort(QStringLiteral("code"));
    rs.setBookmark(mark);
    EXPECT_EQ(rs.value(QStringLiteral("code")).toText(), "ZZ");
    EXPECT_EQ(rs.recordCount(), count + 1);
    // A code written with another letter case finds the same row.
    EXPECT_TRUE(rs.find(QStringLiteral("code"), QStringLiteral("zz"), FindStart::First));
    // Delete and step back; ZZ sorts last by code, so a previous row exists and bof stays false.
    rs.deleteCurrent();
    rs.movePrevious();
    EXPECT_FALSE(rs.bof());
    Recordset check;
    // A separate recordset reads the file to show the delete was written.
    check.open(QStringLiteral("select Code from Pays where Code = 'zz'"), ref);
    EXPECT_EQ(check.recordCount(), 0);
}
