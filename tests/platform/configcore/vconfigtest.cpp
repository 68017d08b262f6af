/*
 * Exercises reading, merging and saving of configuration files through VConfig, VConfigGroup and
 * VSharedConfig. Most tests put files into a user directory and two system directories, open a
 * config, change entries through groups, and then compare either the values read back or the exact
 * bytes of the saved file. A config keeps what it has read in memory until it is reparsed, while
 * sync() or destruction carries pending changes to disk. The three directories are emptied before
 * each test, so tests share nothing but the environment set up in initTestCase().
 */
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "testfolder.h"
#include "vconfig.h"
#include "vconfiggroup.h"
#include "vsharedconfig.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <thread>

class VConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();
    void typedValues();
    void lists();
    void defaultGroupAndNestedGroups();
    void writeKeepsOtherContent();
    void writeKeepsComments();
    void cascade();
    void simpleModeIgnoresCascade();
    void globalsUnderneath();
    void inMemoryNeverTouchesDisk();
    void notPersistentChangesStayInMemory();
    void handWrittenFile();
    void deleteEntryAndGroup();
    void reparseSeesNewContents();
    void sharedConfig();
    void groupOutlivesConfig();
    void absolutePath();
    void failedSaveKeepsOldFile();
    void localizedEntries();
    void entryMarkers();
    void sharedAcrossThreads();
    void pipeIsNotRead_data();
    void pipeIsNotRead();

private:
    QString userDir() const
    {
        // Where VConfig saves a file that is given by a relative name, and the last place read in
        // a cascade.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
    // Parent of the two system directories, which are deleted with it. The paths below are filled
    // in by initTestCase() and are not valid earlier.
    QTemporaryDir m_systemDirs;
    QString m_systemHigh;
    QString m_systemLow;
};

void VConfigTest::initTestCase()
{
    QVERIFY(m_systemDirs.isValid());
    m_systemHigh = m_systemDirs.filePath(QStringLiteral("high"));
    m_systemLow = m_systemDirs.filePath(QStringLiteral("low"));
    QDir().mkpath(m_systemHigh);
    QDir().mkpath(m_systemLow);
    // Earlier entries in XDG_CONFIG_DIRS take precedence, so a value in "high" beats the same key
    // in "low".
    qputenv("XDG_CONFIG_DIRS", (m_systemHigh + u':' + m_systemLow).toLocal8Bit());
    // The application name determines the default file name, vconfigtestrc, which
    // globalsUnderneath() relies on.
    QCoreApplication::setApplicationName(QStringLiteral("vconfigtest"));
}

void VConfigTest::init()
{
    // This removes everything in the user's config location, not just files made by these tests,
    // so that location must be a scratch directory whenever the test runs.
    for (const QString &dir : { userDir(), m_systemHigh, m_systemLow }) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }
}

void VConfigTest::roundTrip_data()
{
    // Each row is a key or value that the file syntax could misread if it were written as it is.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("Key") << QStringLiteral("value");
    // The stored empty value has to come back as empty, not as the "unset" default that
    // roundTrip() passes.
    QTest::newRow("empty") << QStringLiteral("Empty") << QString();
    QTest::newRow("newlines") << QStringLiteral("Multi") << QStringLiteral("line one\nline two\r\n");
    // Blanks around a value are trimmed on reading, as handWrittenFile() shows, so they survive
    // only if they are written as escapes.
    QTest::newRow("blanks") << QStringLiteral("Blanks") << QStringLiteral("  leading and trailing \t ");
    QTest::newRow("one-blank") << QStringLiteral("Blank") << QStringLiteral(" ");
    // The value holds a backslash followed by n, not a newline; the reader must not turn one into
    // the other.
    QTest::newRow("backslashes") << QStringLiteral("Slash") << QStringLiteral("C:\\dir\\n\\s\\\\");
    QTest::newRow("equals-in-value") << QStringLiteral("Eq") << QStringLiteral("a=b==c");
    QTest::newRow("equals-in-key") << QStringLiteral("a=b") << QStringLiteral("x");
    QTest::newRow("blank-key") << QStringLiteral(" spaced key ") << QStringLiteral("x");
    // Without escaping, these keys would be taken for a group header, for an entry with a lock
    // marker, and for a comment.
    QTest::newRow("bracket-key") << QStringLiteral("[notagroup]") << QStringLiteral("x");
    QTest::newRow("marker-key") << QStringLiteral("k[$i]") << QStringLiteral("x");
    QTest::newRow("hash-key") << QStringLiteral("#notacomment") << QStringLiteral("x");
    // Looks like an escaped list, yet it is a plain string, so the separators and the backslashes
    // before them must come back unchanged.
    QTest::newRow("separators") << QStringLiteral("Sep") << QStringLiteral("a\\,b\\;c,d;e");
    QTest::newRow("control") << QStringLiteral("Ctl") << QString(QChar(1)) + QStringLiteral("x") + QChar(0x7f);
    QTest::newRow("unicode") << QStringLiteral("Ünï") << QStringLiteral("日本語 ✓");
}

