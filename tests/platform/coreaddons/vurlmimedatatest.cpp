/*
    URL lists written in both formats and read back by preference.
*/
#include "vurlmimedata.h"
#include "vfileutils.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

// Covers setUrls and urlsFromMimeData as a pair, then reading data that setUrls did not write, and
// finally the file search of VFileUtils.
class VUrlMimeDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QList<QUrl>>("local");
        QTest::addColumn<int>("options");
        QTest::addColumn<QList<QUrl>>("expected");
        // The two lists differ in every entry, so the result shows which format was read. Both
        // contain a name with a space, which has to survive the encoding.
        const QList<QUrl> remote { QUrl(QStringLiteral("trash:/0-a.txt")), QUrl(QStringLiteral("sftp://host/b c.txt")) };
        const QList<QUrl> local { QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b c.txt")) };
        QTest::newRow("same, default") << local << local << int(VUrlMimeData::PreferVexaUrls) << local;
        QTest::newRow("same, local") << local << local << int(VUrlMimeData::PreferLocalUrls) << local;
        QTest::newRow("different, default") << remote << local << int(VUrlMimeData::PreferVexaUrls) << remote;
        QTest::newRow("different, local") << remote << local << int(VUrlMimeData::PreferLocalUrls) << local;
        QTest::newRow("empty") << QList<QUrl>() << QList<QUrl>() << int(VUrlMimeData::PreferVexaUrls) << QList<QUrl>();
    }

    void roundTrip()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QList<QUrl>, local);
        // The option travels through the table as a plain int and is turned back into
        // DecodeOptions at the call.
        QFETCH(int, options);
        QFETCH(QList<QUrl>, expected);
        QMimeData data;
        VUrlMimeData::setUrls(urls, local, &data);
        QCOMPARE(VUrlMimeData::urlsFromMimeData(&data, VUrlMimeData::DecodeOptions(options)), expected);
        // Other programs read the local list.
        QCOMPARE(data.urls(), local);
    }

    void formats()
    {
        // The comparison depends on order: the application's own format comes before the common
        // one.
        QCOMPARE(VUrlMimeData::mimeDataTypes(), QStringList({ QStringLiteral("application/x-vexa6-urilist"), QStringLiteral("text/uri-list") }));
        QMimeData none;
        // Plain text that looks like a URL is not a URL list and must not be taken for one.
        none.setText(QStringLiteral("file:///tmp/x"));
        QVERIFY(VUrlMimeData::urlsFromMimeData(&none).isEmpty());
        QVERIFY(VUrlMimeData::urlsFromMimeData(nullptr).isEmpty());
        // A list written by another program, with a comment line.
        QMimeData foreign;
        // The application's own format is absent here, so reading falls back to text/uri-list. The
        // line starting with # is skipped and the CRLF endings do not end up in the URLs.
        foreign.setData(QStringLiteral("text/uri-list"), "# comment\r\nfile:///tmp/x\r\nfile:///tmp/y\r\n");
        QCOMPARE(VUrlMimeData::urlsFromMimeData(&foreign), QList<QUrl>({ QUrl(QStringLiteral("file:///tmp/x")), QUrl(QStringLiteral("file:///tmp/y")) }));
    }

    void findAllUniqueFiles()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString first = root.filePath(QStringLiteral("first"));
        const QString second = root.filePath(QStringLiteral("second"));
        // sub.desktop is a directory whose name matches the pattern; it must not be reported as a
        // file.
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second + QStringLiteral("/sub.desktop")));
        // b.desktop exists in both directories, and notes.txt is there to be filtered out.
        for (const QString &path : QStringList { first + QStringLiteral("/b.desktop"), first + QStringLiteral("/notes.txt"),
                 second + QStringLiteral("/a.desktop"), second + QStringLiteral("/b.desktop") }) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Directories are searched in the given order and the first file of a name wins, so
        // first/b.desktop hides second/b.desktop. The missing directory adds nothing and does not
        // stop the search.
        const QStringList found = VFileUtils::findAllUniqueFiles({ first, second, root.filePath(QStringLiteral("missing")) }, { QStringLiteral("*.desktop") });
        QCOMPARE(found, QStringList({ first + QStringLiteral("/b.desktop"), second + QStringLiteral("/a.desktop") }));
    }
};

QTEST_GUILESS_MAIN(VUrlMimeDataTest)
#include "vurlmimedatatest.moc"
