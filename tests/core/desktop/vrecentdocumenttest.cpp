#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "testfolder.h"
#include "vconfiggroup.h"
#include "vrecentdocument.h"
#include "vsharedconfig.h"

#include <sys/stat.h>

namespace {
const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

QString recentDocumentFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/recently-used.xbel");
}

struct Application
{
    QString name;
    QString exec;
    QString modified;
    QString count;
};

struct Bookmark
{
    QString href;
    QString added;
    QString modified;
    QString visited;
    QString owner;
    QString mimeType;
    QStringList groups;
    QList<Application> applications;
};

// The bookmarks of the file, read with the namespaces resolved as any other reader would.
QList<Bookmark> readBookmarks(QString *error = nullptr)
{
    QFile file(recentDocumentFile());
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("cannot open");
        }
        return {};
    }
    QXmlStreamReader xml(&file);
    QList<Bookmark> bookmarks;
    if (!xml.readNextStartElement() || xml.name() != u"xbel" || xml.attributes().value(QLatin1String("version")) != u"1.0") {
        if (error) {
            *error = QStringLiteral("no xbel 1.0 root");
        }
        return {};
    }
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"bookmark" && xml.namespaceUri().isEmpty()) {
            bookmarks.append(Bookmark { attributes.value(QLatin1String("href")).toString(), attributes.value(QLatin1String("added")).toString(),
                attributes.value(QLatin1String("modified")).toString(), attributes.value(QLatin1String("visited")).toString(), {}, {}, {}, {} });
        } else if (bookmarks.isEmpty()) {
            continue;
        } else if (xml.name() == u"metadata") {
            bookmarks.last().owner = attributes.value(QLatin1String("owner")).toString();
        } else if (xml.namespaceUri() == mimeNamespace && xml.name() == u"mime-type") {
            bookmarks.last().mimeType = attributes.value(QLatin1String("type")).toString();
        } else if (xml.namespaceUri() == bookmarkNamespace && xml.name() == u"group") {
            bookmarks.last().groups.append(xml.readElementText());
        } else if (xml.namespaceUri() == bookmarkNamespace && xml.name() == u"application") {
            bookmarks.last().applications.append(
                Application { attributes.value(QLatin1String("name")).toString(), attributes.value(QLatin1String("exec")).toString(),
                    attributes.value(QLatin1String("modified")).toString(), attributes.value(QLatin1String("count")).toString() });
        }
    }
    if (xml.hasError() && error) {
        *error = xml.errorString();
    }
    return bookmarks;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot open)");
}

// Set in a child process of this test: record the URL it holds, print the file and exit.
constexpr char addOnlyVariable[] = "VX_RECENT_ADD_ONLY";

QByteArray xbel(const QByteArray &bookmarks)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
           "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        + bookmarks + "</xbel>\n";
}

QByteArray bookmark(const QUrl &url, const QByteArray &modified, const QByteArray &application = "other")
{
    return "<bookmark href=\"" + url.toEncoded() + "\" added=\"" + modified + "\" modified=\"" + modified + "\" visited=\"" + modified
        + "\"><info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/><bookmark:applications>"
          "<bookmark:application name=\""
        + application + "\" exec=\"other %u\" modified=\"" + modified + "\" count=\"3\"/></bookmark:applications></metadata></info></bookmark>\n";
}

QFile::Permissions ownerOnly()
{
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
}

int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

class VRecentDocumentTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString m_docs;

    QUrl doc(const QString &name)
    {
        const QString path = m_docs + u'/' + name;
        VexaTest::writeFile(path, "x", VexaTest::MakeParents);
        return QUrl::fromLocalFile(path);
    }

    void configure(const char *key, const QVariant &value)
    {
        VConfigGroup group(VSharedConfig::openConfig(), "RecentDocuments");
        if (value.isValid()) {
            group.writeEntry(key, value);
        } else {
            group.deleteEntry(key);
        }
        group.sync();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // The test's home lies in the system's temporary folder, whose files are never recorded: move that folder aside.
        QVERIFY(QDir().mkpath(m_tmp.path() + QLatin1String("/tmp")));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path() + QLatin1String("/tmp")));
        QVERIFY(QDir::tempPath().startsWith(m_tmp.path()));
        m_docs = QDir::homePath() + QLatin1String("/docs");
        QVERIFY(QDir().mkpath(m_docs));
        QVERIFY(VexaTest::writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/applications/vxviewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Viewer\nExec=vxviewer --x %U\n", VexaTest::MakeParents));
    }

    void init()
    {
        VRecentDocument::clear();
        QFile::remove(recentDocumentFile() + QLatin1String(".lock"));
        configure("MaxEntries", QVariant());
        configure("UseRecent", QVariant());
        configure("IgnoreHidden", QVariant());
    }

    void firstAdd()
    {
        const QUrl url = doc(QStringLiteral("picture one.png"));
        VRecentDocument::add(url, QStringLiteral("vxviewer"));
        QString error;
        const QList<Bookmark> bookmarks = readBookmarks(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(bookmarks.size(), 1);
        const Bookmark &b = bookmarks.first();
        QCOMPARE(b.href, QString::fromLatin1(url.toEncoded()));
        QVERIFY(b.href.contains(QLatin1String("picture%20one.png")));
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}000Z$"));
        QVERIFY2(stamp.match(b.added).hasMatch(), qPrintable(b.added));
        QCOMPARE(b.modified, b.added);
        QCOMPARE(b.visited, b.added);
        const QDateTime when = QDateTime::fromString(b.added.left(23) + u'Z', Qt::ISODateWithMs);
        QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTimeUtc())) < 600);
        QCOMPARE(b.owner, QStringLiteral("http://freedesktop.org"));
        QCOMPARE(b.mimeType, QStringLiteral("image/png"));
        QCOMPARE(b.groups, QStringList { QStringLiteral("Graphics") });
        QCOMPARE(b.applications.size(), 1);
        QCOMPARE(b.applications.first().name, QStringLiteral("vxviewer"));
        QCOMPARE(b.applications.first().exec, QStringLiteral("vxviewer --x %u"));
        QCOMPARE(b.applications.first().modified, b.added);
        QCOMPARE(b.applications.first().count, QStringLiteral("1"));

        // Other programs read it too, but nobody else may.
        QCOMPARE(modeOf(recentDocumentFile()), 0600);
        QVERIFY(!QFile::exists(recentDocumentFile() + QLatin1String(".lock")));
        QCOMPARE(VRecentDocument::recentUrls(), QList<QUrl> { url });
    }

    void layout()
    {
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QFile file(recentDocumentFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
                                   "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                                   "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n  <bookmark href="));
        QVERIFY(content.contains("\n      <metadata owner=\"http://freedesktop.org\">\n        <mime:mime-type type=\"text/plain\"/>\n"));
        // A plain text file has no group.
        QVERIFY(!content.contains("bookmark:groups"));
    }

    void sameUrlAgain()
    {
        const QUrl url = doc(QStringLiteral("a.txt"));
        const QByteArray old = "2001-02-03T04:05:06.789000Z";
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel(bookmark(url, old, "vxviewer")), VexaTest::MakeParents));
        VRecentDocument::add(url, QStringLiteral("vxviewer"));
        QList<Bookmark> bookmarks = readBookmarks();
        QCOMPARE(bookmarks.size(), 1);
        QCOMPARE(bookmarks.first().added, QString::fromLatin1(old));
        QVERIFY(bookmarks.first().modified > QString::fromLatin1(old));
        QCOMPARE(bookmarks.first().visited, bookmarks.first().modified);
        QCOMPARE(bookmarks.first().applications.size(), 1);
        QCOMPARE(bookmarks.first().applications.first().count, QStringLiteral("4"));
        QCOMPARE(bookmarks.first().applications.first().exec, QStringLiteral("other %u"));
        QCOMPARE(bookmarks.first().applications.first().modified, bookmarks.first().modified);

        VRecentDocument::add(url, QStringLiteral("vxviewer"));
        QCOMPARE(readBookmarks().first().applications.first().count, QStringLiteral("5"));

        // Another application gets an element of its own.
        VRecentDocument::add(url, QStringLiteral("vxsecond"));
        bookmarks = readBookmarks();
        QCOMPARE(bookmarks.size(), 1);
        QCOMPARE(bookmarks.first().added, QString::fromLatin1(old));
        QCOMPARE(bookmarks.first().applications.size(), 2);
        QCOMPARE(bookmarks.first().applications.at(0).count, QStringLiteral("5"));
        QCOMPARE(bookmarks.first().applications.at(1).name, QStringLiteral("vxsecond"));
        QCOMPARE(bookmarks.first().applications.at(1).count, QStringLiteral("1"));
        QCOMPARE(bookmarks.first().applications.at(1).exec, QCoreApplication::applicationName() + QLatin1String(" %f"));
    }

    void addsApplicationInTheFilesLayout_data()
    {
        QTest::addColumn<QByteArray>("applications");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray other = "<bookmark:application name=\"other\" exec=\"other %u\" modified=\"2001-01-01T00:00:00Z\" count=\"3\"/>";
        QTest::newRow("indented") << QByteArray("<bookmark:applications>\n          " + other + "\n        </bookmark:applications>")
                                  << QByteArray("<bookmark:applications>\n          " + other + "\n          <bookmark:application name=\"vxviewer\" NEW/>"
                                         + "\n        </bookmark:applications>");
        QTest::newRow("compact") << QByteArray("<bookmark:applications>" + other + "</bookmark:applications>")
                                 << QByteArray("<bookmark:applications>" + other + "<bookmark:application name=\"vxviewer\" NEW/></bookmark:applications>");
        QTest::newRow("empty") << QByteArray("<bookmark:applications/>")
                               << QByteArray("<bookmark:applications><bookmark:application name=\"vxviewer\" NEW/></bookmark:applications>");
    }

    // The new application element goes where its siblings are, and nothing around it moves.
    void addsApplicationInTheFilesLayout()
    {
        QFETCH(QByteArray, applications);
        QFETCH(QByteArray, expected);
        const QUrl url = doc(QStringLiteral("a.txt"));
        const QByteArray entry = "<bookmark href=\"" + url.toEncoded()
            + "\" added=\"2001-01-01T00:00:00Z\">\n    <info>\n      <metadata owner=\"x\">\n        " + applications
            + "\n      </metadata>\n    </info>\n  </bookmark>\n";
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel("  " + entry), VexaTest::MakeParents));
        VRecentDocument::add(url, QStringLiteral("vxviewer"));
        const QByteArray written = readAll(recentDocumentFile());
        const QList<Bookmark> bookmarks = readBookmarks();
        QCOMPARE(bookmarks.size(), 1);
        const Application &added = bookmarks.first().applications.last();
        const QByteArray attributes = "exec=\"" + added.exec.toUtf8() + "\" modified=\"" + added.modified.toUtf8() + "\" count=\"1\"";
        QVERIFY2(written.contains(QByteArray(expected).replace("NEW", attributes)), written.constData());
        QVERIFY(written.contains(entry.mid(entry.indexOf("\n    <info>")).replace(applications, QByteArray(expected).replace("NEW", attributes))));
    }

    void keepsOtherBookmarks()
    {
        const QUrl first = doc(QStringLiteral("first.txt"));
        const QByteArray extra
            = "<!-- kept -->\n<bookmark href=\"https://example.org/x\" added=\"2001-01-01T00:00:00Z\"><title>T &amp; <![CDATA[<raw>]]></title>"
              "<info><metadata owner=\"x\"><other:thing xmlns:other=\"urn:other\" other:a=\"1\"/></metadata></info></bookmark>\n";
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel(bookmark(first, "2001-02-03T04:05:06.789000Z") + extra), VexaTest::MakeParents));
        VRecentDocument::add(doc(QStringLiteral("second.txt")), QStringLiteral("vxviewer"));
        QString error;
        const QList<Bookmark> bookmarks = readBookmarks(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(bookmarks.size(), 3);
        QFile file(recentDocumentFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.contains("<!-- kept -->"));
        QVERIFY(content.contains("<![CDATA[<raw>]]>"));
        QVERIFY(content.contains("T &amp; "));
        QVERIFY(content.contains("xmlns:other=\"urn:other\""));
    }

    void groups()
    {
        VRecentDocument::add(doc(QStringLiteral("g.png")), QStringLiteral("vxviewer"), { VRecentDocument::Office, VRecentDocument::Development });
        QCOMPARE(readBookmarks().first().groups, (QStringList { QStringLiteral("Office"), QStringLiteral("Development") }));
        VRecentDocument::add(doc(QStringLiteral("v.mp4")), QStringLiteral("vxviewer"));
        QCOMPARE(readBookmarks().last().groups, QStringList { QStringLiteral("Video") });
    }

    void runningApplication()
    {
        qApp->setProperty("desktopFileName", QStringLiteral("vxviewer"));
        VRecentDocument::add(doc(QStringLiteral("r.txt")));
        qApp->setProperty("desktopFileName", QString());
        VRecentDocument::add(doc(QStringLiteral("r.txt")), VRecentDocument::RecentDocumentGroups { VRecentDocument::Viewer });
        const QList<Bookmark> bookmarks = readBookmarks();
        QCOMPARE(bookmarks.size(), 1);
        QCOMPARE(bookmarks.first().applications.size(), 2);
        QCOMPARE(bookmarks.first().applications.at(0).name, QStringLiteral("vxviewer"));
        QCOMPARE(bookmarks.first().applications.at(1).name, QCoreApplication::applicationName());
    }

    void notRecorded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("temporary") << QStringLiteral("TMP/x.txt");
        QTest::newRow("temporary folder") << QStringLiteral("TMP");
        QTest::newRow("hidden folder") << QStringLiteral("DOCS/.hidden/x.txt");
        QTest::newRow("hidden file") << QStringLiteral("DOCS/.x.txt");
    }

    void notRecorded()
    {
        QFETCH(QString, path);
        path.replace(QLatin1String("TMP"), QDir::tempPath());
        path.replace(QLatin1String("DOCS"), m_docs);
        VRecentDocument::add(QUrl::fromLocalFile(path), QStringLiteral("vxviewer"));
        QVERIFY(!QFile::exists(recentDocumentFile()));
    }

    void temporaryIsAFolderNotAPrefix()
    {
        const QString beside = QDir::tempPath() + QLatin1String("data/x.txt");
        VRecentDocument::add(QUrl::fromLocalFile(beside), QStringLiteral("vxviewer"));
        QCOMPARE(readBookmarks().size(), 1);
    }

    void hiddenRecordedWhenAsked()
    {
        configure("IgnoreHidden", false);
        VRecentDocument::add(QUrl::fromLocalFile(m_docs + QLatin1String("/.hidden/x.txt")), QStringLiteral("vxviewer"));
        QCOMPARE(readBookmarks().size(), 1);
    }

    void hiddenDroppedOnNextWrite()
    {
        const QUrl hidden = QUrl::fromLocalFile(m_docs + QLatin1String("/.hidden/x.txt"));
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel(bookmark(hidden, "2001-02-03T04:05:06.789000Z")), VexaTest::MakeParents));
        VRecentDocument::add(doc(QStringLiteral("shown.txt")), QStringLiteral("vxviewer"));
        const QList<Bookmark> bookmarks = readBookmarks();
        QCOMPARE(bookmarks.size(), 1);
        QVERIFY(bookmarks.first().href.endsWith(QLatin1String("shown.txt")));
    }

    void deletesWhenOff_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("MaxEntries 0") << QByteArray("MaxEntries") << QVariant(0);
        QTest::newRow("UseRecent off") << QByteArray("UseRecent") << QVariant(false);
    }

    void deletesWhenOff()
    {
        QFETCH(QByteArray, key);
        QFETCH(QVariant, value);
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QVERIFY(QFile::exists(recentDocumentFile()));
        configure(key.constData(), value);
        VRecentDocument::add(doc(QStringLiteral("b.txt")), QStringLiteral("vxviewer"));
        QVERIFY(!QFile::exists(recentDocumentFile()));
    }

    void recentUrls()
    {
        const QUrl old = doc(QStringLiteral("old.txt"));
        const QUrl gone = QUrl::fromLocalFile(m_docs + QLatin1String("/gone.txt"));
        const QUrl remote(QStringLiteral("https://example.org/a%20b"));
        const QUrl newest = doc(QStringLiteral("newest.txt"));
        const QUrl untimed = doc(QStringLiteral("untimed.txt"));
        QVERIFY(VexaTest::writeFile(recentDocumentFile(),
            xbel(bookmark(newest, "2020-01-01T00:00:00.000000Z") + bookmark(gone, "2001-01-01T00:00:00.000000Z") + bookmark(remote, "2010-06-01T12:00:00.5Z")
                + bookmark(old, "2005-01-01T00:00:00.123000Z") + "<bookmark href=\"" + untimed.toEncoded() + "\"/>\n<bookmark/>\n"),
            VexaTest::MakeParents));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("Invalid bookmark in")));
        QCOMPARE(VRecentDocument::recentUrls(), (QList<QUrl> { untimed, old, remote, newest }));
    }

    void recentUrlsOfOtherFiles()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to open")));
        QCOMPARE(VRecentDocument::recentUrls(), QList<QUrl>());
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), "<xbel version=\"2.0\"/>", VexaTest::MakeParents));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not an XBEL version 1.0 file")));
        QCOMPARE(VRecentDocument::recentUrls(), QList<QUrl>());
    }

    void trimsOverMaximum_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("maximum");
        QTest::newRow("one over") << 3 << 3;
        QTest::newRow("ten over") << 13 << 3;
        QTest::newRow("at maximum") << 2 << 3;
    }

    // The oldest go, up to ten over the maximum.
    void trimsOverMaximum()
    {
        QFETCH(int, existing);
        QFETCH(int, maximum);
        configure("MaxEntries", maximum);
        QByteArray content;
        QList<QUrl> urls;
        for (int i = 0; i < existing; ++i) {
            urls.append(doc(QStringLiteral("t%1.txt").arg(i)));
            // Written newest first, so that the order in the file is not what decides.
            content += bookmark(urls.last(), QByteArray::number(2010 - i) + "-01-01T00:00:00.000000Z");
        }
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel(content), VexaTest::MakeParents));
        const QUrl added = doc(QStringLiteral("new.txt"));
        VRecentDocument::add(added, QStringLiteral("vxviewer"));
        QList<QUrl> expected;
        for (int i = std::min(existing, maximum - 1) - 1; i >= 0; --i) {
            expected.append(urls.at(i));
        }
        expected.append(added);
        QCOMPARE(VRecentDocument::recentUrls(), expected);
        QCOMPARE(modeOf(recentDocumentFile()), 0600);
        QVERIFY(!QFile::exists(recentDocumentFile() + QLatin1String(".lock")));
    }

    void trimsOnlyCloseToTheMaximum_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<QVariant>("maximum");
        QTest::addColumn<int>("kept");
        QTest::newRow("5 over the default") << 305 << QVariant() << 300;
        QTest::newRow("10 over the default") << 310 << QVariant() << 300;
        QTest::newRow("11 over the default") << 311 << QVariant() << 312;
        QTest::newRow("100 over the default") << 400 << QVariant() << 401;
        QTest::newRow("at the default") << 300 << QVariant() << 300;
        QTest::newRow("below the default") << 299 << QVariant() << 300;
        QTest::newRow("10 over 3") << 13 << QVariant(3) << 3;
        QTest::newRow("11 over 3") << 14 << QVariant(3) << 15;
        QTest::newRow("many over 3") << 2000 << QVariant(3) << 2001;
    }

    // Another program with a larger limit may fill the shared file: its bookmarks stay.
    void trimsOnlyCloseToTheMaximum()
    {
        QFETCH(int, existing);
        QFETCH(QVariant, maximum);
        QFETCH(int, kept);
        configure("MaxEntries", maximum);
        QByteArray content;
        QStringList hrefs;
        for (int i = 0; i < existing; ++i) {
            const QUrl url(QStringLiteral("https://example.org/%1").arg(i));
            hrefs.append(QString::fromLatin1(url.toEncoded()));
            // Oldest last, so that the order in the file is not what decides.
            content += bookmark(url, QByteArray::number(2020 - i % 1000) + "-01-01T00:00:00.000000Z");
        }
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel(content), VexaTest::MakeParents));
        const QUrl added = doc(QStringLiteral("new.txt"));
        VRecentDocument::add(added, QStringLiteral("vxviewer"));
        const QList<Bookmark> bookmarks = readBookmarks();
        QCOMPARE(bookmarks.size(), kept);
        QCOMPARE(bookmarks.last().href, QString::fromLatin1(added.toEncoded()));
        QStringList left;
        for (const Bookmark &b : bookmarks) {
            left.append(b.href);
        }
        left.removeLast();
        if (kept > existing) {
            QCOMPARE(left, hrefs);
        } else {
            // The newest of the others are kept, in their order.
            QCOMPARE(left, hrefs.mid(0, kept - 1));
        }
    }

    void defaultMaximum()
    {
        QCOMPARE(VRecentDocument::maximumItems(), 10);
        QByteArray content;
        for (int i = 0; i < 305; ++i) {
            content += bookmark(QUrl(QStringLiteral("https://example.org/%1").arg(i)), "2001-01-01T00:00:00.000000Z");
        }
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel(content), VexaTest::MakeParents));
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QCOMPARE(readBookmarks().size(), 300);
        configure("MaxEntries", 42);
        QCOMPARE(VRecentDocument::maximumItems(), 42);
    }

    void replacesWorldReadableFile()
    {
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QVERIFY(QFile::setPermissions(recentDocumentFile(), ownerOnly() | QFile::ReadOther | QFile::ReadGroup));
        VRecentDocument::add(doc(QStringLiteral("b.txt")), QStringLiteral("vxviewer"));
        QCOMPARE(modeOf(recentDocumentFile()), 0600);
    }

    void noPasswords()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("secret")));
        VRecentDocument::add(QUrl(QStringLiteral("https://user:secret@example.org/doc.txt")), QStringLiteral("vxviewer"));
        QFile file(recentDocumentFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("secret"));
        QCOMPARE(VRecentDocument::recentUrls(), QList<QUrl> { QUrl(QStringLiteral("https://user@example.org/doc.txt")) });
        // The same document with its password is the same bookmark.
        VRecentDocument::add(QUrl(QStringLiteral("https://user:other@example.org/doc.txt")), QStringLiteral("vxviewer"));
        QCOMPARE(readBookmarks().size(), 1);
    }

    void replacesOtherContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><html><bookmark href=\"file:///x\"/></html>");
        QTest::newRow("empty") << QByteArray();
    }

    void replacesOtherContent()
    {
        QFETCH(QByteArray, content);
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), content, VexaTest::MakeParents));
        const QUrl url = doc(QStringLiteral("a.txt"));
        VRecentDocument::add(url, QStringLiteral("vxviewer"));
        QCOMPARE(VRecentDocument::recentUrls(), QList<QUrl> { url });
    }

    void keepsWhatWasReadOfABrokenFile_data()
    {
        QTest::addColumn<QByteArray>("cut");
        QTest::newRow("in a tag") << QByteArray("<bookmark href=\"file");
        QTest::newRow("in a hidden bookmark") << QByteArray("<bookmark href=\"file:///home/.hidden/x\"><info><metadata>");
        QTest::newRow("in foreign elements") << QByteArray("<other:a xmlns:other=\"urn:other\"><other:b>text");
    }

    // A file cut short keeps what comes before the cut: nothing after it can be lost.
    void keepsWhatWasReadOfABrokenFile()
    {
        QFETCH(QByteArray, cut);
        const QUrl first = doc(QStringLiteral("first.txt"));
        QByteArray content = xbel(bookmark(first, "2001-01-01T00:00:00.000000Z") + cut);
        content.chop(content.size() - content.lastIndexOf(cut) - cut.size());
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), content, VexaTest::MakeParents));
        const QUrl url = doc(QStringLiteral("a.txt"));
        VRecentDocument::add(url, QStringLiteral("vxviewer"));
        QString error;
        QCOMPARE(readBookmarks(&error).size(), 2);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(VRecentDocument::recentUrls(), (QList<QUrl> { first, url }));
        QVERIFY(!readAll(recentDocumentFile()).contains("hidden"));
    }

    // Other programs' entries are in there: what cannot be read is not replaced.
    void keepsUnreadableFile()
    {
        const QByteArray content = xbel(bookmark(doc(QStringLiteral("old.txt")), "2001-01-01T00:00:00.000000Z"));
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), content, VexaTest::MakeParents));
        QVERIFY(QFile::setPermissions(recentDocumentFile(), QFile::WriteOwner));
        if (QFile(recentDocumentFile()).open(QIODevice::ReadOnly)) {
            QSKIP("files cannot be made unreadable for this user");
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to open existing recently used")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to add to recently used bookmark file")));
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QVERIFY(QFile::setPermissions(recentDocumentFile(), ownerOnly()));
        QCOMPARE(readAll(recentDocumentFile()), content);
    }

    void keepsWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("warning");
        const QUrl other = doc(QStringLiteral("other.txt"));
        const QByteArray good = bookmark(other, "2001-01-01T00:00:00.000000Z");
        const QByteArray notUtf8 = "<bookmark href=\"https://example.org/x\"><title>caf\xe9</title></bookmark>\n";
        const QString unreadable = QStringLiteral("cannot be read, leaving it as it is");
        QTest::newRow("byte not UTF-8") << xbel(good + notUtf8) << unreadable;
        QByteArray many;
        for (int i = 0; i < 2000; ++i) {
            many += bookmark(QUrl(QStringLiteral("https://example.org/%1").arg(i)), "2001-01-01T00:00:00.000000Z");
        }
        QTest::newRow("byte not UTF-8 far into the file") << xbel(good + many + notUtf8 + good) << unreadable;
        QTest::newRow("not xml") << QByteArray("this is not a bookmark file") << unreadable;
        QTest::newRow("tags do not match") << xbel(good + "<bookmark href=\"https://example.org/y\"></info></bookmark>\n" + good) << unreadable;
        QTest::newRow("declared in another encoding") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + xbel(good).mid(xbel(good).indexOf('\n') + 1))
                                                      << unreadable;
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe<\0x\0b\0e\0l\0/\0>\0") << unreadable;
        QTest::newRow("prefix bound elsewhere") << QByteArray("<xbel version=\"1.0\" xmlns:bookmark=\"urn:elsewhere\">" + good + "</xbel>")
                                                << QStringLiteral("binds");
        // 20,000 levels make 141 KB; copied with indentation they used to make 800 MB.
        const int levels = 20000;
        QTest::newRow("nested too deep") << xbel(
            good + "<bookmark href=\"https://example.org/deep\">" + QByteArray("<x>").repeated(levels) + QByteArray("</x>").repeated(levels) + "</bookmark>\n")
                                         << unreadable;
    }

    // Whatever cannot be parsed is never overwritten: nothing is recorded and the file stays as it was.
    void keepsWhatItCannotRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), content, VexaTest::MakeParents));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to add to recently used bookmark file")));
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QCOMPARE(readAll(recentDocumentFile()), content);
        QVERIFY(!QFile::exists(recentDocumentFile() + QLatin1String(".lock")));
    }

    void nestingUpToTheBound()
    {
        const int levels = 250;
        const QByteArray deep
            = "<bookmark href=\"https://example.org/deep\">" + QByteArray("<x>").repeated(levels) + QByteArray("</x>").repeated(levels) + "</bookmark>\n";
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel(deep), VexaTest::MakeParents));
        const QUrl url = doc(QStringLiteral("a.txt"));
        VRecentDocument::add(url, QStringLiteral("vxviewer"));
        QVERIFY(readAll(recentDocumentFile()).contains(deep));
        QCOMPARE(VRecentDocument::recentUrls().size(), 2);
    }

    void keepsDocumentType_data()
    {
        QTest::addColumn<QByteArray>("doctype");
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QByteArray>("unseen");
        QTest::newRow("internal text") << QByteArray("<!DOCTYPE xbel [<!ENTITY who \"someone else\">]>") << QByteArray("&who;")
                                       << QByteArray("<title>someone else");
        QTest::newRow("internal markup") << QByteArray("<!DOCTYPE xbel [<!ENTITY note \"<desc>a note</desc>\">]>") << QByteArray("&note;")
                                         << QByteArray("<title><desc>");
        QTest::newRow("attribute defaults") << QByteArray("<!DOCTYPE xbel [<!ATTLIST bookmark private CDATA \"yes\">]>") << QByteArray()
                                            << QByteArray("private=\"yes\"");
        QTest::newRow("external") << QByteArray("<!DOCTYPE xbel SYSTEM \"file:///etc/passwd\" [<!ENTITY host SYSTEM \"file:///etc/hostname\">]>")
                                  << QByteArray("&host;") << QByteArray("root:");
    }

    // Nothing is expanded or fetched, and no bookmark after the declaration is lost.
    void keepsDocumentType()
    {
        QFETCH(QByteArray, doctype);
        QFETCH(QByteArray, reference);
        QFETCH(QByteArray, unseen);
        const QUrl first = doc(QStringLiteral("first.txt"));
        const QUrl second = doc(QStringLiteral("second.txt"));
        QByteArray titled = bookmark(first, "2001-01-01T00:00:00.000000Z");
        titled.replace("<info>", QByteArray("<title>" + reference + "</title><info>"));
        const QByteArray body = titled + bookmark(second, "2002-01-01T00:00:00.000000Z");
        QByteArray content = xbel(body);
        content.insert(content.indexOf('\n') + 1, doctype + '\n');
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), content, VexaTest::MakeParents));
        const QUrl added = doc(QStringLiteral("added.txt"));
        VRecentDocument::add(added, QStringLiteral("vxviewer"));
        const QByteArray written = readAll(recentDocumentFile());
        QVERIFY2(written.contains(QByteArray(doctype + "\n")), written.constData());
        QVERIFY(written.contains(body));
        QVERIFY(!written.contains(unseen));
        QFile hostname(QStringLiteral("/etc/hostname"));
        if (hostname.open(QIODevice::ReadOnly)) {
            const QByteArray host = hostname.readAll().trimmed();
            QVERIFY(host.isEmpty() || !written.contains(host));
        }
        QCOMPARE(VRecentDocument::recentUrls(), (QList<QUrl> { first, second, added }));

        // Its own tags rewritten, the bookmark keeps its entity references and gets no attribute the file did not hold.
        VRecentDocument::add(first, QStringLiteral("vxviewer"));
        const QByteArray updated = readAll(recentDocumentFile());
        QVERIFY2(updated.contains(QByteArray(doctype + "\n")), updated.constData());
        QVERIFY(updated.contains(QByteArray("<title>" + reference + "</title>")));
        QVERIFY(!updated.contains(unseen));
        QCOMPARE(VRecentDocument::recentUrls(), (QList<QUrl> { second, added, first }));
    }

    void copiesForeignContentAsItIs_data()
    {
        QTest::addColumn<int>("copies");
        QTest::newRow("one") << 1;
        // Beyond the reader's and the copy's buffers, with characters of every width across their edges.
        QTest::newRow("many") << 3000;
    }

    // What this writer does not understand stays byte for byte: no indentation added, no quotes or entities rewritten.
    void copiesForeignContentAsItIs()
    {
        QFETCH(int, copies);
        const QByteArray foreign = "<bookmark href='https://example.org/f&amp;g'  added=\"2001-01-01T00:00:00Z\">\r\n"
                                   "\t<title>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 &#x41;&lt;</title><?other stays?>\n"
                                   "<info><metadata owner=\"urn:other\"><o:a xmlns:o=\"urn:o\"><o:b><o:c o:x=\"1\"/></o:b></o:a>"
                                   "<![CDATA[ <kept> ]]><!-- comment --></metadata></info></bookmark>\n";
        QByteArray body;
        for (int i = 0; i < copies; ++i) {
            body += foreign;
        }
        const QUrl mine = doc(QStringLiteral("mine.txt"));
        body += bookmark(mine, "2001-01-01T00:00:00.000000Z");
        QVERIFY(VexaTest::writeFile(recentDocumentFile(), xbel(body), VexaTest::MakeParents));
        configure("MaxEntries", copies + 10);
        const QUrl added = doc(QStringLiteral("added.txt"));
        VRecentDocument::add(added, QStringLiteral("vxviewer"));
        const QByteArray written = readAll(recentDocumentFile());
        QVERIFY(written.contains(xbel(body).chopped(8)));
        QVERIFY(written.size() < xbel(body).size() + 1024);
        QString error;
        QCOMPARE(readBookmarks(&error).size(), copies + 2);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Updating a bookmark rewrites its own tags and nothing else.
        VRecentDocument::add(mine, QStringLiteral("vxviewer"));
        const QByteArray updated = readAll(recentDocumentFile());
        QVERIFY(updated.contains(xbel(body.left(body.size() - bookmark(mine, "").size())).chopped(8)));
        QCOMPARE(readBookmarks().size(), copies + 2);
    }

    void unknownMimeType()
    {
        // The MIME database is read once per process: a process of its own without one.
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), empty.path());
        environment.insert(QLatin1String(addOnlyVariable), QStringLiteral("https://example.org/document.unknown"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray written = child.readAllStandardOutput();
        QVERIFY2(written.contains("<mime:mime-type type=\"application/octet-stream\"/>"), written.constData());
    }

    void staleLocks_data()
    {
        QTest::addColumn<QByteArray>("lockContent");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("recorded");
        // No process has this number: pid_max is at most 2^22.
        QTest::newRow("owner gone") << QByteArray("99999999\nvrecentdocumenttest\n" + QSysInfo::machineHostName().toUtf8() + "\n") << 0 << true;
        QTest::newRow("owner alive, old") << QByteArray(QByteArray::number(QCoreApplication::applicationPid()) + '\n'
            + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n')
                                          << 3600 << false;
        // Nothing tells that its owner is gone: it is someone's lock, however old.
        QTest::newRow("unknown owner, old") << QByteArray("garbage") << 3600 << false;
        QTest::newRow("unknown owner, fresh") << QByteArray("garbage") << 0 << false;
    }

    void staleLocks()
    {
        QFETCH(QByteArray, lockContent);
        QFETCH(int, ageSeconds);
        QFETCH(bool, recorded);
        const QString lockPath = recentDocumentFile() + QLatin1String(".lock");
        QVERIFY(VexaTest::writeFile(lockPath, lockContent, VexaTest::MakeParents));
        if (ageSeconds > 0) {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
        if (!recorded) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to lock recently used")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to add to recently used bookmark file")));
        }
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QCOMPARE(QFile::exists(recentDocumentFile()), recorded);
    }

    void heldLockIsRespected()
    {
        QLockFile lock(recentDocumentFile() + QLatin1String(".lock"));
        QVERIFY(lock.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to lock recently used")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to add to recently used bookmark file")));
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QVERIFY(!QFile::exists(recentDocumentFile()));
    }

    void clear()
    {
        VRecentDocument::clear();
        VRecentDocument::add(doc(QStringLiteral("a.txt")), QStringLiteral("vxviewer"));
        QVERIFY(QFile::exists(recentDocumentFile()));
        VRecentDocument::clear();
        QVERIFY(!QFile::exists(recentDocumentFile()));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(addOnlyVariable)) {
        VRecentDocument::add(QUrl(qEnvironmentVariable(addOnlyVariable)), QStringLiteral("vxviewer"));
        const QByteArray written = readAll(recentDocumentFile());
        return fwrite(written.constData(), 1, written.size(), stdout) == size_t(written.size()) ? 0 : 1;
    }
    VRecentDocumentTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "vrecentdocumenttest.moc"
