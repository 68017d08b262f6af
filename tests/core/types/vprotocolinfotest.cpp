/*
 * Tests the protocol descriptions that are read from the metadata of plug-ins, and when the
 * plug-in folders are scanned for them. Setup copies two test plug-ins into a temporary folder and
 * puts it first in the library paths; a message handler then counts scans by their log lines. Most
 * tests compare public answers with the description behind them, while the later ones change the
 * folder and check how far the count moves. The counters and the plug-in folder are shared, and
 * the first test expects a count of zero, so nothing may query a protocol before it.
 */
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "testfolder.h"
#include "vconfiggroup.h"
#include "vprotocolinfo.h"
#include "vprotocolinfo_p.h"
#include "vprotocolinfofactory_p.h"
#include "vsharedconfig.h"

#include <atomic>

namespace {
// Set by initTestCase, used for messages that are not swallowed, and put back by cleanupTestCase.
QtMessageHandler s_previousHandler = nullptr;
// Atomic because a message handler runs in whichever thread logs, and one test has several
// threads.
std::atomic<int> s_scans { 0 };
std::atomic<int> s_malformedWarnings { 0 };

// Counts scans by the line each one writes for the first test plug-in, and
// keeps the scan chatter out of the test log.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages without a category can carry a null pointer here, so it is tested before the
    // comparison.
    if (context.category && qstrcmp(context.category, "vx.vexa.core") == 0) {
        if (type == QtDebugMsg) {
            // Asking for one plug-in name as well makes a scan count once, however many plug-ins
            // it reads. Both texts must match what the library logs; if its wording changes, the
            // count stays at zero.
            if (message.contains(QLatin1String("protoalpha")) && message.contains(QLatin1String("supports protocols"))) {
                ++s_scans;
            }
            return;
        }
        // Only the one expected warning is counted and swallowed. Other warnings of the category
        // go on to the previous handler, so they stay visible in the log.
        if (type == QtWarningMsg && message.startsWith(QLatin1String("Malformed JSON protocol file for protocol: \"vxmalformed\""))) {
            ++s_malformedWarnings;
            return;
        }
    }
    s_previousHandler(type, context, message);
}

// The false means that a miss does not look for changed plug-ins, so reading a description cannot
// disturb the scan counts. The result may be null, and callers check it before use.
VProtocolInfoPrivatePtr description(const QString &protocol)
{
    return VProtocolInfoFactory::self()->findProtocol(protocol, false);
}
} // namespace

class VProtocolInfoTest : public QObject
{
    Q_OBJECT

private:
    // The root is what goes into the library paths; the plug-ins themselves lie in the vx6/vexa
    // folder below it, where the scan looks for them.
    QTemporaryDir m_root;
    QString m_pluginDir;

    // QFile::copy does not overwrite, so installing a plug-in that is already there returns false.
    bool install(const QString &plugin)
    {
        const QString target = m_pluginDir + QLatin1Char('/') + plugin + QLatin1String(".so");
        return QFile::copy(QStringLiteral(VEXA_PROTOCOL_PLUGIN_DIR "/") + plugin + QLatin1String(".so"), target);
    }
    // Also serves as the expected value of exec, which has to be the path of the installed copy
    // and not of the build folder.
    QString installedFile(const QString &plugin) const
    {
        return m_pluginDir + QLatin1Char('/') + plugin + QLatin1String(".so");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The scan lines are debug messages; without this rule they would be filtered out before
        // reaching the handler and the count would never move.
        QLoggingCategory::setFilterRules(QStringLiteral("vx.vexa.core.debug=true"));
        s_previousHandler = qInstallMessageHandler(countingHandler);
        QVERIFY(m_root.isValid());
        m_pluginDir = m_root.path() + QLatin1String("/vx6/vexa");
        QVERIFY(QDir().mkpath(m_pluginDir));
        // Only two of the plug-ins are installed at the start. The third, protogamma, is kept back
        // so that a later test can add it while running.
        QVERIFY(install(QStringLiteral("protoalpha")));
        QVERIFY(install(QStringLiteral("protobeta")));
        // The original paths stay behind the test folder, so anything else that is loaded through
        // them can still be found.
        QCoreApplication::setLibraryPaths(QStringList { m_root.path() } + QCoreApplication::libraryPaths());
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(s_previousHandler);
    }