void VConfigTest::roundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    {
        VConfig config(QStringLiteral("roundtriprc"), VConfig::SimpleConfig);
        // Brackets inside the group name must be escaped in the header, or the name would end at
        // the first closing one.
        VConfigGroup group = config.group(QStringLiteral("Group [x] ]"));
        group.writeEntry(key, value);
        // Reads from memory before anything has been saved, so a failure here is not caused by the
        // file format.
        QCOMPARE(group.readEntry(key, QStringLiteral("unset")), value);
        QVERIFY(config.isDirty());
        QVERIFY(config.sync());
        QVERIFY(!config.isDirty());
    }
    VConfig reread(QStringLiteral("roundtriprc"), VConfig::SimpleConfig);
    const VConfigGroup group = reread.group(QStringLiteral("Group [x] ]"));
    QVERIFY(group.hasKey(key));
    QCOMPARE(group.readEntry(key, QStringLiteral("unset")), value);
    // Exactly one key shows that no part of an odd key or value was split off into another entry.
    QCOMPARE(group.keyList(), QStringList { key });
    // Every line of the file must be a header or a single-line entry.
    const QList<QByteArray> lines = VexaTest::readFile(userDir() + QStringLiteral("/roundtriprc")).split('\n');
    // Splitting "header\nentry\n" at the newlines gives three parts, the last one empty. A value
    // with a raw newline in it would give more.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith('['));
    QVERIFY(lines.at(1).contains('='));
    QVERIFY(lines.at(2).isEmpty());
}

void VConfigTest::typedValues()
{
    VConfig config(QStringLiteral("typedrc"), VConfig::SimpleConfig);
    VConfigGroup group(&config, "Types");
    group.writeEntry("Bool", true);
    group.writeEntry("Int", -42);
    // 2^40 is 1099511627776 and needs 64 bits; further down it also serves as a number too large
    // for int.
    group.writeEntry("Big", qint64(1) << 40);
    group.writeEntry("Double", 0.1);
    group.writeEntry("Ints", QList<int> { 1, -2, 3 });
    group.writeEntry("Bytes", QByteArray("raw"));
    group.writeEntry("Variant", QVariant(7));
    group.writeEntry("Url", QUrl(QStringLiteral("https://example.org/a b")));
    QVERIFY(config.sync());

    VConfig reread(QStringLiteral("typedrc"), VConfig::SimpleConfig);
    const VConfigGroup g = reread.group("Types");
    QCOMPARE(g.readEntry("Bool", false), true);
    QCOMPARE(g.readEntry("Int", 0), -42);
    QCOMPARE(g.readEntry("Big", qint64(0)), qint64(1) << 40);
    QCOMPARE(g.readEntry("Double", 0.0), 0.1);
    // The extra parentheses keep the preprocessor from splitting the braces' contents into
    // separate macro arguments.
    QCOMPARE(g.readEntry("Ints", QList<int>()), (QList<int> { 1, -2, 3 }));
    QCOMPARE(g.readEntry("Bytes", QByteArray()), QByteArray("raw"));
    QCOMPARE(g.readEntry("Variant", QVariant(0)), QVariant(7));
    QCOMPARE(g.readEntry("Url", QUrl()), QUrl(QStringLiteral("https://example.org/a b")));
    QCOMPARE(g.readEntry("Missing", 5), 5);
    QCOMPARE(g.readEntry("Missing", "text"), QStringLiteral("text"));
    QCOMPARE(g.readEntry("Missing"), QString());
    // Values that do not convert give the default.
    QCOMPARE(g.readEntry("Bytes", 9), 9);
    QCOMPARE(g.readEntry("Bytes", true), true);
    QCOMPARE(g.readEntry("Big", 3), 3); // out of int's range
    QCOMPARE(g.readEntry("Bytes", QList<int> { 4 }), QList<int> { 4 });
}

void VConfigTest::lists()
{
    // Covers a comma, an empty item, a backslash, and a semicolon between blanks, so both list
    // formats have something to escape.
    const QStringList tricky { QStringLiteral("a,b"), QString(), QStringLiteral("back\\slash"), QStringLiteral(" c;d ") };
    {
        VConfig config(QStringLiteral("listrc"), VConfig::SimpleConfig);
        VConfigGroup group = config.group("Lists");
        group.writeEntry("Comma", tricky);
        group.writeXdgListEntry("Xdg", tricky);
        group.writeEntry("Empty", QStringList());
        group.writePathEntry("Paths", QStringList { QStringLiteral("/a,b"), QStringLiteral("$HOME/x") });
        QVERIFY(config.sync());
    }
    const QByteArray text = VexaTest::readFile(userDir() + QStringLiteral("/listrc"));
    // Two layers of escaping show here. The list format turns one backslash into two and ";" into
    // "\;", then the file format doubles every backslash, which leaves four in "back" and two
    // before the semicolon. Each item ends with ";", and the comma needs no escape in this format.
    QVERIFY2(text.contains("\nXdg=a,b;;back\\\\\\\\slash; c\\\\;d ;\n"), text.constData());

    VConfig config(QStringLiteral("listrc"), VConfig::SimpleConfig);
    const VConfigGroup group = config.group("Lists");
    QCOMPARE(group.readEntry("Comma", QStringList()), tricky);
    QCOMPARE(group.readXdgListEntry("Xdg"), tricky);
    // An empty list that was stored differs from a missing entry: the default is used only for the
    // latter.
    QCOMPARE(group.readEntry("Empty", QStringList { QStringLiteral("default") }), QStringList());
    QCOMPARE(group.readEntry("Missing", QStringList { QStringLiteral("default") }), QStringList { QStringLiteral("default") });
    // writePathEntry() lets $HOME be expanded on reading, while the comma inside "/a,b" must not
    // split the path.
    QCOMPARE(group.readPathEntry("Paths", QStringList()), (QStringList { QStringLiteral("/a,b"), QDir::homePath() + QStringLiteral("/x") }));
}

