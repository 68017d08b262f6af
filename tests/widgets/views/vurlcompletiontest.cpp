/*
    Completing typed locations: variables, executables, local files, remote
    folders, and the listing threads behind them.
*/
#include "vurlcompletion.h"
#include "testenvironment.h"
#include "testfolder.h"
#include "vurlcompletion_p.h"

#include "vconfiggroup.h"
#include "vsharedconfig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Works on a copy and returns it, so the caller's list keeps its order. Tests use it where the
// order of the items is not part of what they check. Upper case sorts before lower case, as in
// "MATCH2" before "match".
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

/// Sets a key of the completion's settings for the objects made while it lives.
class CompletionSetting
{
public:
    CompletionSetting(const char *key, bool value)
        : m_key(QString::fromLatin1(key))
    {
        // The value goes into the shared configuration, so the object must be created before the
        // VUrlCompletion that is to see it.
        VConfigGroup(VSharedConfig::openConfig(), QStringLiteral("URLCompletion")).writeEntry(m_key, value);
    }
    // Deleting the entry brings back the built-in default, not a value that was set earlier. As a
    // destructor it also runs when a failed check leaves the test early.
    ~CompletionSetting()
    {
        VConfigGroup(VSharedConfig::openConfig(), QStringLiteral("URLCompletion")).deleteEntry(m_key);
    }

private:
    const QString m_key;
};

/// Waits until the listing for the last text has delivered everything: a thread reports once
/// more after the first answer, a list job reports once at its end.
bool waitForReports(QSignalSpy &spy, int count)
{
    // The count is the total since the spy was made. A second thread listing watched by the same
    // spy therefore needs 4, not 2. False is returned after 20 seconds.
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 20000);
}
} // namespace