    void firstQueryScansOnce()
    {
        // Setup must not have asked for a protocol, or this fails and the counts below lose their
        // starting point.
        QCOMPARE(s_scans.load(), 0);
        QVERIFY(VProtocolInfo::isKnownProtocol(QStringLiteral("vxfull")));
        QCOMPARE(s_scans.load(), 1);
        // vxbeta comes from the second plug-in. It is known without another scan, so the first
        // query must have read both.
        QVERIFY(VProtocolInfo::isKnownProtocol(QUrl(QStringLiteral("vxbeta://host/"))));
        QCOMPARE(VProtocolInfo::maxWorkers(QStringLiteral("vxfull")), 7);
        QCOMPARE(s_scans.load(), 1);
        // The broken entry is reported while scanning, once per scan, and not again on each query.
        QCOMPARE(s_malformedWarnings.load(), 1);

        const QStringList protocols = VProtocolInfo::protocols();
        // The name is passed as the message so that a failure tells which protocol is missing.
        for (const char *name : { "vxfull", "vxdefaults", "vxwrongtypes", "vxlistfalse", "vxlocal", "vxdup", "vxempty", "vxbeta" }) {
            QVERIFY2(protocols.contains(QLatin1String(name)), name);
        }
        QVERIFY(!protocols.contains(QStringLiteral("vxnotobject")));
        // Belongs to protogamma, which is not installed yet.
        QVERIFY(!protocols.contains(QStringLiteral("vxlate")));
    }