void VConfigTest::defaultGroupAndNestedGroups()
{
    {
        VConfig config(QStringLiteral("nestedrc"), VConfig::SimpleConfig);
        // The group objects are temporaries; what they write goes into data held by the config, so
        // it is still there for sync().
        config.group("Parent").writeEntry("P", 1);
        config.group("Parent").group("Child").writeEntry("C", 2);
        config.group(QString()).writeEntry("Top", QStringLiteral("level"));
        QVERIFY(config.sync());
    }
    // Entries without a group come first and without a header, though they were written last. A
    // nested group spells out its full path in the header, and a blank line separates groups.
    QCOMPARE(VexaTest::readFile(userDir() + QStringLiteral("/nestedrc")), QByteArray("Top=level\n\n[Parent]\nP=1\n\n[Parent][Child]\nC=2\n"));
    VConfig config(QStringLiteral("nestedrc"), VConfig::SimpleConfig);
    // Only direct children are listed, so Child shows up under Parent but not at the top.
    QCOMPARE(config.groupList(), QStringList { QStringLiteral("Parent") });
    QCOMPARE(config.group("Parent").groupList(), QStringList { QStringLiteral("Child") });
    QVERIFY(config.group("Parent").hasGroup("Child"));
    QCOMPARE(config.group("Parent").group("Child").readEntry("C", 0), 2);
    // "<default>" is another name for the group with the empty name.
    QCOMPARE(config.group("<default>").readEntry("Top"), QStringLiteral("level"));
    QCOMPARE(config.entryMap(), (QMap<QString, QString> { { QStringLiteral("Top"), QStringLiteral("level") } }));
    QVERIFY(config.hasGroup(QString()));
    QVERIFY(!config.hasGroup("Missing"));
    // Asking for a missing group gives an empty map and does not create the group, as the next
    // check confirms.
    QCOMPARE(config.entryMap(QStringLiteral("Missing")), (QMap<QString, QString>()));
    QVERIFY(!config.group("Missing").exists());
}

void VConfigTest::writeKeepsOtherContent()
{
    const QString path = userDir() + QStringLiteral("/keeprc");
    QVERIFY(VexaTest::writeFile(path, "# comment\nA=1\n[G1]\nx=1\ny=2\n[G2]\nz=3\n", VexaTest::MakeParents));
    VConfig config(QStringLiteral("keeprc"), VConfig::SimpleConfig);
    // Someone else changes the file after we read it: their keys must survive our write.
    QVERIFY(VexaTest::writeFile(path, "A=1\n[G1]\nx=1\ny=2\n[G2]\nz=3\nw=4\n[G3]\nv=5\n", VexaTest::MakeParents));
    config.group("G1").writeEntry("y", QStringLiteral("changed"));
    config.group("G4").writeEntry("new", QStringLiteral("n"));
    QVERIFY(config.sync());
    // Saving merges the one changed key into the file as it is now, not as it was when loaded: w
    // and G3 are kept, and the comment that was removed meanwhile does not return. G4 is new and
    // goes to the end.
    QCOMPARE(VexaTest::readFile(path), QByteArray("A=1\n\n[G1]\nx=1\ny=changed\n\n[G2]\nz=3\nw=4\n\n[G3]\nv=5\n\n[G4]\nnew=n\n"));
}

void VConfigTest::writeKeepsComments()
{
    const QString path = userDir() + QStringLiteral("/commentsrc");
    QVERIFY(
        VexaTest::writeFile(path, "# top\nA=1\n\n# about G1\n[G1]\n# about x\nx=1\ny=2\n# about G3\n[G3]\nz=1\nbroken\n# trailing\n", VexaTest::MakeParents));
    // The file is parsed twice, by the constructor and again when sync() merges, and each pass
    // warns about "broken". Every expected message therefore needs its own ignoreMessage() call
    // ahead of the parse.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a key=value")));
    VConfig config(QStringLiteral("commentsrc"), VConfig::SimpleConfig);
    config.group("G1").writeEntry("y", QStringLiteral("changed"));
    config.group("G2").writeEntry("n", 1);
    config.deleteGroup("G3");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a key=value")));
    QVERIFY(config.sync());
    // A comment belongs to what follows it, so "# about G3" goes away with its group while "#
    // about x" stays. The comment at the end of the file is kept last, even behind the newly added
    // G2.
    QCOMPARE(VexaTest::readFile(path), QByteArray("# top\nA=1\n\n# about G1\n[G1]\n# about x\nx=1\ny=changed\n\n[G2]\nn=1\n# trailing\n"));
}

