/*
 * Tests the files layer against real files in a fresh temporary folder: copying, writing new
 * files, replacing and keeping a second name, renaming, deleting, listing, attributes,
 * modification times, keyed content digests and the mapping of drive-letter paths into a prefix
 * folder. Each expected failure goes through errorOf, which checks both the error number and that
 * the message names the offending path, and several tests then check that the folder holds the
 * same entries as before. The fixture clears the Windows prefix after every test, so a prefix set
 * in one test cannot change the mapping in the next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/vberror.h"

using namespace vorna;
namespace fs = vorna::files;

namespace {

// Each test gets its own QTemporaryDir, which removes itself and its contents when the fixture is
// destroyed.
class FilesTest : public ::testing::Test {
protected:
    // If the temporary folder could not be made, every path() would point nowhere, so the test
    // stops here.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    // With the prefix cleared, mapping falls back to WINEPREFIX and then HOME, as the prefix test
    // relies on.
    void TearDown() override { fs::setWindowsPrefix(QString()); }

    // Plain string joining with no normalisation, so "no/src" names a file under a folder that
    // does not exist.
    QString path(const QString& name) const { return tmp.path() + u'/' + name; }
    // ASSERT_* inside this void helper ends only the helper; the test goes on and fails on a later
    // comparison instead.
    static void write(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray read(const QString& p) {
        QFile f(p);
        // A missing file reads as "<missing>" rather than as empty bytes, so an absent file cannot
        // pass for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The error a call throws: its number, and whether its description names `file`.
    static long errorOf(const std::function<void()>& call, const QString& file) {
        try {
            call();
        } catch (const VbError& e) {
            EXPECT_TRUE(e.description.contains(file)) << e.description.toStdString();
            return e.number;
        }
        // Returning 0 when nothing is thrown makes every comparison with an error number fail.
        return 0;
    }
    // Dot-files are included and "." and ".." are left out, so before-and-after comparisons see
    // every name a failed call could leave behind.
    QStringList names() const { return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QTemporaryDir tmp;
};

}  // namespace

// The 100000-byte target must end up exactly three bytes long, which shows it was truncated, not
// just overwritten at its start; the source stays as it was.
TEST_F(FilesTest, CopyReplacesTheTargetWhole) {
    write(path("a"), "new");
    write(path("b"), QByteArray(100000, 'x'));
    fs::copyFile(path("a"), path("b"));
    EXPECT_EQ(read(path("b")), "new");
    EXPECT_EQ(read(path("a")), "new");
    // Larger than one buffer: nothing lost at the seams.
    QByteArray big(200001, Qt::Uninitialized);
    // Byte values repeat every 253 bytes, so a stretch lost or doubled at a buffer seam changes
    // the compared bytes unless its length is a multiple of 253.
    for (int i = 0; i < big.size(); ++i) big[i] = char(i % 253);
    write(path("big"), big);
    fs::copyFile(path("big"), path("big2"));
    EXPECT_EQ(read(path("big2")), big);
}

TEST_F(FilesTest, FailedCopiesSayWhyAndLeaveNoTarget) {
    write(path("src"), "data");
    ASSERT_TRUE(QDir().mkdir(path("dir")));
    // Taken after the setup files exist, so the later comparison proves that no failed copy left a
    // target or any other file.
    const QStringList before = names();
    EXPECT_EQ(errorOf([&] { fs::copyFile(path("absent"), path("t")); }, path("absent")), fs::errnum::FileNotFound);
    // A missing parent folder is told apart from a missing file: PathNotFound rather than
    // FileNotFound.
    EXPECT_EQ(errorOf([&] { fs::copyFile(path("no/src"), path("t")); }, path("no/src")), fs::errnum::PathNotFound);
    // A folder as the source is refused with PathFileAccess, the same number as a folder as the
    // target below.
    EXPECT_EQ(errorOf([&] { fs::copyFile(path("dir"), path("t")); }, path("dir")), fs::errnum::PathFileAccess);
    EXPECT_EQ(errorOf([&] { fs::copyFile(path("src"), path("no/t")); }, path("no/t")), fs::errnum::PathNotFound);
    // Under a regular file: not a folder, so no path.
    EXPECT_EQ(errorOf([&] { fs::copyFile(path("src"), path("src/t")); }, path("src/t")), fs::errnum::PathNotFound);
    // Copying onto an existing folder is refused; the check below shows nothing was put inside it.
    EXPECT_EQ(errorOf([&] { fs::copyFile(path("src"), path("dir")); }, path("dir")), fs::errnum::PathFileAccess);
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(QDir(path("dir")).isEmpty());
}

// A new file is made whole or not at all, and never through a name anything bears.
TEST_F(FilesTest, NewFilesAreWholeAndNeverWrittenThroughATakenName) {
    // The link points at a name that does not exist, so only the link itself bears "dangling".
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling")));
    EXPECT_EQ(errorOf([&] { fs::writeNewFile(path("dangling"), "new"); }, path("dangling")), fs::errnum::FileAlreadyExists);
    // Nothing was created at the link's target, so the write did not follow the link.
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
    // A full disk (here a file size limit) cuts the write: nothing of it stays, and the reason is French.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Without this, exceeding RLIMIT_FSIZE delivers SIGXFSZ, whose default action ends the whole
    // test process; ignored, the write fails with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // With a 16-byte limit, the 100-byte write below is cut after 16 bytes.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Starts with an empty description, so if nothing is thrown the description comparison fails.
    VbError cut(0, QString(), QString());
    try {
        fs::writeNewFile(path("cut"), QByteArray(100, 'x'));
    } catch (const VbError& e) {
        cut = e;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(cut.description, "Le fichier " + path("cut") + " ne peut pas être écrit : Fichier trop volumineux");
    // The partly written file was removed along with the failure.
    EXPECT_FALSE(QFileInfo::exists(path("cut")));
    fs::writeNewFile(path("whole"), QByteArray(100, 'x'));
    EXPECT_EQ(read(path("whole")), QByteArray(100, 'x'));
}

// Nothing is written through a link to a fifo, a folder or nowhere, nor into a fifo; nothing is
// read from a fifo (the read would never end). A link to a plain file is written through.
TEST_F(FilesTest, CopiesGoThroughNothingButPlainFiles) {
    write(path("src"), "data");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(path("dir")));
    // Three kinds of link target: a fifo, a folder and a name that does not exist.
    for (const char* target : {"fifo", "dir", "absent"}) {
        SCOPED_TRACE(target);
        const QString link = path(QStringLiteral("to-") + target);
        ASSERT_TRUE(QFile::link(path(target), link));
        // The message names the link's target, not the link, which is why errorOf is given
        // path(target).
        EXPECT_EQ(errorOf([&] { fs::copyFile(path("src"), link); }, path(target)), fs::errnum::PathFileAccess);
        EXPECT_EQ(errorOf([&] { fs::replaceFile(path("src"), link); }, path(target)), fs::errnum::PathFileAccess);
        // The link itself was neither removed nor replaced by a file.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), path(target));
        // A non-empty answer marks the name as unfit to write through; the link to a plain file
        // below gets an empty one.
        EXPECT_FALSE(fs::unsafeWriteTarget(link).isEmpty());
    }
    EXPECT_EQ(errorOf([&] { fs::copyFile(path("src"), path("fifo")); }, path("fifo")), fs::errnum::PathFileAccess);
    // The source link is followed and refused before anything is read from the fifo.
    EXPECT_EQ(errorOf([&] { fs::copyFile(path("to-fifo"), path("t")); }, path("fifo")), fs::errnum::PathFileAccess);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path("fifo")).constData(), &st), 0);
    // The fifo was not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(QFileInfo::exists(path("absent")));
    EXPECT_FALSE(QFileInfo::exists(path("t")));
    EXPECT_TRUE(QDir(path("dir")).isEmpty());

    write(path("real"), "old");
    ASSERT_TRUE(QFile::link(path("real"), path("to-real")));
    EXPECT_TRUE(fs::unsafeWriteTarget(path("to-real")).isEmpty());
    fs::copyFile(path("src"), path("to-real"));
    // The copy goes through the link into its target, and the link stays a link.
    EXPECT_EQ(QFileInfo(path("to-real")).symLinkTarget(), path("real"));
    EXPECT_EQ(read(path("real")), "data");
}

// The upgrade's two steps: a second name that outlives the first one's replacement.
TEST_F(FilesTest, KeptNamesOutliveTheReplacementOfTheFile) {
    write(path("w"), "old");
    const QDateTime changed(QDate(2014, 3, 7), QTime(9, 5, 2));
    // Set before keepUnder, so the time later read through the kept name shows that it still names
    // the old file.
    fs::setLastModified(path("w"), changed);
    fs::keepUnder(path("w"), path("kept"));
    // A second keepUnder to the same name is refused, since "kept" already exists.
    EXPECT_EQ(errorOf([&] { fs::keepUnder(path("w"), path("kept")); }, path("kept")), fs::errnum::FileAlreadyExists);
    write(path("new"), "new");
    // The source name is used up and "kept" still holds the old bytes, so the replacement did not
    // write into the file the kept name shares.
    fs::replaceFile(path("new"), path("w"));
    EXPECT_EQ(read(path("w")), "new");
    EXPECT_FALSE(QFileInfo::exists(path("new")));
    EXPECT_EQ(read(path("kept")), "old");
    EXPECT_EQ(fs::lastModified(path("kept")), changed);

    // Through a link to a plain file: the file is replaced, the link stays.
    ASSERT_TRUE(QFile::link(path("w"), path("link")));
    // Given a link, keepUnder keeps the file the link points to: "kept2" holds its bytes and is
    // not itself a link.
    fs::keepUnder(path("link"), path("kept2"));
    write(path("newer"), "newer");
    fs::replaceFile(path("newer"), path("link"));
    EXPECT_EQ(QFileInfo(path("link")).symLinkTarget(), path("w"));
    EXPECT_EQ(read(path("w")), "newer");
    EXPECT_EQ(read(path("kept2")), "new");
    EXPECT_FALSE(QFileInfo(path("kept2")).isSymLink());
}

TEST_F(FilesTest, RenameRefusesAnExistingTarget) {
    write(path("a"), "a");
    write(path("b"), "b");
    // Both files are left untouched by the refused rename.
    EXPECT_EQ(errorOf([&] { fs::renameFile(path("a"), path("b")); }, path("b")), fs::errnum::FileAlreadyExists);
    EXPECT_EQ(read(path("a")), "a");
    EXPECT_EQ(read(path("b")), "b");
    fs::renameFile(path("a"), path("c"));
    EXPECT_FALSE(fs::fileExists(path("a")));
    EXPECT_EQ(read(path("c")), "a");
    // The source is gone now, and the message names the source.
    EXPECT_EQ(errorOf([&] { fs::renameFile(path("a"), path("d")); }, path("a")), fs::errnum::FileNotFound);
    EXPECT_EQ(errorOf([&] { fs::renameFile(path("c"), path("no/d")); }, path("no/d")), fs::errnum::PathNotFound);
    // A link bears its name, even one leading nowhere: it is never replaced, its target never reached.
    for (const QString& target : {path("b"), path("nowhere")}) {
        // Each round starts with no "l"; in the first round there is nothing to remove.
        QFile::remove(path("l"));
        ASSERT_TRUE(QFile::link(target, path("l")));
        EXPECT_EQ(errorOf([&] { fs::renameFile(path("c"), path("l")); }, path("l")), fs::errnum::FileAlreadyExists);
        EXPECT_TRUE(QFileInfo(path("l")).isSymLink());
        EXPECT_EQ(read(path("c")), "a");
    }
    // "b" was never reached through the link.
    EXPECT_EQ(read(path("b")), "b");
}

// The keyed digest is SipHash-2-4: the reference vectors, whatever pieces the bytes come in, and
// a file read back; another key or one byte changed gives another digest.
TEST_F(FilesTest, ContentDigestsAreSipHashOfTheBytes) {
    QByteArray key, message;
    for (char i = 0; i < 16; ++i) key += i;
    for (char i = 0; i < 63; ++i) message += i;
    // Feeds the first length bytes in pieces of at most piece bytes: a length of 15 in pieces of 8
    // gives 8 bytes, then 7.
    const auto digest = [&](qsizetype length, qsizetype piece) {
        fs::ContentDigest d(key);
        for (qsizetype at = 0; at < length; at += piece) d.add(message.constData() + at, std::min(piece, length - at));
        return d.result().toHex();
    };
    EXPECT_EQ(digest(0, 1), "310e0edd47db6f72");
    // Pieces of 1, 3, 8 and 15 bytes split the same 15 bytes at different points, and each split
    // must give the same digest.
    for (const qsizetype piece : {1, 3, 8, 15}) EXPECT_EQ(digest(15, piece), "e545be4961ca29a1") << piece;
    write(path("f"), message);
    QFile f(path("f"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Nine pieces of 7 bytes cover the 63 bytes, and the file read back must give the same digest.
    EXPECT_EQ(fs::ContentDigest::ofFile(f.handle(), key).toHex(), digest(63, 7));
    // A freshly made key gives a different digest for the same file.
    EXPECT_NE(fs::ContentDigest::ofFile(f.handle(), fs::ContentDigest::newKey()).toHex(), digest(63, 7));
    // Only the bytes in memory change; the file keeps the old ones, so the two digests must
    // differ.
    message[40] = 'x';
    EXPECT_NE(digest(63, 63), fs::ContentDigest::ofFile(f.handle(), key).toHex());
}

TEST_F(FilesTest, DeleteTellsMissingFilesFoldersAndPathsApart) {
    write(path("a"), "a");
    ASSERT_TRUE(QDir().mkdir(path("dir")));
    fs::deleteFile(path("a"));
    EXPECT_FALSE(QFileInfo::exists(path("a")));
    EXPECT_EQ(errorOf([&] { fs::deleteFile(path("a")); }, path("a")), fs::errnum::FileNotFound);
    EXPECT_EQ(errorOf([&] { fs::deleteFile(path("no/a")); }, path("no/a")), fs::errnum::PathNotFound);
    // A folder is refused rather than deleted and stays in place.
    EXPECT_EQ(errorOf([&] { fs::deleteFile(path("dir")); }, path("dir")), fs::errnum::PathFileAccess);
    EXPECT_TRUE(fs::folderExists(path("dir")));
}

TEST_F(FilesTest, ExistenceAndOneLevelFolders) {
    write(path("f"), "");
    EXPECT_TRUE(fs::fileExists(path("f")));
    EXPECT_FALSE(fs::folderExists(path("f")));
    EXPECT_TRUE(fs::folderExists(tmp.path()));
    // A trailing slash still names the folder.
    EXPECT_TRUE(fs::folderExists(tmp.path() + u'/'));
    EXPECT_FALSE(fs::fileExists(tmp.path()));
    // An empty path is neither a file nor a folder.
    EXPECT_FALSE(fs::fileExists(QString()));
    EXPECT_FALSE(fs::folderExists(QString()));

    EXPECT_TRUE(fs::createFolder(path("one")));
    // An existing folder is reported as not created.
    EXPECT_FALSE(fs::createFolder(path("one")));
    // Only one level is made: a missing parent gives false, and the parent is not created either.
    EXPECT_FALSE(fs::createFolder(path("two/three")));
    EXPECT_FALSE(fs::folderExists(path("two")));
}

TEST_F(FilesTest, AttributesComeFromTheOwnerWriteBitAndTheName) {
    write(path("plain"), "");
    write(path(".hidden"), "");
    write(path("locked"), "");
    // The owner may only read while the group may write, so readOnly must follow the owner's bit
    // alone.
    ASSERT_TRUE(QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteGroup));
    const fs::Attributes plain = fs::attributes(path("plain"));
    EXPECT_FALSE(plain.readOnly || plain.hidden || plain.system);
    // Hidden comes from the leading dot of the name.
    EXPECT_TRUE(fs::attributes(path(".hidden")).hidden);
    EXPECT_FALSE(fs::attributes(path(".hidden")).readOnly);
    // Group rights do not count: only the owner's.
    EXPECT_TRUE(fs::attributes(path("locked")).readOnly);
    EXPECT_FALSE(fs::attributes(path("locked")).hidden);
    EXPECT_EQ(errorOf([&] { fs::attributes(path("absent")); }, path("absent")), fs::errnum::FileNotFound);
}

TEST_F(FilesTest, ListingGivesEveryEntryAndFailsOnNoFolder) {
    write(path("b.e93"), "");
    write(path(".a.htm"), "");
    ASSERT_TRUE(QDir().mkdir(path("c.e9_")));
    // Here the entries come back in name order, and '.' sorts before the letters.
    const QList<fs::Entry> entries = fs::listFolder(tmp.path() + u'/');
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, ".a.htm");
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, "b.e93");
    EXPECT_EQ(entries[2].name, "c.e9_");
    EXPECT_TRUE(entries[2].isFolder);
    EXPECT_TRUE(fs::listFolder(path("c.e9_")).isEmpty());

    EXPECT_EQ(errorOf([&] { fs::listFolder(path("absent")); }, path("absent")), fs::errnum::PathNotFound);
    // A plain file is not a folder and gets PathNotFound, like a missing one.
    EXPECT_EQ(errorOf([&] { fs::listFolder(path("b.e93")); }, path("b.e93")), fs::errnum::PathNotFound);
    // An empty setting names no folder, not the current one.
    EXPECT_EQ(errorOf([&] { fs::listFolder(QString()); }, QString()), fs::errnum::PathNotFound);
}

TEST_F(FilesTest, UnreadableFolderCannotBeListed) {
    // Permission bits do not stop the root user, so the refusal cannot be seen there.
    if (::geteuid() == 0) GTEST_SKIP() << "the administrator reads every folder";
    ASSERT_TRUE(QDir().mkdir(path("closed")));
    // Write-only: the owner cannot read the folder's entries.
    ASSERT_TRUE(QFile::setPermissions(path("closed"), QFileDevice::WriteOwner));
    EXPECT_EQ(errorOf([&] { fs::listFolder(path("closed")); }, path("closed")), fs::errnum::PermissionDenied);
    QFile::setPermissions(path("closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FilesTest, AgesAreSetAndReadInLocalTime) {
    write(path("old.htm"), "");
    const QDateTime t(QDate(2014, 3, 7), QTime(9, 5, 2));
    fs::setLastModified(path("old.htm"), t);
    EXPECT_EQ(fs::lastModified(path("old.htm")), t);
    // The fields read back in local time are the ones set, with no time-zone shift.
    EXPECT_EQ(fs::lastModified(path("old.htm")).toString("ddMMyyyyHHmmss"), "07032014090502");
    // The 500 milliseconds must survive the round trip as well.
    const QDateTime withMs(QDate(2020, 12, 31), QTime(23, 59, 59, 500));
    fs::setLastModified(path("old.htm"), withMs);
    EXPECT_EQ(fs::lastModified(path("old.htm")), withMs);

    // Reading the time of a missing file gives an invalid time rather than an error, while setting
    // it throws.
    EXPECT_FALSE(fs::lastModified(path("absent")).isValid());
    EXPECT_FALSE(fs::lastModified(QString()).isValid());
    EXPECT_EQ(errorOf([&] { fs::setLastModified(path("absent"), t); }, path("absent")), fs::errnum::FileNotFound);
}

TEST_F(FilesTest, DriveCIsFoundInThePrefixWithoutRegardToCase) {
    // Drive c maps to the prefix's drive_c folder.
    fs::setWindowsPrefix(tmp.path());
    const QString folder = path("drive_c/Program Files/Ostravelia des Virements");
    ASSERT_TRUE(QDir().mkpath(folder));
    write(folder + "/VornaW.MDB", "");

    EXPECT_EQ(fs::mapWindowsPath("c:\\program files\\ostravelia des virements\\vornaw.mdb"), folder + "/VornaW.MDB");
    EXPECT_EQ(fs::mapWindowsPath("C:/PROGRAM FILES/ostravelia des virements/"), folder + "/");
    // Empty components and "." are dropped, and ".." removes "x".
    EXPECT_EQ(fs::mapWindowsPath("c:\\program files\\\\.\\x\\..\\ostravelia des virements"), folder);
    // ".." at the top of the drive stays at drive_c.
    EXPECT_EQ(fs::mapWindowsPath("c:\\..\\.."), path("drive_c"));
    EXPECT_EQ(fs::mapWindowsPath("c:"), path("drive_c"));
    // What does not exist keeps its letters, and so does everything under it.
    EXPECT_EQ(fs::mapWindowsPath("c:\\KESTO\\VornaW.mdb"), path("drive_c/KESTO/VornaW.mdb"));
    // "Autre" does not exist, so the "program files" under it keeps its spelling too.
    EXPECT_EQ(fs::mapWindowsPath("c:\\program files\\Autre\\program files"),
              path("drive_c/Program Files/Autre/program files"));
    // The exact spelling wins over another case.
    ASSERT_TRUE(QDir().mkpath(path("drive_c/kesto")));
    ASSERT_TRUE(QDir().mkpath(path("drive_c/KESTO")));
    // Both spellings exist, and each request gets its exact one.
    EXPECT_EQ(fs::mapWindowsPath("c:\\kesto"), path("drive_c/kesto"));
    EXPECT_EQ(fs::mapWindowsPath("c:\\KESTO"), path("drive_c/KESTO"));

    // Other letters go under dosdevices as a lower-case letter with its colon.
    EXPECT_EQ(fs::mapWindowsPath("d:\\data"), path("dosdevices/d:/data"));
    // A relative path only has its backslashes turned into slashes.
    EXPECT_EQ(fs::mapWindowsPath("rel\\dir\\f.mdb"), "rel/dir/f.mdb");
    EXPECT_EQ(fs::mapWindowsPath("/already/linux"), "/already/linux");
}

TEST_F(FilesTest, PrefixComesFromWineprefixThenHome) {
    const QByteArray savedPrefix = qgetenv("WINEPREFIX");
    const QByteArray savedHome = qgetenv("HOME");
    // The trailing slash in WINEPREFIX does not double the separator.
    qputenv("WINEPREFIX", tmp.path().toUtf8() + "/");
    EXPECT_EQ(fs::mapWindowsPath("c:\\x"), path("drive_c/x"));
    qunsetenv("WINEPREFIX");
    qputenv("HOME", tmp.path().toUtf8());
    // Without WINEPREFIX, the prefix is ".wine" under HOME.
    EXPECT_EQ(fs::mapWindowsPath("c:\\x"), path(".wine/drive_c/x"));
    // A prefix that has been set wins over the environment; the fixture clears it afterwards.
    fs::setWindowsPrefix(path("other"));
    EXPECT_EQ(fs::mapWindowsPath("c:\\x"), path("other/drive_c/x"));
    // A variable that was unset is unset again rather than set to empty.
    savedPrefix.isNull() ? qunsetenv("WINEPREFIX") : qputenv("WINEPREFIX", savedPrefix);
    qputenv("HOME", savedHome);
}

TEST(Registry, HasNoKeysUntilAnotherIsInstalled) {
    const QString key =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KESTO 2006-01 : "
        "Ostravelia des virements internationnaux\\";
    // With nothing installed, deleting a key and reading a value both answer false.
    EXPECT_FALSE(Registry::current().deleteKey(key));
    EXPECT_FALSE(Registry::current().readValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO"));

    // Overrides only deleteKey; every other call keeps the base answer.
    struct Recording : Registry {
        bool deleteKey(const QString& k) override {
            deleted << k;
            return true;
        }
        QStringList deleted;
    } recording;
    Registry::install(&recording);
    EXPECT_TRUE(Registry::current().deleteKey(key));
    EXPECT_EQ(recording.deleted, QStringList{key});
    // Reset while recording still exists, so current() never refers to the object after it is
    // destroyed at the end of the test.
    Registry::install(nullptr);
    EXPECT_FALSE(Registry::current().deleteKey(key));
}