    void fullDescription()
    {
        // Many values differ from the defaults that defaultsAndWrongTypes expects, such as 7
        // workers against 1, so a member that is not read shows up here.
        const VProtocolInfoPrivatePtr d = description(QStringLiteral("vxfull"));
        QVERIFY(d);
        QCOMPARE(d->m_name, QStringLiteral("vxfull"));
        QCOMPARE(d->m_exec, installedFile(QStringLiteral("protoalpha")));
        QVERIFY(!d->m_isSourceProtocol);
        QVERIFY(d->m_isHelperProtocol);
        // One check for all the flags: a failure says that one of them is false, but not which.
        for (bool flag : { d->m_supportsReading, d->m_supportsWriting, d->m_supportsMakeDir, d->m_supportsDeleting, d->m_supportsLinking, d->m_supportsMoving,
                 d->m_supportsOpening, d->m_supportsTruncating, d->m_canCopyFromFile, d->m_canCopyToFile, d->m_canRenameFromFile, d->m_canRenameToFile,
                 d->m_canDeleteRecursive, d->m_supportsListing }) {
            QVERIFY(flag);
        }
        QVERIFY(!d->m_supportsPermissions);
        QVERIFY(!d->m_determineMimetypeFromExtension);
        QCOMPARE(d->m_fileNameUsedForCopying, VProtocolInfo::DisplayName);
        QCOMPARE(d->m_listing, (QStringList { QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size") }));
        QCOMPARE(d->m_inputType, VProtocolInfo::IoStream);
        QCOMPARE(d->m_outputType, VProtocolInfo::IoFilesystem);
        QVERIFY(!d->m_showPreviews);

        const QString p = QStringLiteral("vxfull");
        // The filter answer is the opposite of m_isSourceProtocol, which is false here. For an
        // unknown protocol it is false as well, so false does not prove a source protocol.
        QVERIFY(VProtocolInfo::isFilterProtocol(p));
        QVERIFY(VProtocolInfo::isFilterProtocol(QUrl(QStringLiteral("vxfull:/x"))));
        QVERIFY(VProtocolInfo::isHelperProtocol(QUrl(QStringLiteral("vxfull:/x"))));
        QCOMPARE(VProtocolInfo::icon(p), QStringLiteral("folder-full"));
        // The configuration name is put between "vexa_" and "rc". Without a name of its own the
        // protocol would get vexa_vxfullrc.
        QCOMPARE(VProtocolInfo::config(p), QStringLiteral("vexa_fullcfgrc"));
        QCOMPARE(VProtocolInfo::maxWorkers(p), 7);
        QCOMPARE(VProtocolInfo::maxWorkersPerHost(p), 3);
        QVERIFY(!VProtocolInfo::determineMimetypeFromExtension(p));
        QCOMPARE(VProtocolInfo::exec(p), installedFile(QStringLiteral("protoalpha")));
        QCOMPARE(VProtocolInfo::defaultMimetype(p), QStringLiteral("application/x-full"));
        QCOMPARE(VProtocolInfo::docPath(p), QStringLiteral("help:/full"));
        // The class is returned with a colon in front; a known protocol without a class gives just
        // ":".
        QCOMPARE(VProtocolInfo::protocolClass(p), QStringLiteral(":internet"));
        QCOMPARE(VProtocolInfo::capabilities(p), (QStringList { QStringLiteral("Proxy"), QStringLiteral("Ssl") }));
        QCOMPARE(VProtocolInfo::archiveMimetypes(p), (QStringList { QStringLiteral("application/x-tar"), QStringLiteral("application/zip") }));
        QCOMPARE(VProtocolInfo::proxiedBy(p), QStringLiteral("vxproxy"));

        const VProtocolInfo::ExtraFieldList extra = VProtocolInfo::extraFields(QUrl(QStringLiteral("vxfull://host/dir")));
        QCOMPARE(extra.size(), 3);
        QCOMPARE(extra.at(0), VProtocolInfo::ExtraField(QStringLiteral("Owner"), QMetaType::QString));
        QCOMPARE(extra.at(1), VProtocolInfo::ExtraField(QStringLiteral("When"), QMetaType::QDateTime));
        // A type name that is not understood keeps its field in the list with type 0, so the
        // positions of the others do not shift.
        QCOMPARE(extra.at(2), VProtocolInfo::ExtraField(QStringLiteral("Odd"), 0));
    }

    // Both rows go through the same checks, which says that a member of the wrong type is treated
    // as if it were missing, and one bad member does not spoil the description.
    void defaultsAndWrongTypes_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("missing members") << QStringLiteral("vxdefaults");
        QTest::newRow("members of the wrong type") << QStringLiteral("vxwrongtypes");
    }

    void defaultsAndWrongTypes()
    {
        QFETCH(QString, protocol);
        const VProtocolInfoPrivatePtr d = description(protocol);
        QVERIFY(d);
        QVERIFY(d->m_isSourceProtocol);
        QVERIFY(!d->m_isHelperProtocol);
        QVERIFY(d->m_supportsPermissions);
        QVERIFY(d->m_determineMimetypeFromExtension);
        QCOMPARE(d->m_fileNameUsedForCopying, VProtocolInfo::FromUrl);
        QVERIFY(d->m_listing.isEmpty());
        QVERIFY(!d->m_supportsListing);
        QCOMPARE(d->m_inputType, VProtocolInfo::IoNone);
        QCOMPARE(d->m_outputType, VProtocolInfo::IoNone);
        QVERIFY(!VProtocolInfo::isFilterProtocol(protocol));
        QCOMPARE(VProtocolInfo::icon(protocol), QString());
        // Without a name in the description the protocol name is used, so vxdefaults gives
        // vexa_vxdefaultsrc.
        QCOMPARE(VProtocolInfo::config(protocol), QStringLiteral("vexa_%1rc").arg(protocol));
        QCOMPARE(VProtocolInfo::maxWorkers(protocol), 1);
        QCOMPARE(VProtocolInfo::maxWorkersPerHost(protocol), 0);
        QVERIFY(VProtocolInfo::extraFields(QUrl(protocol + QLatin1String(":/"))).isEmpty());
        QCOMPARE(VProtocolInfo::proxiedBy(protocol), QString());
        // The two protocols differ only in members where a plain string is still usable, so these
        // are compared separately.
        if (protocol == QLatin1String("vxdefaults")) {
            QCOMPARE(VProtocolInfo::protocolClass(protocol), QStringLiteral(":"));
            QCOMPARE(VProtocolInfo::docPath(protocol), QString());
            QVERIFY(VProtocolInfo::capabilities(protocol).isEmpty());
            QVERIFY(VProtocolInfo::archiveMimetypes(protocol).isEmpty());
        } else {
            // single strings count as lists of one; DocPath is the fallback of X-DocPath
            QCOMPARE(VProtocolInfo::protocolClass(protocol), QStringLiteral(":local"));
            QCOMPARE(VProtocolInfo::docPath(protocol), QStringLiteral("help:/plain"));
            QCOMPARE(VProtocolInfo::capabilities(protocol), QStringList { QStringLiteral("Single") });
            QCOMPARE(VProtocolInfo::archiveMimetypes(protocol), QStringList { QStringLiteral("application/x-rar") });
        }
    }

    // A listing of "false", as a string or inside an array, means no listing, and the word must
    // not end up as a field name. The enum value goes through an int column so that the type needs
    // no registration.
    void listing_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("supportsListing");
        QTest::addColumn<int>("copyName");
        QTest::newRow("string false") << QStringLiteral("vxlistfalse") << false << int(VProtocolInfo::Name);
        QTest::newRow("array of false") << QStringLiteral("vxlistfalsearray") << false << int(VProtocolInfo::FromUrl);
        QTest::newRow("one field") << QStringLiteral("vxlistone") << true << int(VProtocolInfo::FromUrl);
    }

    void listing()
    {
        QFETCH(QString, protocol);
        QFETCH(bool, supportsListing);
        QFETCH(int, copyName);
        const VProtocolInfoPrivatePtr d = description(protocol);
        QVERIFY(d);
        QCOMPARE(d->m_supportsListing, supportsListing);
        // The list and the flag have to agree: fields are present exactly when listing is
        // supported.
        QCOMPARE(d->m_listing.isEmpty(), !supportsListing);
        QCOMPARE(int(d->m_fileNameUsedForCopying), copyName);
    }

    void classesAndPreviews()
    {
        QCOMPARE(VProtocolInfo::protocolClass(QStringLiteral("vxlocalpreview")), QStringLiteral(":local"));
        QCOMPARE(VProtocolInfo::protocolClass(QStringLiteral("vxbeta")), QStringLiteral(":internet"));
        // non-string array items are converted, not dropped
        QCOMPARE(VProtocolInfo::capabilities(QStringLiteral("vxlocal")), (QStringList { QStringLiteral("a"), QStringLiteral("5") }));

        QVERIFY(VProtocolInfo::showFilePreview(QStringLiteral("vxlocalpreview")));
        QVERIFY(!VProtocolInfo::showFilePreview(QStringLiteral("vxlocal")));
        QVERIFY(!VProtocolInfo::showFilePreview(QStringLiteral("vxbeta")));
        // An unknown protocol has no preview by default, but the entry written below can still
        // turn it on.
        QVERIFY(!VProtocolInfo::showFilePreview(QStringLiteral("vxnosuch")));

        VSharedConfig::Ptr config = VSharedConfig::openConfig();
        VConfigGroup group(config, QStringLiteral("PreviewSettings"));
        // An entry in PreviewSettings beats the description in both directions: vxlocal goes from
        // false to true and vxlocalpreview from true to false.
        group.writeEntry("vxlocal", true);
        group.writeEntry("vxlocalpreview", false);
        group.writeEntry("vxnosuch", true);
        QVERIFY(VProtocolInfo::showFilePreview(QStringLiteral("vxlocal")));
        QVERIFY(!VProtocolInfo::showFilePreview(QStringLiteral("vxlocalpreview")));
        QVERIFY(VProtocolInfo::showFilePreview(QStringLiteral("vxnosuch")));
        // Taken out again so that other users of this configuration get the answers of the
        // descriptions.
        group.deleteEntry("vxlocal");
        group.deleteEntry("vxlocalpreview");
        group.deleteEntry("vxnosuch");
    }

    // Broken extra fields cost only those fields: the protocol stays known and the list is empty.
    // The warning for it is the one counted in firstQueryScansOnce.
    void malformedExtraFields()
    {
        QVERIFY(VProtocolInfo::isKnownProtocol(QStringLiteral("vxmalformed")));
        QVERIFY(VProtocolInfo::extraFields(QUrl(QStringLiteral("vxmalformed:/"))).isEmpty());
    }

    // vxdup is offered by both plug-ins. Icon and path must come from the same one, as a mix of
    // two descriptions would start the wrong plug-in.
    void firstPluginWins()
    {
        QCOMPARE(VProtocolInfo::icon(QStringLiteral("vxdup")), QStringLiteral("from-alpha"));
        QCOMPARE(VProtocolInfo::exec(QStringLiteral("vxdup")), installedFile(QStringLiteral("protoalpha")));
        // an empty description does not count, so the next plug-in provides it
        QCOMPARE(VProtocolInfo::icon(QStringLiteral("vxempty")), QStringLiteral("from-beta"));
        QCOMPARE(VProtocolInfo::exec(QStringLiteral("vxbeta")), installedFile(QStringLiteral("protobeta")));
    }

    // The answers given when there is no description. Callers get usable values and no error: one
    // worker, no limit value per host (0), type detection by extension, and empty strings. The
    // configuration name is empty too, unlike for a known protocol that just has none.
    void unknownProtocol()
    {
        const QString p = QStringLiteral("vxnosuch");
        QVERIFY(!VProtocolInfo::isKnownProtocol(p));
        // An empty URL has an empty scheme, which must count as unknown.
        QVERIFY(!VProtocolInfo::isKnownProtocol(QUrl()));
        QVERIFY(!VProtocolInfo::isFilterProtocol(p));
        QVERIFY(!VProtocolInfo::isHelperProtocol(p));
        QCOMPARE(VProtocolInfo::config(p), QString());
        QCOMPARE(VProtocolInfo::maxWorkers(p), 1);
        QCOMPARE(VProtocolInfo::maxWorkersPerHost(p), 0);
        QVERIFY(VProtocolInfo::determineMimetypeFromExtension(p));
        QCOMPARE(VProtocolInfo::exec(p), QString());
        QCOMPARE(VProtocolInfo::defaultMimetype(p), QString());
        QCOMPARE(VProtocolInfo::protocolClass(p), QString());
        QCOMPARE(VProtocolInfo::icon(p), QString());
        // names are compared exactly
        QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("VXFULL")));
    }

    void iconOfSchemeHandler()
    {
        const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/");
        // One desktop file claims two schemes. vxhandled is no known protocol, so its icon is
        // taken from the handler; vxdefaults is known, so the handler must not be asked.
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vxhandler.desktop"),
            "[Desktop Entry]\nType=Application\nName=Handler\nExec=handler %u\nIcon=handler-icon\n"
            "MimeType=text/plain;x-scheme-handler/vxhandled;x-scheme-handler/vxdefaults;\n",
            VexaTest::MakeParents));
        QCOMPARE(VProtocolInfo::icon(QStringLiteral("vxhandled")), QStringLiteral("handler-icon"));
        // a known protocol keeps its own (empty) icon
        QCOMPARE(VProtocolInfo::icon(QStringLiteral("vxdefaults")), QString());

        // A desktop file in a subfolder is addressed with a dash in place of the slash, so
        // vendor/preferred.desktop is vendor-preferred.desktop in the list below.
        QVERIFY(VexaTest::writeFile(apps + QLatin1String("vendor/preferred.desktop"),
            "[Desktop Entry]\nType=Application\nName=Preferred\nExec=preferred\nIcon=preferred-icon\nMimeType=x-scheme-handler/vxhandled;\n",
            VexaTest::MakeParents));
        const QString mimeApps = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/mimeapps.list");
        // The first default does not exist and has to be skipped for the second. The preferred
        // handler must then win over vxhandler.desktop, which still claims the scheme.
        QVERIFY(VexaTest::writeFile(
            mimeApps, "[Default Applications]\nx-scheme-handler/vxhandled=missing.desktop;vendor-preferred.desktop;\n", VexaTest::MakeParents));
        QCOMPARE(VProtocolInfo::icon(QStringLiteral("vxhandled")), QStringLiteral("preferred-icon"));
        // Removed so that these defaults do not reach later tests or runs.
        QFile::remove(mimeApps);
    }

    void absentSchemesDoNotRescanUntilPluginsChange()
    {
        // Any scan that is still due happens here, before the count is taken as the base.
        QVERIFY(!VProtocolInfo::protocols().isEmpty());
        const int before = s_scans.load();
        // Ten misses, half of them for names not asked before, must not cost a single scan while
        // the folder stays the same.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("vxnosuch")));
            QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("vxother%1").arg(i)));
        }
        QCOMPARE(s_scans.load(), before);

        QVERIFY(install(QStringLiteral("protogamma")));
        // without refilling a miss never scans, even though the plug-ins changed
        QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("vxlate"), false));
        QCOMPARE(s_scans.load(), before);

        // A miss that may refill notices the new plug-in, scans once and then finds the protocol.
        // The unknown name after it finds the folder unchanged, so the count stays at before + 1.
        QVERIFY(VProtocolInfo::isKnownProtocol(QStringLiteral("vxlate")));
        QCOMPARE(s_scans.load(), before + 1);
        QCOMPARE(VProtocolInfo::icon(QStringLiteral("vxlate")), QStringLiteral("late"));
        QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("vxnosuch")));
        QCOMPARE(s_scans.load(), before + 1);

        // Removing works the same way: the first miss scans, and that scan also drops vxlate, so
        // asking for it adds nothing to before + 2.
        QVERIFY(QFile::remove(installedFile(QStringLiteral("protogamma"))));
        QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("vxnosuch")));
        QCOMPARE(s_scans.load(), before + 2);
        QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("vxlate")));
        QCOMPARE(s_scans.load(), before + 2);

        // another search path is another plug-in set
        QTemporaryDir extra;
        // The added folder is empty, yet the changed list of paths is enough for one more scan.
        QCoreApplication::addLibraryPath(extra.path());
        QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("vxnosuch")));
        QCOMPARE(s_scans.load(), before + 3);
        // Taking the path away is again a change. The next miss picks it up together with any
        // other change made by then, so it adds no scan of its own.
        QCoreApplication::removeLibraryPath(extra.path());
    }

    // Three threads keep reading one description while the main thread forces 25 scans. A
    // description that a reader holds must stay whole until its pointer is released, even after a
    // scan has replaced it in the cache. The readers pass false for refilling, so the scans
    // counted at the end come from the main thread.
    void rescanDoesNotFreeDescriptionsInUse()
    {
        // The threads capture both by reference, so they have to be finished before these go out
        // of scope.
        std::atomic<bool> stop { false };
        std::atomic<int> reads { 0 };
        QList<QThread *> readers;
        for (int i = 0; i < 3; ++i) {
            readers.append(QThread::create([&stop, &reads] {
                while (!stop.load()) {
                    const VProtocolInfoPrivatePtr d = VProtocolInfoFactory::self()->findProtocol(QStringLiteral("vxfull"), false);
                    // Held across rescans by other threads.
                    for (int n = 0; n < 20 && d; ++n) {
                        // The values are those of vxfull in fullDescription; a freed or rewritten
                        // description would most likely break one of them.
                        if (d->m_listing.size() != 3 || d->m_extraFields.size() != 3 || d->m_name != QLatin1String("vxfull")) {
                            // A failed check could not end the test from this thread, so the
                            // process is stopped instead.
                            qFatal("description changed under a reader");
                        }
                    }
                    // A missing description would answer 1 and is tolerated. Only a wrong number
                    // for a protocol that is known counts as a failure.
                    if (VProtocolInfo::maxWorkers(QStringLiteral("vxfull")) != 7 && VProtocolInfo::isKnownProtocol(QStringLiteral("vxfull"), false)) {
                        qFatal("wrong description");
                    }
                    ++reads;
                }
            }));
            readers.last()->start();
        }

        const int before = s_scans.load();
        // Not a plug-in, so the descriptions stay the same while the folder changes.
        const QString marker = m_pluginDir + QLatin1String("/marker");
        for (int i = 0; i < 25; ++i) {
            // Any change of the folder makes the next miss scan again.
            if (i % 2 == 0) {
                // Even rounds create the marker and odd ones remove it, so each of the 25 rounds
                // changes the folder.
                QVERIFY(VexaTest::writeFile(marker, "x", VexaTest::MakeParents));
            } else {
                QVERIFY(QFile::remove(marker));
            }
            QVERIFY(!VProtocolInfo::isKnownProtocol(QStringLiteral("vxnosuch")));
        }
        stop = true;
        for (QThread *thread : std::as_const(readers)) {
            // A running QThread must not be deleted, so each thread is waited for first.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        // One scan per change: none left out and none added by the readers.
        QCOMPARE(s_scans.load(), before + 25);
        // Without a finished round of reading the test would pass without having tested anything.
        QVERIFY(reads.load() > 0);
    }
};

QTEST_GUILESS_MAIN(VProtocolInfoTest)
#include "vprotocolinfotest.moc"