void VConfigTest::cascade()
{
    // "low", "shared" and "all" are set in one, two and three files. Whichever of the files ranks
    // highest must win for each: low, then high, then the user's.
    QVERIFY(VexaTest::writeFile(m_systemLow + QStringLiteral("/cascaderc"), "[G]\nlow=low\nshared=low\nall=low\n", VexaTest::MakeParents));
    QVERIFY(VexaTest::writeFile(m_systemHigh + QStringLiteral("/cascaderc"), "[G]\nhigh=high\nshared=high\nall=high\n[SysOnly]\nk=v\n", VexaTest::MakeParents));
    QVERIFY(VexaTest::writeFile(userDir() + QStringLiteral("/cascaderc"), "[G]\nall=user\n", VexaTest::MakeParents));
    {
        VConfig config(QStringLiteral("cascaderc"), VConfig::CascadeConfig);
        const VConfigGroup group = config.group("G");
        QCOMPARE(group.readEntry("low"), QStringLiteral("low"));
        QCOMPARE(group.readEntry("high"), QStringLiteral("high"));
        QCOMPARE(group.readEntry("shared"), QStringLiteral("high"));
        QCOMPARE(group.readEntry("all"), QStringLiteral("user"));
        QVERIFY(config.hasGroup("SysOnly"));
        config.group("G").writeEntry("mine", QStringLiteral("m"));
        QVERIFY(config.sync());
    }
    // Only the change reaches the user's file, nothing of the system files.
    QCOMPARE(VexaTest::readFile(userDir() + QStringLiteral("/cascaderc")), QByteArray("[G]\nall=user\nmine=m\n"));
    QCOMPARE(VexaTest::readFile(m_systemHigh + QStringLiteral("/cascaderc")), QByteArray("[G]\nhigh=high\nshared=high\nall=high\n[SysOnly]\nk=v\n"));
}

void VConfigTest::simpleModeIgnoresCascade()
{
    QVERIFY(VexaTest::writeFile(m_systemHigh + QStringLiteral("/simplerc"), "[G]\nsystem=yes\n", VexaTest::MakeParents));
    QVERIFY(VexaTest::writeFile(userDir() + QStringLiteral("/simplerc"), "[G]\nuser=yes\n", VexaTest::MakeParents));
    VConfig config(QStringLiteral("simplerc"), VConfig::SimpleConfig);
    // "yes" would read as true, so the default coming back proves that the system file was not
    // consulted.
    QCOMPARE(config.group("G").readEntry("system", false), false);
    QCOMPARE(config.group("G").readEntry("user", false), true);
}

void VConfigTest::globalsUnderneath()
{
    QVERIFY(VexaTest::writeFile(m_systemHigh + QStringLiteral("/vexaglobals"), "[G]\nglobal=sys\nboth=global\n", VexaTest::MakeParents));
    QVERIFY(VexaTest::writeFile(userDir() + QStringLiteral("/vexaglobals"), "[G]\nuserglobal=1\n", VexaTest::MakeParents));
    QVERIFY(VexaTest::writeFile(m_systemHigh + QStringLiteral("/apprc"), "[G]\nboth=app\n", VexaTest::MakeParents));
    VConfig full(QStringLiteral("apprc"), VConfig::FullConfig);
    QCOMPARE(full.group("G").readEntry("global"), QStringLiteral("sys"));
    QCOMPARE(full.group("G").readEntry("userglobal"), QStringLiteral("1"));
    // The application's files rank above the globals, so even a system-wide apprc overrides a
    // value from vexaglobals.
    QCOMPARE(full.group("G").readEntry("both"), QStringLiteral("app"));
    VConfig cascadeOnly(QStringLiteral("apprc"), VConfig::CascadeConfig);
    QVERIFY(!cascadeOnly.group("G").hasKey("global"));
    full.group("G").writeEntry("x", 1);
    QVERIFY(full.sync());
    // Values that came from the globals must be written neither into the application's file nor
    // back to the globals.
    QCOMPARE(VexaTest::readFile(userDir() + QStringLiteral("/apprc")), QByteArray("[G]\nx=1\n"));
    QCOMPARE(VexaTest::readFile(userDir() + QStringLiteral("/vexaglobals")), QByteArray("[G]\nuserglobal=1\n"));

    // The empty name with the globals is the application's own file.
    VConfig application(QString(), VConfig::FullConfig);
    QCOMPARE(application.filePath(), userDir() + QStringLiteral("/vconfigtestrc"));
    QCOMPARE(application.group("G").readEntry("global"), QStringLiteral("sys"));
}

