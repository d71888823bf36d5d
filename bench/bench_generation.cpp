// The generation of the order file, end to end, on a working database of pending orders; its
// usage, printed by --help, is kUsage below.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "generation/generation.h"
#include "generation/rptrecapgener.h"
#include "benchdialogs.h"
#include "benchusage.h"
#include "benchorders.h"
#include "platform/clock.h"
#include "platform/db/connection.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/value.h"

using namespace vorna;

namespace {

const char* const kUsage = R"(bench_generation: the generation of the order file, end to end, on a working
database of pending orders.

  bench_generation [orders]
      Generates that many pending orders (10,000 by default) in CFT mode: the questions are
      answered Yes through the dialogs, the summary is exported but not shown. Prints the time
      of each phase (read, write, database updates, summary, commit) and the peak resident
      memory, each beside its floor: what SQLite or Qt alone takes for the same work.
  bench_generation --help (or -h)
      Prints this usage.
)";

// User and system CPU time of the process, in milliseconds: the machine's other work does not
// count in it, as it does in the elapsed times.
qint64 cpuMs() {
    // getrusage fills separate seconds and microseconds for user and system time, so the two are
    // summed in each unit and brought to milliseconds. For example, 1 s 600,000 µs of user time
    // and 0 s 500,000 µs of system time give 1000 + 1100 = 2100 ms.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000LL + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// Peak resident size of the process so far. On Linux ru_maxrss is in kilobytes, which is why main
// divides it by 1024 to print megabytes. It only grows, so a value read after the run includes the
// memory held before it.
long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Currency {
    const char* code;
    int decimals;
};
// The currencies the generated orders draw from, with 0, 2 and 3 decimals. Each order's amount and
// its decimal count follow the currency picked for it.
constexpr Currency kCurrencies[] = {{"EUR", 2}, {"USD", 2}, {"GBP", 2}, {"JPY", 0}, {"KWD", 3}};

// Fills the working database at `path` with `count` pending orders (genere = 0), and with the
// settings row that puts the generation in CFT mode. Returns what bench::insertRows returns, which
// main treats as success or failure.
bool fill(const QString& path, int count) {
    const char* sql =
        "INSERT INTO Ordres (typeOper, devPaiement, devOrdre, montant, urgent, refInterne, dateCreation,"
        " ribPL, identPL1, identPL2, codePostalPL, villePL, paysPL,"
        " bicBqeBE, identBqeBE1, villeBqeBE, paysBqeBE, identBE1, identBE2, villeBE, paysBE, ibanBE,"
        " motif1, motif2, frais, avisBenefType, residentOY, codeEcono, paysResBE, nbDeci, genere)"
        " VALUES (0, ?, ?, ?, ?, ?, ?, '30004 00828 00010123456 76', 'TRESORERIE GENERALE DU NORD', '1 RUE HAUTE', '59000',"
        " 'LILLE', 'FR', 'DEUTDEFFXXX', 'DEUTSCHE BANK AG', 'FRANKFURT', 'DE', ?, 'HAFENSTRASSE 12', 'HAMBURG', 'DE',"
        " 'DE89370400440532013000', 'FACTURE 2026-1234', 'CONTRAT 55', ?, 0, 1, '110', 'DE', ?, 0)";
    // A fixed seed, so every run draws the same currencies and amounts, and timings stay
    // comparable between runs.
    std::mt19937 rng(20261208);
    // The creation time is read once, so every order carries the same one.
    const QByteArray created = storedDateTime(Clock::now()).toLatin1();
    const char* settings = "INSERT INTO ParamRef (idUniq, modeTransfert, partCft) VALUES (1, 'CFT', 'BQPART01')";
    return bench::insertRows(path, settings, sql, count, [&](sqlite3_stmt* st, int i) {
        const Currency& cur = kCurrencies[rng() % std::size(kCurrencies)];
        // A count of smallest units from 1 to 100,000,000, given the picked currency's decimals.
        // The same decimals are stored in nbDeci below.
        const QByteArray amount = Decimal(qint64(rng() % 100000000) + 1, cur.decimals).toString().toLatin1();
        // Zero-padded to six digits: order 42 gets the reference VIR-000042.
        const QByteArray ref = QStringLiteral("VIR-%1").arg(i, 6, 10, QChar(u'0')).toLatin1();
        const QByteArray name = QStringLiteral("HANSEATIC SHIPPING %1 GMBH").arg(i).toLatin1();
        // The currency codes are string literals that live for the whole program, so SQLite may
        // keep the pointer (SQLITE_STATIC). The QByteArrays below are local to this call, so
        // SQLITE_TRANSIENT makes SQLite copy them.
        sqlite3_bind_text(st, 1, cur.code, -1, SQLITE_STATIC);
        // The payment currency equals the order currency, except on every tenth order (i a
        // multiple of 10), which pays in EUR.
        sqlite3_bind_text(st, 2, i % 10 ? cur.code : "EUR", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, amount.constData(), -1, SQLITE_TRANSIENT);
        // Only the orders whose index ends in 7 are urgent, one in ten.
        sqlite3_bind_int(st, 4, i % 10 == 7);
        sqlite3_bind_text(st, 5, ref.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, created.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, name.constData(), -1, SQLITE_TRANSIENT);
        // The fees column cycles through 0, 1 and 2.
        sqlite3_bind_int(st, 8, i % 3);
        sqlite3_bind_int(st, 9, cur.decimals);
    });
}

// The times SQLite alone takes for the read, the updates and the commit. main prints them beside
// the generation's own phases.
struct Floors {
    qint64 readMs = 0, updateMs = 0, commitMs = 0;
};

// SQLite alone: step the pending orders with every column, then update each row by its key in
// one transaction and commit (on a copy, so the bench's own run finds the orders pending).
Floors sqliteFloors(const QString& path) {
    Floors f;
    // Opens its own raw connection on the copy, apart from the program's connection layer, so that
    // only SQLite's cost is timed.
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    // The same shape of query as a read of the pending orders: an empty etat column first, then
    // every column of the table.
    sqlite3_prepare_v2(db, "SELECT '' AS etat, * FROM Ordres WHERE genere = 0 ORDER BY idOrdre", -1, &st, nullptr);
    QList<qint64> ids;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Each column is fetched as text, so the floor pays for converting every value, as a
        // reader of every column would.
        for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
        // Column 1 is the first of the table's own columns, because column 0 is the added etat.
        // Its value is used below as the key of each update.
        ids << sqlite3_column_int64(st, 1);
    }
    sqlite3_finalize(st);
    f.readMs = t.restart();
    // All the updates go in one transaction, so each row costs no commit of its own. The commit is
    // timed apart.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "UPDATE Ordres SET dateGener = ?, genere = 1, cMontant = ?, cDevises = ? WHERE idOrdre = ?", -1, &st, nullptr);
    for (qint64 id : ids) {
        // Fixed values of about the length of a real date, amount and currency pair. Only SQLite's
        // cost per updated row matters here.
        sqlite3_bind_text(st, 1, "2026-03-07 09:05:02", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "1 234,56", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "EUR en USD", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, id);
        sqlite3_step(st);
        // Resetting lets the one prepared statement be rebound for the next key, instead of
        // preparing it again for each row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    f.updateMs = t.restart();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    f.commitMs = t.restart();
    sqlite3_close(db);
    return f;
}

// Qt alone: write `bytes` bytes to a file and make them durable.
qint64 writeFloorMs(const QString& path, qint64 bytes) {
    QElapsedTimer t;
    t.start();
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QByteArray chunk(4096, 'X');
    for (qint64 left = bytes; left > 0; left -= chunk.size()) f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    // flush moves Qt's buffer to the file descriptor, and fsync then waits for the disk. The floor
    // therefore includes making the bytes durable.
    f.flush();
    ::fsync(f.handle());
    f.close();
    return t.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
    if (bench::printedUsage(argc, argv, kUsage)) return 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    settleTimeZone();  // as the program does at start
    QApplication app(argc, argv);
    // A count that is zero, negative or not a number becomes 1 order, since atoi gives 0 for text.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    // The memory floor: the peak before any database work, after QApplication is up.
    const long baseKb = peakKb();

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("VornaW.mdb"));
    const QString copy = dir.filePath(QStringLiteral("floor.mdb"));
    // The built template becomes the working database. It is given owner read and write rights so
    // the generation can update it even if the source file is read-only.
    QFile::copy(QStringLiteral(VORNA_BUILT_DATA_DIR "/Vorna.mdb"), db);
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    if (!fill(db, count)) return 1;
    // The copy is taken after filling and before the run, so sqliteFloors finds the same pending
    // orders that the generation is about to mark as generated.
    QFile::copy(db, copy);
    // The generation folder is passed with a trailing slash, as a folder path.
    const QString gen = dir.filePath(QStringLiteral("gen")) + u'/';
    QDir().mkpath(gen);

    // The program's main window has drawn its texts long before any generation, so the fonts
    // are known by then; here they are looked up once before the run as well.
    (void)QFontInfo(QApplication::font()).family();

    // Questions are answered Yes, as the usage says, so the run goes to the end without a person.
    bench::PrintedDialogs dialogs(MsgAnswer::Yes, false);
    Dialogs::install(&dialogs);
    // The connection is opened before the clocks start, so opening the database is not in the
    // total or the CPU time.
    ConnectionPtr conn = openConnection(jetConnectionString(db));
    QElapsedTimer total;
    total.start();
    const qint64 cpuStart = cpuMs();
    OrderFileGeneration g(conn, gen);
    // An empty summary hook: the summary is still laid out and exported, but nothing is shown.
    g.showSummary = [](rptRecapGener&) {};
    g.run();
    const qint64 allMs = total.elapsed();
    const qint64 cpu = cpuMs() - cpuStart;
    const long peak = peakKb();
    Dialogs::install(nullptr);

    // QFileInfo gives size 0 for a file that does not exist, so a missing order file is caught by
    // the check below.
    const qint64 fileBytes = QFileInfo(g.names().final).size();
    const qint64 pageBytes = QFileInfo(g.names().summaryPage).size();
    if (fileBytes <= 0) {
        std::fprintf(stderr, "no order file was written\n");
        return 1;
    }
    // The floors are measured after the run, on the copy and in files of their own, so they do not
    // disturb the generation's figures.
    const Floors floors = sqliteFloors(copy);
    const qint64 writeFloor = writeFloorMs(dir.filePath(QStringLiteral("floor.bin")), fileBytes);
    const qint64 pageFloor = writeFloorMs(dir.filePath(QStringLiteral("floor.htm")), pageBytes);
    const auto& p = g.phases();
    // Megabytes written per second of the write phase, or 0 when that phase took under a
    // millisecond. For example, 50 MB in 250 ms gives 200 MB/s.
    const double mbps = p.write > 0 ? fileBytes / 1048576.0 / (p.write / 1000.0) : 0;

    std::printf("generation of %d pending orders: order file %.1f MB, summary page %.1f MB\n", count, fileBytes / 1048576.0,
                pageBytes / 1048576.0);
    std::printf("  %-34s %6lld ms   (floor %5lld ms: SQLite steps the query)\n", "read the pending orders", (long long)p.read,
                (long long)floors.readMs);
    std::printf("  %-34s %6lld ms   (floor %5lld ms: Qt writes and syncs the bytes)  %.0f MB/s (goal 200 MB/s or more)\n",
                "read the rows, write the file", (long long)p.write, (long long)writeFloor, mbps);
    std::printf("  %-34s %6lld ms   (floor %5lld ms: SQLite updates by key)\n", "update the orders", (long long)p.update,
                (long long)floors.updateMs);
    std::printf("  %-34s %6lld ms   (floor %5lld ms: Qt writes the page's bytes; goal within 3x)\n", "summary (laid out and exported)",
                (long long)p.summary, (long long)pageFloor);
    std::printf("  %-34s %6lld ms   (floor %5lld ms: SQLite commits)\n", "commit and rename", (long long)p.commit,
                (long long)floors.commitMs);
    std::printf("  %-34s %6lld ms   (goal under 2000 ms for 100,000 orders; CPU time %lld ms)\n", "in all", (long long)allMs,
                (long long)cpu);
    std::printf("  %-34s %6ld MB   (floor %5ld MB: the process before the run; goal under 200 MB for 100,000 orders)\n",
                "peak resident memory", peak / 1024, baseKb / 1024);
    return 0;
}
