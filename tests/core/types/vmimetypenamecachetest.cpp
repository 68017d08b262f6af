// The per-suffix cache of MIME types by name against QMimeDatabase itself:
// every name, first asked or answered from the cache, gets the database's
// answer, and a change of the database is seen.
#include "vmimetypenamecache_p.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
// Returns the names in the order QMimeDatabase ranks the matching types. Callers compare whole
// lists, so the cache must reproduce that order as well as the set of names. A file name that no
// glob matches gives an empty list.
QStringList databaseNames(const QString &fileName)
{
    QStringList names;
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(fileName);
    for (const QMimeType &type : types) {
        names.append(type.name());
    }
    return names;
}

/// Names made from every glob the database reads: each wildcard filled in a few ways.
QStringList namesFromGlobs()
{
    QStringList patterns;
    // Finds every mime folder on the data path, the user's own and the system ones, so the
    // patterns cover all the installed sources rather than just the first.
    const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"), QStandardPaths::LocateDirectory);
    for (const QString &folder : folders) {
        QFile file(folder + QLatin1String("/globs2"));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().trimmed().split(':');
            // A globs2 line reads weight:type:pattern, with optional flags after that, so
            // "50:text/x-csrc:*.c:cs" yields "*.c". Comment lines and lines with fewer than three
            // fields are dropped, which also keeps at(2) in range.
            if (fields.size() >= 3 && !fields.first().startsWith('#')) {
                patterns.append(QString::fromUtf8(fields.at(2)));
            }
        }
    }
    // Captures the first character of a bracket class, so that "*.anim[1-9j]" becomes "*.anim1".
    // For a negated class the captured character is one the class excludes, which gives a near
    // miss instead of a match.
    static const QRegularExpression charClass(QStringLiteral("\\[!?(.)[^]]*\\]"));
    QStringList names;
    for (const QString &pattern : std::as_const(patterns)) {
        // "*.tar.gz" turns into ".tar.gz", "x.tar.gz", "a.b.tar.gz" and "File.tar.gz". The empty
        // filling matters beyond this function: suffixesTimesStems() relies on it to get bare
        // suffixes.
        for (const QString &star : { QString(), QStringLiteral("x"), QStringLiteral("a.b"), QStringLiteral("File") }) {
            QString name = pattern;
            name.replace(charClass, QStringLiteral("\\1"));
            name.replace(QLatin1Char('*'), star);
            name.replace(QLatin1Char('?'), QLatin1Char('q'));
            // Besides the plain name, these try the case-insensitive match, a trailing "~" that
            // may bring another glob into play, and a prefix that stops a literal pattern from
            // matching as a whole.
            names << name << name.toUpper() << name + QLatin1Char('~') << QStringLiteral("stem") + name;
            // The pattern "*" with the empty filling leaves an empty name, on which at(0) would be
            // out of range.
            if (!name.isEmpty()) {
                names << name.at(0).toUpper() + name.mid(1);
            }
        }
    }
    return names;
}

// Crosses each suffix found in the globs with stems that may match a glob themselves, so that a
// name's beginning and its ending compete for the answer.
QStringList suffixesTimesStems()
{
    QStringList suffixes;
    const QStringList fromGlobs = namesFromGlobs();
    for (const QString &name : fromGlobs) {
        // Keeps ".c", ".C" and ".c~" but drops "x.c" and "stem.c", since the stems are put in
        // front later.
        if (name.startsWith(QLatin1Char('.'))) {
            suffixes.append(name);
        }
    }
    // A pattern without a wildcard produces the same name for all four fillings, and folders may
    // repeat patterns; each duplicate left here would be multiplied by the number of stems.
    suffixes.removeDuplicates();
    QStringList names;
    // Stems that some glob names as a whole, or by its beginning, and plain ones.
    static const char16_t *const stems[] = { u"file", u"Makefile", u"makefile", u"README", u"readme", u"core", u"SConscript", u"x-y 1", u"\u00c4\u00d6",
        u"\u0130stanbul", u"\u212aelvin", u"\u017fconstruct", u"", u"123" };
    // The non-ASCII stems probe case mapping: U+212A lowers to a plain "k", U+017F uppers to "S",
    // and the full lower case of U+0130 is longer than the original. The empty stem leaves the
    // suffix alone as the name.
    for (const char16_t *stem : stems) {
        for (const QString &suffix : std::as_const(suffixes)) {
            names.append(QString::fromUtf16(stem) + suffix);
        }
    }
    return names;
}