void VConfigTest::inMemoryNeverTouchesDisk()
{
    // Hidden files are listed as well, so that a temporary file left behind would be noticed.
    const QStringList before = QDir(userDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    {
        // An empty name without the globals means a config that has no file at all.
        VConfig config(QString(), VConfig::SimpleConfig);
        QVERIFY(config.filePath().isEmpty());
        config.group(QString()).writeEntry("k", QStringLiteral("v"));
        config.group("G").writeEntry("n", 3);
        QCOMPARE(config.group("G").readEntry("n", 0), 3);
        // Succeeds with nothing to write, and the reparse after it must keep the entries, as there
        // is no file to restore them from.
        QVERIFY(config.sync());
        config.reparseConfiguration();
        QCOMPARE(config.group(QString()).readEntry("k"), QStringLiteral("v"));
    }
    // Compared after the block has ended, because destroying the config could also cause a save.
    QCOMPARE(QDir(userDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

void VConfigTest::notPersistentChangesStayInMemory()
{
    const QString path = userDir() + QStringLiteral("/volatilerc");
    QVERIFY(VexaTest::writeFile(path, "[G]\nk=disk\n", VexaTest::MakeParents));
    {
        VConfig config(QStringLiteral("volatilerc"), VConfig::SimpleConfig);
        VConfigGroup group = config.group("G");
        // Empty flags leave out Persistent: the value can be read back from this config, but it
        // neither marks it dirty nor reaches the file.
        group.writeEntry("k", QStringLiteral("memory"), VConfigBase::WriteConfigFlags());
        group.writeEntry("other", 1, VConfigBase::WriteConfigFlags());
        QCOMPARE(group.readEntry("k"), QStringLiteral("memory"));
        QVERIFY(!config.isDirty());
        QVERIFY(config.sync());
    }
    QCOMPARE(VexaTest::readFile(path), QByteArray("[G]\nk=disk\n"));
}

void VConfigTest::handWrittenFile()
{
    const QString path = userDir() + QStringLiteral("/handrc");
    // The file opens with a UTF-8 byte order mark, which must not become part of the first line.
    // Further down come CRLF endings, missing keys, bad escapes and damaged headers, each of which
    // may cost only the lines it affects.
    QVERIFY(VexaTest::writeFile(path,
        "\xef\xbb\xbf"
        "# leading comment\n"
        "  Top = spaced  \r\n"
        "noequals\n"
        "=novalue\n"
        "[Good]\n"
        "bad=escape\\q\n"
        "trailing=back\\\n"
        "hex=\\x41\\x4\n"
        "ok=\\x41\\sB\n"
        "dup=first\n"
        "dup=second\n"
        "list=a\\,b,c\n"
        "[Broken\n"
        "lost=1\n"
        "[Good]\n"
        "after=1\n"
        "[A]junk\n"
        "lost2=1\n"
        "[$i]\n"
        "immutableTop=1\n",
        VexaTest::MakeParents));
    // The numbers are lines of the file above counted from 1, so inserting a line there means
    // adjusting them. The dot after "handrc" matches the single character between file name and
    // number.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("handrc.:3: not a key=value")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("handrc.:4: not a key=value")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("handrc.:6: invalid escape")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("handrc.:7: invalid escape")));
    // A hexadecimal escape needs two digits: "\x41" is fine, "\x4" is not, and the whole entry is
    // discarded.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("handrc.:8: invalid escape")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("handrc.:13: invalid group header")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("handrc.:17: invalid group header")));
    VConfig config(QStringLiteral("handrc"), VConfig::SimpleConfig);
    // A header consisting of the marker alone refers to the default group, which is why
    // immutableTop is found next to Top.
    QCOMPARE(config.entryMap(),
        (QMap<QString, QString> { { QStringLiteral("Top"), QStringLiteral("spaced") }, { QStringLiteral("immutableTop"), QStringLiteral("1") } }));
    const VConfigGroup good = config.group("Good");
    // Entries below a damaged header are dropped until the next valid one, so "lost" does not slip
    // into Good. The two [Good] sections are merged, and keys are listed in sorted order.
    QCOMPARE(good.keyList(), (QStringList { QStringLiteral("after"), QStringLiteral("dup"), QStringLiteral("list"), QStringLiteral("ok") }));
    // "\x41" is the letter A and "\s" a blank, so "\x41\sB" reads as "A B".
    QCOMPARE(good.readEntry("ok"), QStringLiteral("A B"));
    QCOMPARE(good.readEntry("dup"), QStringLiteral("second"));
    QCOMPARE(good.readEntry("list", QStringList()), (QStringList { QStringLiteral("a,b"), QStringLiteral("c") }));
    QCOMPARE(config.groupList(), QStringList { QStringLiteral("Good") });
}

void VConfigTest::deleteEntryAndGroup()
{
    const QString path = userDir() + QStringLiteral("/deleterc");
    QVERIFY(VexaTest::writeFile(path, "[A]\nx=1\ny=2\n[B]\nz=3\n[B][Sub]\ns=1\n[C]\nc=1\n", VexaTest::MakeParents));
    QVERIFY(VexaTest::writeFile(m_systemHigh + QStringLiteral("/deleterc"), "[Sys]\nq=1\n", VexaTest::MakeParents));
    VConfig config(QStringLiteral("deleterc"), VConfig::CascadeConfig);
    config.group("A").deleteEntry("x");
    QVERIFY(!config.group("A").hasKey("x"));
    // Deleting a group takes its subgroups along, so [B][Sub] must be missing from the file as
    // well.
    config.deleteGroup("B");
    QVERIFY(!config.hasGroup("B"));
    config.group("C").deleteGroup();
    QVERIFY(!config.hasGroup("C"));
    QVERIFY(config.sync());
    QCOMPARE(VexaTest::readFile(path), QByteArray("[A]\ny=2\n"));
    // Sys comes from the system file; it is still listed, though it was never written to the
    // user's file.
    QCOMPARE(config.groupList(), (QStringList { QStringLiteral("A"), QStringLiteral("Sys") }));
}

void VConfigTest::reparseSeesNewContents()
{
    const QString path = userDir() + QStringLiteral("/reparserc");
    QVERIFY(VexaTest::writeFile(path, "k=1\n", VexaTest::MakeParents));
    VConfig config(QStringLiteral("reparserc"), VConfig::CascadeConfig);
    // Both files change after the config was opened. The system file did not even exist then, yet
    // the reparse has to pick it up.
    QVERIFY(VexaTest::writeFile(path, "k=2\n", VexaTest::MakeParents));
    QVERIFY(VexaTest::writeFile(m_systemLow + QStringLiteral("/reparserc"), "s=3\n", VexaTest::MakeParents));
    QCOMPARE(config.group(QString()).readEntry("k", 0), 1);
    config.reparseConfiguration();
    QCOMPARE(config.group(QString()).readEntry("k", 0), 2);
    QCOMPARE(config.group(QString()).readEntry("s", 0), 3);
}

void VConfigTest::sharedConfig()
{
    QVERIFY(VexaTest::writeFile(userDir() + QStringLiteral("/sharedrc"), "k=1\n", VexaTest::MakeParents));
    VSharedConfig::Ptr first = VSharedConfig::openConfig(QStringLiteral("sharedrc"), VConfig::CascadeConfig);
    VSharedConfig::Ptr second = VSharedConfig::openConfig(QStringLiteral("sharedrc"), VConfig::CascadeConfig);
    VSharedConfig::Ptr other = VSharedConfig::openConfig(QStringLiteral("sharedrc"), VConfig::SimpleConfig);
    // Objects are shared per combination of name and mode, so the same file opened as SimpleConfig
    // is a separate object.
    QCOMPARE(first.data(), second.data());
    QVERIFY(first.data() != other.data());
    QVERIFY(VexaTest::writeFile(userDir() + QStringLiteral("/sharedrc"), "k=2\n", VexaTest::MakeParents));
    QCOMPARE(VConfigGroup(second, "<default>").readEntry("k", 0), 1);
    // Reparsing through one pointer is visible through the other, since both refer to the same
    // object.
    first->reparseConfiguration();
    QCOMPARE(VConfigGroup(second, QString()).readEntry("k", 0), 2);
    // Both references must go; with one of them left, openConfig() would return the living object
    // and its value 2. The pointer named other does not matter here, as its mode differs.
    first.reset();
    second.reset();
    // Nobody holds it any more: the next open reads the file afresh.
    QVERIFY(VexaTest::writeFile(userDir() + QStringLiteral("/sharedrc"), "k=3\n", VexaTest::MakeParents));
    VSharedConfig::Ptr again = VSharedConfig::openConfig(QStringLiteral("sharedrc"), VConfig::CascadeConfig);
    QCOMPARE(again->group(QString()).readEntry("k", 0), 3);
}

void VConfigTest::groupOutlivesConfig()
{
    // A default-constructed group belongs to no config: writing only warns, and reading returns
    // the default.
    VConfigGroup group;
    QVERIFY(!group.isValid());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid group")));
    group.writeEntry("ignored", 1);
    QCOMPARE(group.readEntry("ignored", 0), 0);
    {
        // Held by a pointer so that the config can be destroyed while the group lives on in the
        // outer scope.
        auto config = std::make_unique<VConfig>(QStringLiteral("outliverc"), VConfig::SimpleConfig);
        group = config->group("G");
        QCOMPARE(group.config(), config.get());
    }
    QVERIFY(group.isValid());
    // The config object is gone, but the group shares ownership of the data behind it. It
    // therefore stays valid, accepts entries and can save them itself.
    QCOMPARE(group.config(), nullptr);
    group.writeEntry("k", QStringLiteral("v"));
    QVERIFY(group.sync());
    QCOMPARE(VexaTest::readFile(userDir() + QStringLiteral("/outliverc")), QByteArray("[G]\nk=v\n"));
}

void VConfigTest::absolutePath()
{
    QTemporaryDir dir;
    // The directory "sub" does not exist yet; saving has to create it.
    const QString path = dir.filePath(QStringLiteral("sub/index"));
    QVERIFY(VexaTest::writeFile(m_systemHigh + QStringLiteral("/index"), "sys=1\n", VexaTest::MakeParents));
    {
        // An absolute path stands for that one file. Even with FullConfig, the system file of the
        // same name is not merged in.
        VConfig config(path, VConfig::FullConfig);
        QCOMPARE(config.filePath(), path);
        QVERIFY(!config.group(QString()).hasKey("sys"));
        config.group(QString()).writeEntry("host_8080/a_b", QStringLiteral("https://host/icon.png"));
    }
    // No sync() was called: the destructor at the end of the block wrote the pending entry.
    QCOMPARE(VexaTest::readFile(path), QByteArray("host_8080/a_b=https://host/icon.png\n"));
}

void VConfigTest::failedSaveKeepsOldFile()
{
    const QString path = userDir() + QStringLiteral("/atomicrc");
    const QByteArray old = "[G]\nk=old\n";
    QVERIFY(VexaTest::writeFile(path, old, VexaTest::MakeParents));
    VConfig config(QStringLiteral("atomicrc"), VConfig::SimpleConfig);
    // 64 KiB is well beyond the 4096 bytes allowed below, so the save is certain to hit the limit.
    config.group("G").writeEntry("k", QString(64 * 1024, u'x'));

    // A file-size limit makes the write fail half-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit is lowered. Lowering the hard limit too would keep an unprivileged
    // process from raising it again.
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write")));
    const bool synced = config.sync();
    // The limit applies to the whole process, so it is lifted before the first check that could
    // return early and leave it in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!synced);
    QCOMPARE(VexaTest::readFile(path), old);
    // The change has to stay pending after the failure, or the second sync() would have nothing to
    // write.
    QVERIFY(config.isDirty());
    // Hidden files are included, so a half-written temporary file would show up next to atomicrc.
    const QStringList leftovers = QDir(userDir()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers, QStringList { QStringLiteral("atomicrc") });
    // Once the disk has room again the pending change goes out.
    QVERIFY(config.sync());
    QCOMPARE(VConfig(QStringLiteral("atomicrc"), VConfig::SimpleConfig).group("G").readEntry("k").size(), 64 * 1024);
}

void VConfigTest::localizedEntries()
{
    const QString path = userDir() + QStringLiteral("/localizedrc");
    QVERIFY(VexaTest::writeFile(path, "[G]\nName=Plain\nName[de]=Deutsch\nName[fr_CA]=Canadien\nOther=x\n", VexaTest::MakeParents));
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    {
        VConfig config(QStringLiteral("localizedrc"), VConfig::SimpleConfig);
        VConfigGroup group = config.group("G");
        // The locale is de_DE, but the file only has "de", so the lookup must fall back from
        // language and country to the language.
        QCOMPARE(group.readEntry("Name"), QStringLiteral("Deutsch"));
        // The translated variants are folded into the plain key and not listed separately.
        QCOMPARE(group.keyList(), (QStringList { QStringLiteral("Name"), QStringLiteral("Other") }));
        // Localized stores the value under the current locale, as Other[de_DE], and leaves the
        // plain entry untouched.
        group.writeEntry("Other", QStringLiteral("y"), VConfigBase::Persistent | VConfigBase::Localized);
        QVERIFY(config.sync());
    }
    QLocale::setDefault(QLocale(QStringLiteral("fr_CA")));
    {
        VConfig config(QStringLiteral("localizedrc"), VConfig::SimpleConfig);
        QCOMPARE(config.group("G").readEntry("Name"), QStringLiteral("Canadien"));
        // There is no French variant, so the plain value is used; the one written for de_DE is
        // reachable only by its full key.
        QCOMPARE(config.group("G").readEntry("Other"), QStringLiteral("x"));
        QCOMPARE(config.group("G").readEntry("Other[de_DE]"), QStringLiteral("y"));
    }
    // The default locale is global to the process and would otherwise leak into later tests.
    QLocale::setDefault(saved);
}

void VConfigTest::entryMarkers()
{
    // The system file locks all of Locked but only one entry of Mixed, so both extents of [$i] are
    // covered.
    QVERIFY(VexaTest::writeFile(m_systemHigh + QStringLiteral("/markersrc"),
        "[Locked][$i]\nk=sys\n[Mixed]\nfixed[$i]=sys\nfree=sys\n[Del]\ngone=sys\nkept=sys\n", VexaTest::MakeParents));
    // "[$d]" hides an entry from a lower file and "[$e]" asks for variables to be expanded. The
    // raw entry has no marker, so its $HOME must stay as text.
    QVERIFY(VexaTest::writeFile(userDir() + QStringLiteral("/markersrc"),
        "[Locked]\nk=user\nextra=user\n[Mixed]\nfixed=user\nfree=user\n[Del]\ngone[$d]=\n[Env]\npath[$e]=${HOME}/x $$1\nraw=$HOME/x\n", VexaTest::MakeParents));
    VConfig config(QStringLiteral("markersrc"), VConfig::CascadeConfig);
    VConfigGroup locked = config.group("Locked");
    VConfigGroup mixed = config.group("Mixed");
    QCOMPARE(locked.readEntry("k"), QStringLiteral("sys"));
    QVERIFY(!locked.hasKey("extra"));
    QCOMPARE(mixed.readEntry("fixed"), QStringLiteral("sys"));
    QCOMPARE(mixed.readEntry("free"), QStringLiteral("user"));
    QCOMPARE(config.group("Del").keyList(), QStringList { QStringLiteral("kept") });
    // "${HOME}" becomes the home directory and "$$" a single dollar sign, giving "/x $1" after it.
    QCOMPARE(config.group("Env").readEntry("path"), QDir::homePath() + QStringLiteral("/x $1"));
    QCOMPARE(config.group("Env").readEntry("raw"), QStringLiteral("$HOME/x"));

    // Writing or deleting locked entries changes nothing, not even in memory, whereas the unlocked
    // "free" accepts the change.
    locked.writeEntry("k", QStringLiteral("changed"));
    locked.writeEntry("new", QStringLiteral("changed"));
    mixed.writeEntry("fixed", QStringLiteral("changed"));
    mixed.deleteEntry("fixed");
    config.deleteGroup("Locked");
    mixed.writeEntry("free", QStringLiteral("changed"));
    QCOMPARE(locked.readEntry("k"), QStringLiteral("sys"));
    QVERIFY(!locked.hasKey("new"));
    QCOMPARE(mixed.readEntry("fixed"), QStringLiteral("sys"));
    QCOMPARE(mixed.readEntry("free"), QStringLiteral("changed"));

    // Rewriting the user's file keeps its markers and unexpanded values.
    QVERIFY(config.sync());
    const QByteArray written = VexaTest::readFile(userDir() + QStringLiteral("/markersrc"));
    // Were the deletion marker lost on saving, the system's "gone" would reappear at the next
    // start, which the reread below also checks.
    QVERIFY2(written.contains("\n[Del]\ngone[$d]=\n"), written.constData());
    QVERIFY2(written.contains("\npath[$e]=${HOME}/x $$1\n"), written.constData());
    QVERIFY2(written.contains("\nfree=changed\n"), written.constData());
    VConfig reread(QStringLiteral("markersrc"), VConfig::CascadeConfig);
    QCOMPARE(reread.group("Del").keyList(), QStringList { QStringLiteral("kept") });
}

void VConfigTest::sharedAcrossThreads()
{
    constexpr int threads = 4;
    constexpr int keys = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            // Threads whose lifetimes overlap share one object. A thread that opens the config
            // after all others have let go reads the file instead, so each one saves before it
            // ends.
            VSharedConfig::Ptr config = VSharedConfig::openConfig(QStringLiteral("threadsrc"), VConfig::SimpleConfig);
            VConfigGroup group(config, QStringLiteral("T%1").arg(t));
            for (int i = 0; i < keys; ++i) {
                // Each worker writes to its own group and reads from its neighbour's, so that
                // reads and writes overlap. The value read is ignored, since the neighbour may not
                // have got that far.
                group.writeEntry(QStringLiteral("k%1").arg(i), i);
                (void)config->group(QStringLiteral("T%1").arg((t + 1) % threads)).readEntry(QStringLiteral("k%1").arg(i), 0);
                // Saves at 0, 50, 100 and 150, while other threads are still adding entries.
                if (i % 50 == 0) {
                    config->sync();
                }
            }
            config->sync();
        });
    }
    for (auto &worker : workers) {
        worker.join();
    }
    VConfig reread(QStringLiteral("threadsrc"), VConfig::SimpleConfig);
    // A fresh config reads only what reached the disk. All 4 groups with 200 keys each must be
    // there, so no save may have dropped another thread's entries.
    QCOMPARE(reread.groupList().size(), threads);
    for (int t = 0; t < threads; ++t) {
        QCOMPARE(reread.group(QStringLiteral("T%1").arg(t)).keyList().size(), keys);
        QCOMPARE(reread.group(QStringLiteral("T%1").arg(t)).readEntry("k199", 0), 199);
    }
}

void VConfigTest::pipeIsNotRead_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read") << false;
    QTest::newRow("written") << true;
}