// Most tests follow one pattern: attach a spy, call makeCompletion(), wait for the reports, and
// then look at items() or ask again for the match. A listing runs in a thread or a job and
// delivers through the event loop, so its items are complete after the wait and not when the first
// call returns.
class VUrlCompletionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isUrl");
        QTest::addColumn<QString>("url");
        QTest::newRow("two hashes") << QStringLiteral("##ls") << true << QStringLiteral("info:ls");
        QTest::newRow("one hash") << QStringLiteral("#ls") << true << QStringLiteral("man:ls");
        // One letter before a colon is not taken for a protocol, so the text is a relative name in
        // the base folder.
        QTest::newRow("drive letter") << QStringLiteral("c:") << false << QStringLiteral("file:///base/c:");
        // The slash comes before the colon, so what stands in front of the colon cannot be a
        // protocol and the whole text is a path.
        QTest::newRow("slash before the colon") << QStringLiteral("a/b:c") << false << QStringLiteral("file:///base/a/b:c");
        QTest::newRow("remote") << QStringLiteral("vexatest://host/dir/x") << true << QStringLiteral("vexatest://host/dir/x");
        QTest::newRow("absolute path") << QStringLiteral("/etc/pa") << false << QStringLiteral("file:///etc/pa");
        // The tilde is neither expanded nor placed below the base folder here; it stays in the URL
        // as typed.
        QTest::newRow("tilde") << QStringLiteral("~/x") << false << QStringLiteral("file:~/x");
        QTest::newRow("relative") << QStringLiteral("sub dir/f") << false << QStringLiteral("file:///base/sub dir/f");
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, isUrl);
        QFETCH(QString, url);
        // The base folder matters just for relative texts such as "c:" or "sub dir/f"; the
        // absolute, tilde and URL rows must come out without it.
        const VUrlCompletionPrivate::CompletionUrl parsed = VUrlCompletionPrivate::parse(text, QUrl::fromLocalFile(QStringLiteral("/base")));
        QCOMPARE(parsed.isUrl, isUrl);
        QCOMPARE(parsed.typedText, text);
        // Decoded fully, the blank in "sub dir/f" compares as a blank and not as %20.
        QCOMPARE(parsed.url.toString(QUrl::FullyDecoded), url);
    }

    void dotDot()
    {
        VUrlCompletion completion;
        // This answer comes straight from the call and needs no listing.
        QCOMPARE(completion.makeCompletion(QStringLiteral("..")), QStringLiteral(".."));
    }

    void environmentVariables()
    {
        qputenv("VEXATESTCOMPLETION_ONE", "1");
        qputenv("VEXATESTCOMPLETION_TWO", "2");
        VUrlCompletion completion;
        // The names come from the process's own environment, so the match is there at once and no
        // spy is needed. The values 1 and 2 play no part.
        QCOMPARE(completion.makeCompletion(QStringLiteral("$VEXATESTCOMPLETION_O")), QStringLiteral("$VEXATESTCOMPLETION_ONE"));
        // Both names are found although the text completed just before matches the first one
        // alone.
        QCOMPARE(sorted(completion.allMatches(QStringLiteral("$VEXATESTCOMPLETION"))),
            (QStringList { QStringLiteral("$VEXATESTCOMPLETION_ONE"), QStringLiteral("$VEXATESTCOMPLETION_TWO") }));
        // What comes before the variable stays in front of every name.
        completion.makeCompletion(QStringLiteral("dir/$VEXATESTCOMPLETION_T"));
        // This list is compared without sorting, so the order of the names counts here.
        QCOMPARE(completion.allMatches(QStringLiteral("dir/$VEXATESTCOMPLETION")),
            (QStringList { QStringLiteral("dir/$VEXATESTCOMPLETION_ONE"), QStringLiteral("dir/$VEXATESTCOMPLETION_TWO") }));
    }

    void executablesOnPath()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(VexaTest::writeFile(first.filePath(QStringLiteral("tool1")), QByteArray(), VexaTest::s_ownerExecutable));
        // Each name left out of the result fails on one point: "toolplain" has no execute
        // permission, "other" lacks the prefix, and "Tool3" differs in case.
        QVERIFY(VexaTest::writeFile(first.filePath(QStringLiteral("toolplain")), QByteArray(), VexaTest::s_ownerReadWrite));
        QVERIFY(VexaTest::writeFile(first.filePath(QStringLiteral("other")), QByteArray(), VexaTest::s_ownerExecutable));
        QVERIFY(VexaTest::writeFile(second.filePath(QStringLiteral("tool2")), QByteArray(), VexaTest::s_ownerExecutable));
        QVERIFY(VexaTest::writeFile(second.filePath(QStringLiteral("Tool3")), QByteArray(), VexaTest::s_ownerExecutable));
        QVERIFY(QDir(second.path()).mkdir(QStringLiteral("toolbox")));
        const QByteArray oldPath = qgetenv("PATH");
        // Two folders joined by a colon show that the whole PATH is walked and not just its first
        // entry.
        qputenv("PATH", QFile::encodeName(first.path() + QLatin1Char(':') + second.path()));

        VUrlCompletion completion(VUrlCompletion::ExecutableNames);
        QSignalSpy reports(&completion, &VCompletion::match);
        completion.makeCompletion(QStringLiteral("too"));
        QVERIFY(waitForReports(reports, 2));
        // The listing has reported, so PATH is no longer needed. It is restored before the
        // comparisons, which leave the function when they fail.
        qputenv("PATH", oldPath);
        // Case counts in the thread's filter; folders are searchable and carry a "/".
        QCOMPARE(sorted(completion.items()), (QStringList { QStringLiteral("tool1"), QStringLiteral("tool2"), QStringLiteral("toolbox/") }));
        // A further letter in the same words lists nothing again.
        QCOMPARE(completion.makeCompletion(QStringLiteral("tool2")), QStringLiteral("tool2"));
        // Asked right after the call: a new listing would still be shown as running here.
        QVERIFY(!completion.isRunning());
    }

    void typedFolderBeforeAName()
    {
        QTemporaryDir onPath;
        QTemporaryDir typed;
        // "tool1" exists on PATH alone and "tool2" in the typed folder alone, so the name in the
        // result tells which of the two places was listed.
        QVERIFY(VexaTest::writeFile(onPath.filePath(QStringLiteral("tool1")), QByteArray(), VexaTest::s_ownerExecutable));
        QVERIFY(VexaTest::writeFile(typed.filePath(QStringLiteral("tool2")), QByteArray(), VexaTest::s_ownerExecutable));
        QVERIFY(VexaTest::writeFile(typed.filePath(QStringLiteral("other")), QByteArray(), VexaTest::s_ownerExecutable));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(onPath.path()));

        VUrlCompletion completion(VUrlCompletion::ExecutableNames);
        QSignalSpy reports(&completion, &VCompletion::match);
        // A folder and part of a name: the name is looked for on PATH, the typed folder kept in front.
        const QString folder = typed.path() + QLatin1Char('/');
        completion.makeCompletion(folder + QStringLiteral("too"));
        QVERIFY(waitForReports(reports, 2));
        QCOMPARE(completion.items(), QStringList { folder + QStringLiteral("tool1") });
        // A folder alone lists that folder itself.
        completion.makeCompletion(folder);
        // The spy already holds the two reports of the first listing, so four means that the
        // second one is complete.
        QVERIFY(waitForReports(reports, 4));
        qputenv("PATH", oldPath);
        QCOMPARE(sorted(completion.items()), (QStringList { folder + QStringLiteral("other"), folder + QStringLiteral("tool2") }));
    }

    void tilde_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("match");
        // An empty match marks the rows that must not complete to anything; tilde() checks them
        // right after the first call.
        QTest::newRow("alone") << QStringLiteral("~") << QString();
        QTest::newRow("with a name") << QStringLiteral("~vexanosuchuser") << QString();
        // The tilde stays in the match as typed and is not replaced by the path of the home
        // folder.
        QTest::newRow("with a slash") << QStringLiteral("~/vexatilde") << QStringLiteral("~/vexatildefile");
    }

    void tilde()
    {
        QFETCH(QString, text);
        QFETCH(QString, match);
        QVERIFY(VexaTest::writeFile(QDir::home().filePath(QStringLiteral("vexatildefile")), QByteArray(), VexaTest::s_ownerReadWrite));
        VUrlCompletion completion;
        QSignalSpy reports(&completion, &VCompletion::match);
        const QString first = completion.makeCompletion(text);
        // These rows end here, before the wait below, since they have no listing to report.
        if (match.isEmpty()) {
            // No user names are listed: nothing to complete to, now or later.
            QVERIFY(first.isNull());
            QVERIFY(completion.items().isEmpty());
            return;
        }
        QVERIFY(waitForReports(reports, 2));
        // The second call with the same text takes its match from the names the listing has
        // delivered.
        QCOMPARE(completion.makeCompletion(text), match);
    }

    void folderSlashes_data()
    {
        QTest::addColumn<bool>("popupAppendSlash");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("item");
        QTest::newRow("pop-up") << true << int(VCompletion::CompletionPopup) << QStringLiteral("folder/");
        QTest::newRow("automatic pop-up") << true << int(VCompletion::CompletionPopupAuto) << QStringLiteral("folder/");
        // A slash needs both a pop-up mode and the setting: here the setting is off, and in the
        // next row the mode is not a pop-up, so both give "folder".
        QTest::newRow("pop-up without slashes") << false << int(VCompletion::CompletionPopup) << QStringLiteral("folder");
        QTest::newRow("automatic") << true << int(VCompletion::CompletionAuto) << QStringLiteral("folder");
    }

    void folderSlashes()
    {
        QFETCH(bool, popupAppendSlash);
        QFETCH(int, mode);
        QFETCH(QString, item);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString prefix = dir.path() + QLatin1Char('/');
        // Created before the completion object and kept alive to the end of the function, so the
        // setting is in place for everything the object does.
        const CompletionSetting setting("popupAppendSlash", popupAppendSlash);
        VUrlCompletion completion;
        // The mode has to be set before the listing starts, as the expected item depends on it.
        completion.setCompletionMode(VCompletion::CompletionMode(mode));
        QSignalSpy reports(&completion, &VCompletion::match);
        completion.makeCompletion(prefix);
        QVERIFY(waitForReports(reports, 2));
        QCOMPARE(completion.items(), QStringList { prefix + item });
        // A "file:" text gets the slash of a folder in every case.
        const QString url = QUrl::fromLocalFile(prefix).toString();
        // Going from a plain path to a "file:" text starts another listing, which brings the total
        // of the spy to four.
        completion.makeCompletion(url + QStringLiteral("fol"));
        QVERIFY(waitForReports(reports, 4));
        QCOMPARE(completion.makeCompletion(url + QStringLiteral("fol")), url + QStringLiteral("folder/"));
    }

    void localFileNames()
    {
        QTemporaryDir dir;
        // Names that a careless conversion to or from a URL would damage: a blank, a "#" that
        // would start a fragment, and "per%25cent", which really contains "%25" and must not turn
        // into "per%cent".
        const QStringList names { QStringLiteral("with space.txt"), QStringLiteral("hash#name"), QStringLiteral("per%25cent"), QStringLiteral("plain") };
        for (const QString &name : names) {
            QVERIFY(VexaTest::writeFile(dir.filePath(name), QByteArray(), VexaTest::s_ownerReadWrite));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(VexaTest::writeFile(dir.filePath(QStringLiteral(".hidden")), QByteArray(), VexaTest::s_ownerReadWrite));
        // The bytes ff and fe never occur in valid UTF-8. The path is put together as bytes,
        // because a QString could not carry this name unchanged.
        const QByteArray rawName = QFile::encodeName(dir.path()) + "/bytes\xff\xfe";
        {
            // Open by the raw bytes: the name is not UTF-8.
            FILE *file = fopen(rawName.constData(), "w");
            QVERIFY(file);
            fclose(file);
        }
        const QString prefix = dir.path() + QLatin1Char('/');

        VUrlCompletion completion;
        QSignalSpy reports(&completion, &VCompletion::match);
        // The text ends in a slash, so the name part is empty and everything in the folder is a
        // candidate, apart from hidden entries.
        completion.makeCompletion(prefix);
        QVERIFY(waitForReports(reports, 2));
        QStringList expected;
        for (const QString &name : names) {
            expected.append(prefix + name);
        }
        expected.append(prefix + QStringLiteral("folder/"));
        // A name that is not UTF-8 cannot be typed back into a path that reaches the
        // file (its text does not encode to the same bytes): the walk leaves it
        // out and goes on with the others.
        QVERIFY(!QFile::exists(QFile::decodeName(rawName)));
        // Joined into one string, a failed comparison shows the names and not just the first index
        // that differs.
        QCOMPARE(sorted(completion.items()).join(QLatin1Char('|')), sorted(expected).join(QLatin1Char('|')));
        // The listing made for the bare folder serves these three calls, so each returns its match
        // without a wait.
        QCOMPARE(completion.makeCompletion(prefix + QStringLiteral("hash")), prefix + QStringLiteral("hash#name"));
        QCOMPARE(completion.makeCompletion(prefix + QStringLiteral("with s")), prefix + QStringLiteral("with space.txt"));
        QCOMPARE(completion.makeCompletion(prefix + QStringLiteral("per%")), prefix + QStringLiteral("per%25cent"));

        // A name typed with a leading dot lists the hidden entries too.
        QSignalSpy hiddenReports(&completion, &VCompletion::match);
        // This needs a new listing, since the one before left ".hidden" out. Its own spy starts at
        // zero, so two reports are enough again.
        completion.makeCompletion(prefix + QStringLiteral(".h"));
        QVERIFY(waitForReports(hiddenReports, 2));
        QCOMPARE(completion.allMatches(prefix + QStringLiteral(".h")), QStringList { prefix + QStringLiteral(".hidden") });
    }

    void linksAndSpecialFiles()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(VexaTest::writeFile(dir.filePath(QStringLiteral("file")), QByteArray(), VexaTest::s_ownerReadWrite));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("folder")), dir.filePath(QStringLiteral("link to folder"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("file")), dir.filePath(QStringLiteral("link to file"))));
        // The target "nowhere" is never created, which makes this a broken link.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("broken link"))));
        // A named pipe can block whoever opens it until the other end is opened too, so it also
        // shows that the listing gets by without opening the entries.
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
        const QString prefix = dir.path() + QLatin1Char('/');
        VUrlCompletion completion;
        QSignalSpy reports(&completion, &VCompletion::match);
        completion.makeCompletion(prefix);
        QVERIFY(waitForReports(reports, 2));
        // Links count as what they point to; broken links and pipes are nothing to complete to.
        QCOMPARE(sorted(completion.items()),
            sorted({ prefix + QStringLiteral("file"), prefix + QStringLiteral("folder/"), prefix + QStringLiteral("link to file"),
                prefix + QStringLiteral("link to folder/") }));
    }

    void typedNameNarrowsTheListing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("items");
        const QStringList ascii { QStringLiteral("MATCH2"), QStringLiteral("match") };
        // Case is ignored but accents are not: "ma" finds "match" and "MATCH2" but not "mähen".
        QTest::newRow("lower case") << QStringLiteral("ma") << ascii;
        QTest::newRow("upper case") << QStringLiteral("MA") << ascii;
        // Finding "mähen" from "MÄ" needs case folding beyond ASCII. A plain comparison of the
        // bytes would miss it.
        QTest::newRow("other letters") << QStringLiteral("MÄ") << QStringList { QStringLiteral("Mähne"), QStringLiteral("mähen") };
        QTest::newRow("other letters after the typed ones")
            << QStringLiteral("m") << QStringList { QStringLiteral("MATCH2"), QStringLiteral("Mähne"), QStringLiteral("match"), QStringLiteral("mähen") };
    }

    void typedNameNarrowsTheListing()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, items);
        QTemporaryDir dir;
        const QStringList names { QStringLiteral("match"), QStringLiteral("MATCH2"), QStringLiteral("mähen"), QStringLiteral("Mähne"),
            QStringLiteral("other") };
        for (const QString &name : names) {
            QVERIFY(VexaTest::writeFile(dir.filePath(name), QByteArray(), VexaTest::s_ownerReadWrite));
        }
        const QString prefix = dir.path() + QLatin1Char('/');
        // Items carry the whole text up to the name, so the expected names get the folder in front
        // and are sorted like the actual ones.
        auto withPrefix = [&prefix](const QStringList &list) {
            QStringList result;
            for (const QString &name : list) {
                result.append(prefix + name);
            }
            return sorted(result);
        };
        VUrlCompletion completion;
        QSignalSpy reports(&completion, &VCompletion::match);
        completion.makeCompletion(prefix + typed);
        QVERIFY(waitForReports(reports, 2));
        // Only what the typed name can match (ignoring case, as the matching does) is held.
        QCOMPARE(sorted(completion.items()), withPrefix(items));
        QCOMPARE(sorted(completion.allMatches(prefix + typed)), withPrefix(items));
        // A longer name is served from those, a shorter one lists the folder again.
        completion.makeCompletion(prefix + typed + QStringLiteral("tch"));
        // Read right after the call, without a wait: the held items are the same as before, even
        // for "MÄtch", which none of the files matches.
        QCOMPARE(sorted(completion.items()), withPrefix(items));
        // A new spy leaves out the reports of the calls above, so the wait below covers the new
        // listing alone.
        QSignalSpy again(&completion, &VCompletion::match);
        completion.makeCompletion(prefix);
        QVERIFY(waitForReports(again, 2));
        // All five names are back, "other" included, which shows that the narrowed list was
        // replaced and not reused.
        QCOMPARE(sorted(completion.items()), withPrefix(names));
    }

    void relativeTextCompletesInTheFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub dir")));
        QVERIFY(VexaTest::writeFile(dir.filePath(QStringLiteral("sub dir/inner")), QByteArray(), VexaTest::s_ownerReadWrite));
        VUrlCompletion completion;
        // Relative texts are looked up below this folder, but the match stays relative: "sub
        // dir/inner" and not the full path.
        completion.setDir(QUrl::fromLocalFile(dir.path()));
        QSignalSpy reports(&completion, &VCompletion::match);
        completion.makeCompletion(QStringLiteral("sub dir/in"));
        QVERIFY(waitForReports(reports, 2));
        QCOMPARE(completion.makeCompletion(QStringLiteral("sub dir/in")), QStringLiteral("sub dir/inner"));
    }

    void remoteFolderThroughAWorker()
    {
        VUrlCompletion completion;
        QSignalSpy reports(&completion, &VCompletion::match);
        // The query asks the test's worker for three entries. They come back as entry0 to entry2,
        // and the query is not part of the items.
        const QString text = QStringLiteral("vexatest://host/dir/en?entries=3");
        // The first answer is empty, as the job has only been started; its entries arrive later
        // through the event loop.
        QCOMPARE(completion.makeCompletion(text), QString());
        QVERIFY(completion.isRunning());
        // Typing on in the same folder while the job runs starts nothing new.
        QCOMPARE(completion.makeCompletion(QStringLiteral("vexatest://host/dir/ent?entries=3")), QString());
        // A list job reports once, at its end, so waiting for a second report would run into the
        // timeout.
        QVERIFY(waitForReports(reports, 1));
        QVERIFY(!completion.isRunning());
        QCOMPARE(sorted(completion.items()),
            (QStringList {
                QStringLiteral("vexatest://host/dir/entry0"), QStringLiteral("vexatest://host/dir/entry1"), QStringLiteral("vexatest://host/dir/entry2") }));
    }

    void remoteUrlWithoutHostIsNotCompleted()
    {
        VUrlCompletion completion;
        // The single slash after the protocol leaves the URL without a host. It gives no match and
        // no job is started.
        QCOMPARE(completion.makeCompletion(QStringLiteral("vexatest:/dir/en")), QString());
        QVERIFY(!completion.isRunning());
    }

    void localProtocolsOnly_data()
    {
        QTest::addColumn<bool>("localProtocolsOnly");
        QTest::newRow("every protocol") << false;
        QTest::newRow("local protocols only") << true;
    }

    void localProtocolsOnly()
    {
        QFETCH(bool, localProtocolsOnly);
        const CompletionSetting setting("LocalProtocolsOnly", localProtocolsOnly);
        VUrlCompletion completion;
        // "trash" is a protocol of class ":local".
        QCOMPARE(completion.makeCompletion(QStringLiteral("trash:/")), QString());
        QCOMPARE(completion.isRunning(), !localProtocolsOnly);
        // Ends the listing of "trash:/", so that the spy and the running state below speak of the
        // remote folder alone.
        completion.stop();
        // A remote folder is listed either way.
        QSignalSpy reports(&completion, &VCompletion::match);
        QCOMPARE(completion.makeCompletion(QStringLiteral("vexatest://host/dir/en?entries=3")), QString());
        QVERIFY(completion.isRunning());
        QVERIFY(waitForReports(reports, 1));
        QCOMPARE(completion.items().size(), 3);
    }

    void localFolderThroughTheFileWorker()
    {
        QTemporaryDir dir;
        QVERIFY(VexaTest::writeFile(dir.filePath(QStringLiteral("listed by the worker")), QByteArray(), VexaTest::s_ownerReadWrite));
        // With this variable set, a local folder is listed by a job and not by a thread. That is
        // why the first answer is empty and a single report is awaited.
        qputenv("VURLCOMPLETION_LOCAL_VEXA", "1");
        VUrlCompletion completion;
        QSignalSpy reports(&completion, &VCompletion::match);
        QCOMPARE(completion.makeCompletion(dir.path() + QStringLiteral("/li")), QString());
        QVERIFY(waitForReports(reports, 1));
        // Unset again before the comparison, so that the following tests list local folders by
        // thread.
        qunsetenv("VURLCOMPLETION_LOCAL_VEXA");
        QCOMPARE(completion.items(), QStringList { dir.path() + QStringLiteral("/listed by the worker") });
    }

    void outdatedThreadIsIgnored()
    {
        // Each listing replaces the thread before it; the replaced thread's report,
        // whenever it arrives, must never be taken for the new thread's (whose
        // object may well sit at the same address).
        QTemporaryDir dir;
        for (const char *folder : { "a", "b" }) {
            // Every file is named after its folder, "a0" to "a49" and "b0" to "b49", so an item
            // from the wrong listing can be recognised.
            QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(folder)));
            for (int i = 0; i < 50; ++i) {
                QVERIFY(VexaTest::writeFile(
                    dir.filePath(QStringLiteral("%1/%1%2").arg(QString::fromLatin1(folder)).arg(i)), QByteArray(), VexaTest::s_ownerReadWrite));
            }
        }
        VUrlCompletion completion;
        for (int round = 0; round < 20; ++round) {
            // Even rounds list "a", odd ones "b". The folder changes each time, so no round can be
            // served from the names held by the one before.
            const QString folder = round % 2 ? QStringLiteral("/b/") : QStringLiteral("/a/");
            QSignalSpy reports(&completion, &VCompletion::match);
            completion.makeCompletion(dir.path() + folder);
            // Rounds 4, 9, 14 and 19 wait for their result, twice for "a" and twice for "b". The
            // other rounds leave their thread running, and the next round replaces it.
            if (round % 5 == 4) {
                QVERIFY(waitForReports(reports, 2));
                const QStringList items = completion.items();
                // Names from a replaced thread would show up as more than 50 items or, in the loop
                // below, as items from the other folder.
                QCOMPARE(items.size(), 50);
                for (const QString &item : items) {
                    QVERIFY2(item.startsWith(dir.path() + folder), qPrintable(item));
                }
            }
        }
        // Replaced threads may still be finishing, so the number is polled until it reaches zero;
        // a thread that never ended would make this fail.
        QTRY_COMPARE(Vexa::completionThreadsAlive(), 0);
    }

    void waitsAreBounded_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("waitMs");
        // An empty value stands for a variable that is not set and gives the default of 200 ms.
        QTest::newRow("unset") << QByteArray() << 200;
        QTest::newRow("a number") << QByteArrayLiteral("150") << 150;
        // A text that is no number means no waiting at all; it does not fall back to the default.
        QTest::newRow("not a number") << QByteArrayLiteral("abc") << 0;
        // Only -1 asks for an endless wait, and even that is cut to the maximum. Another negative
        // number, as in the last row, gives 0.
        QTest::newRow("for ever") << QByteArrayLiteral("-1") << completionMaximumWaitMs;
        QTest::newRow("very long") << QByteArrayLiteral("600000") << completionMaximumWaitMs;
        QTest::newRow("other negative") << QByteArrayLiteral("-5") << 0;
    }

    void waitsAreBounded()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, waitMs);
        QCOMPARE(Vexa::completionWaitFromText(value), waitMs);
    }

    void replacedPath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home") << QStringLiteral("~/notes.txt") << QDir::homePath() + QStringLiteral("/notes.txt");
        QTest::newRow("variable") << QStringLiteral("$VEXATESTCOMPLETION_DIR/x") << QStringLiteral("/expanded/x");
        // The backslash protects the variable and is itself kept, so the text comes back
        // unchanged.
        QTest::newRow("escaped variable") << QStringLiteral("\\$VEXATESTCOMPLETION_DIR/x") << QStringLiteral("\\$VEXATESTCOMPLETION_DIR/x");
        // An unknown variable stays as typed and is not replaced by nothing, which would turn the
        // text into "/x".
        QTest::newRow("unset variable") << QStringLiteral("$VEXATESTCOMPLETION_UNSET/x") << QStringLiteral("$VEXATESTCOMPLETION_UNSET/x");
        // In a remote URL the tilde is an ordinary part of the path and must not become the home
        // folder.
        QTest::newRow("remote") << QStringLiteral("vexatest://host/~/x") << QStringLiteral("vexatest://host/~/x");
        QTest::newRow("empty") << QString() << QString();
    }

    void replacedPath()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        qputenv("VEXATESTCOMPLETION_DIR", "/expanded");
        VUrlCompletion completion;
        QCOMPARE(completion.replacedPath(text), expected);
        // The static version is told by its two flags to replace both kinds. It must agree with
        // the member function, which shows that a new object replaces both by default.
        QCOMPARE(VUrlCompletion::replacedPath(text, true, true), expected);
    }

    void sorting()
    {
        QStringList list { QStringLiteral("b"), QStringLiteral("a/"), QStringLiteral("B"), QStringLiteral("a0") };
        // The list is sorted in place. The checks fix "a/" before "a0" but leave open which of "b"
        // and "B" comes first.
        VUrlCompletionPrivate::sortCompletionMatches(list);
        QVERIFY(list.indexOf(QStringLiteral("a/")) < list.indexOf(QStringLiteral("a0")));
        // Still four entries: "b" and "B" differ in case alone and must not be merged into one.
        QCOMPARE(list.size(), 4);
        QVERIFY(list.indexOf(QStringLiteral("b")) != list.indexOf(QStringLiteral("B")));
    }
};

// The QCoreApplication made here provides the event loop through which threads and list jobs
// report; no display is needed.
QTEST_GUILESS_MAIN(VUrlCompletionTest)
#include "vurlcompletiontest.moc"