// Hand-picked names where matching rules meet: literal names against suffixes, case variants such
// as "file.c" and "file.C", nested suffixes, digit patterns with too few, too many or non-ASCII
// digits, and names made of little but dots.
QStringList tricky()
{
    return {
        QStringLiteral("Makefile"),
        QStringLiteral("makefile"),
        QStringLiteral("MAKEFILE"),
        QStringLiteral("GNUmakefile"),
        QStringLiteral("Makefile.am"),
        QStringLiteral("Makefile.in"),
        QStringLiteral("makefile.whatever"),
        QStringLiteral("README"),
        QStringLiteral("README.md"),
        QStringLiteral("readme.txt"),
        QStringLiteral("ReadMe.first"),
        QStringLiteral("README~"),
        QStringLiteral("core"),
        QStringLiteral("CORE"),
        QStringLiteral("core.1"),
        QStringLiteral("CMakeLists.txt"),
        QStringLiteral("cmakelists.txt"),
        QStringLiteral("CMakeLists.txt.bak"),
        QStringLiteral("meson.build"),
        QStringLiteral("pom.xml"),
        QStringLiteral("other.xml"),
        QStringLiteral("123.vdr"),
        QStringLiteral("123.VDR"),
        QStringLiteral("12.vdr"),
        QStringLiteral("1234.vdr"),
        QString::fromUtf16(u"\u0661\u0662\u0663.vdr"),
        QStringLiteral("file"),
        QStringLiteral("file-000001"),
        QStringLiteral("file~"),
        QStringLiteral("file,v"),
        QStringLiteral("file,V"),
        QStringLiteral("file%"),
        QStringLiteral("file.txt~"),
        QStringLiteral("file.txt,v"),
        QStringLiteral("file.txt%"),
        QStringLiteral("file.c"),
        QStringLiteral("file.C"),
        QStringLiteral("file.gs"),
        QStringLiteral("file.GS"),
        QStringLiteral("file.tar.gz"),
        QStringLiteral("file.TAR.GZ"),
        QStringLiteral("file.tar.Gz"),
        QStringLiteral("file.gz"),
        QStringLiteral("lib.so"),
        QStringLiteral("lib.so.1"),
        QStringLiteral("lib.so.1.2.3"),
        QStringLiteral("lib.so.x"),
        QStringLiteral("x.anim1"),
        QStringLiteral("x.animj"),
        QStringLiteral("x.anim0"),
        QStringLiteral("x.1"),
        QStringLiteral("x.9"),
        QStringLiteral("x.0"),
        QStringLiteral(".bashrc"),
        QStringLiteral(".hidden.txt"),
        QStringLiteral("."),
        QStringLiteral(".."),
        QStringLiteral("..."),
        QStringLiteral("a."),
        QStringLiteral("a..b"),
        QStringLiteral(".a."),
        QStringLiteral("no dot at all"),
        QStringLiteral("winmail.dat"),
        QStringLiteral("WINMAIL.DAT"),
        QStringLiteral("x.winmail.dat"),
        QString::fromUtf16(u"\u0130.TXT"),
        QString::fromUtf16(u"photo.J\u0130PG"),
        QString::fromUtf16(u"\u212a.txt"),
        QString::fromUtf16(u"\u017fconscript"),
        QString::fromUtf16(u"\u00e9t\u00e9.odt"),
        QString::fromUtf16(u"\U0001F600.png"),
    };
}

/// The names the cache and the database disagree on, asked in this order on
/// a thread of its own (so with a cache of its own).
QStringList disagreements(const QStringList &names, const QHash<QString, QStringList> &expected)
{
    QStringList wrong;
    // The lambda works on the caller's variables by reference. That holds because the caller does
    // nothing but wait until the thread has ended.
    QThread *thread = QThread::create([&] {
        for (const QString &name : names) {
            const QStringList cached = VMimeTypeNameCache::mimeTypeNamesForFileName(name);
            // The comparison is sensitive to order. A name missing from the hash would count as
            // expecting no types, so callers must fill in expected for all the names they pass.
            if (cached != expected.value(name)) {
                wrong.append(
                    name + QLatin1String(": ") + cached.join(QLatin1Char(',')) + QLatin1String(" instead of ") + expected.value(name).join(QLatin1Char(',')));
            }
        }
    });
    thread->start();
    // Must come before both the delete and the return: destroying a running QThread is fatal, and
    // wrong may be read only once the worker has stopped writing to it.
    thread->wait();
    delete thread;
    return wrong;
}
} // namespace

class VMimeTypeNameCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Has to precede every writableLocation() call here, because it redirects that path to a
        // test folder. Without it the next line would delete the user's own mime folder.
        QStandardPaths::setTestModeEnabled(true);
        // Clears what an interrupted run may have left, since a leftover sample type would break
        // the first lookup in databaseChangeIsSeen().
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/mime")).removeRecursively();
        // Qt Test runs no test functions after a failed initTestCase(), so an inactive cache stops
        // the run here.
        QVERIFY(VMimeTypeNameCache::isActive());
    }

    void sameAsDatabase_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("tricky") << tricky();
        QTest::newRow("from every glob") << namesFromGlobs();
        QTest::newRow("suffixes of every glob on many stems") << suffixesTimesStems();
    }

    void sameAsDatabase()
    {
        QFETCH(QStringList, names);
        names.removeDuplicates();
        QHash<QString, QStringList> expected;
        // The database's answers are collected first, on this thread, so both passes below are
        // judged against the same expectations.
        for (const QString &name : std::as_const(names)) {
            expected.insert(name, databaseNames(name));
        }
        // Forwards then backwards, and backwards first: each key's answer
        // made once by one of its names and once by another.
        QStringList reversed = names;
        std::reverse(reversed.begin(), reversed.end());
        // For names A and B this asks A, B, B, A on one thread, so each name is asked a second
        // time after all the others; the next call starts afresh with B, A. Comparing with an
        // empty list makes a failure print a disagreement.
        QCOMPARE(disagreements(names + reversed, expected), QStringList());
        QCOMPARE(disagreements(reversed, expected), QStringList());
    }

    // Builds 66 rows from 11 names and 6 contents, many of them at odds, such as PNG data in
    // "notes.txt", so that name and content both get a say in the type.
    void regularFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // The length is given because the data holds zero bytes: 8 signature bytes, 4 length bytes
        // and "IHDR" make 16. Without it the array would end at the first zero, after 8 bytes.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        const QByteArray text("hello, world\n");
        const QByteArray script("#!/bin/sh\necho hi\n");
        const QByteArray binary(64, '\0');
        const QByteArray pdf("%PDF-1.4\n");
        for (const char *name : { "file-000001", "notes.txt", "image.png", "archive.tar.gz", "Makefile", "script", "a.c", "a.C", "x.1", "data.bin", "file~" }) {
            QTest::addRow("%s empty", name) << QString::fromLatin1(name) << QByteArray();
            QTest::addRow("%s text", name) << QString::fromLatin1(name) << text;
            QTest::addRow("%s png", name) << QString::fromLatin1(name) << png;
            QTest::addRow("%s script", name) << QString::fromLatin1(name) << script;
            QTest::addRow("%s binary", name) << QString::fromLatin1(name) << binary;
            QTest::addRow("%s pdf", name) << QString::fromLatin1(name) << pdf;
        }
    }

    void regularFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Two files of the same kind: the second one's name is answered from the cache.
        for (const QString &fileName : QStringList { name, QStringLiteral("other") + name }) {
            const QString path = dir.filePath(fileName);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            // Closing flushes the buffered bytes, so both lookups find the full content on disk
            // and the size passed below agrees with it.
            file.close();
            QCOMPARE(VMimeTypeNameCache::mimeTypeForRegularFile(path, fileName, content.size()).name(), QMimeDatabase().mimeTypeForFile(path).name());
        }
    }

    void databaseChangeIsSeen()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (tool.isEmpty()) {
            QSKIP("update-mime-database is not installed");
        }
        // Applies before the first lookup, so that the comparisons straight after each database
        // change need no extra wait for the cache.
        VMimeTypeNameCache::setCheckInterval(0);
        const QString first = QStringLiteral("one.vexasample");
        const QString second = QStringLiteral("two.vexasample");
        // Asks before the type exists, so there is an earlier empty answer for this suffix that
        // the change has to displace.
        QCOMPARE(VMimeTypeNameCache::mimeTypeNamesForFileName(first), QStringList());

        const QString mime = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/mime");
        QVERIFY(QDir().mkpath(mime + QLatin1String("/packages")));
        QFile package(mime + QLatin1String("/packages/vexa-sample.xml"));
        QVERIFY(package.open(QIODevice::WriteOnly));
        package.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                      "  <mime-type type=\"application/x-vexa-sample\"><comment>Sample</comment><glob pattern=\"*.vexasample\"/></mime-type>\n"
                      "</mime-info>\n");
        package.close();
        // The tool builds the glob files from the packages folder and must finish first; execute()
        // blocks and returns its exit code, or a negative value if it could not start or crashed.
        QCOMPARE(QProcess::execute(tool, { mime }), 0);

        // The database sees its change in its own time; the cache must not lag behind it.
        QTRY_VERIFY_WITH_TIMEOUT(!databaseNames(first).isEmpty(), 20000);
        QCOMPARE(VMimeTypeNameCache::mimeTypeNamesForFileName(first), QStringList { QStringLiteral("application/x-vexa-sample") });
        // This name was not asked before, yet it shares the suffix whose earlier answer was empty.
        QCOMPARE(VMimeTypeNameCache::mimeTypeNamesForFileName(second), QStringList { QStringLiteral("application/x-vexa-sample") });

        QVERIFY(QDir(mime).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(databaseNames(first).isEmpty(), 20000);
        // The opposite direction: a suffix that had a type must lose it once the database has
        // dropped it.
        QCOMPARE(VMimeTypeNameCache::mimeTypeNamesForFileName(second), QStringList());
        VMimeTypeNameCache::setCheckInterval(1000);
    }
};

// Creates a QCoreApplication without any GUI, so the test needs no display.
QTEST_GUILESS_MAIN(VMimeTypeNameCacheTest)
#include "vmimetypenamecachetest.moc"