void VConfigTest::pipeIsNotRead()
{
    // A configuration file replaced by a named pipe that nobody writes to.
    QFETCH(bool, write);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("piperc"));
    const QByteArray encoded = QFile::encodeName(path);
    // Opening a pipe for reading normally blocks until some process opens it for writing, which
    // would hang a config that treats it like a regular file.
    QCOMPARE(::mkfifo(encoded.constData(), 0644), 0);
    std::atomic_bool done { false };
    QString value = QStringLiteral("unset");
    // The config is used on a thread of its own, so that a blocked open holds up that thread and
    // not the test.
    std::thread reader([&] {
        VConfig config(path, VConfig::SimpleConfig);
        value = config.group("G").readEntry("k", QStringLiteral("default"));
        if (write) {
            config.group("G").writeEntry("k", QStringLiteral("new"));
            config.sync();
        }
        // Set last: the main thread looks at value only after it has seen this flag, so the two
        // never access the string at the same time.
        done = true;
    });
    // Should the reader wait on the pipe, a writer that comes and goes lets it end, so the test can.
    const auto releasePipe = qScopeGuard([&] {
        // The guard also runs when a failed check returns early. It repeats until the reader is
        // done, because both loading and saving may open the pipe, and it joins the thread, whose
        // destruction while joinable would end the process.
        while (!done) {
            const int fd = ::open(encoded.constData(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        reader.join();
    });
    // Waits up to ten seconds for the reader. If it is still blocked then, the check fails and the
    // guard releases it.
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QCOMPARE(value, QStringLiteral("default"));
    // Saving does not write into the pipe but puts a regular file in its place, so reading it back
    // here does not block.
    if (write) {
        // The pipe gave way to a file with the entry.
        QCOMPARE(VexaTest::readFile(path), QByteArray("[G]\nk=new\n"));
    }
}

QTEST_GUILESS_MAIN(VConfigTest)
#include "vconfigtest.moc"
