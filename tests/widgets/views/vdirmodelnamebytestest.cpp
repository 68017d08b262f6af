/*
    The directory model over folders whose names are not UTF-8: opened,
    shown as the root, expanded and expanded towards, by their bytes.
*/
#include "dirmodeltesthelpers.h"
#include "vdirlister.h"
#include "vdirmodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VexaTest;

namespace {
// The URL of @p bytes below the folder @p base, byte for byte.
QUrl urlBelow(const QString &base, const QByteArray &bytes)
{
    // The base path is taken fully encoded and joined with percent-encoded bytes, so both halves
    // are in the same form; strict mode then keeps %E9 as that byte. The slash is exempt from
    // encoding, so "d\xff/inner.txt" becomes "d%FF/inner.txt" and stays two segments.
    QUrl url = QUrl::fromLocalFile(base);
    url.setPath(url.path(QUrl::FullyEncoded) + u'/' + QString::fromLatin1(bytes.toPercentEncoding("/")), QUrl::StrictMode);
    return url;
}
} // namespace

// Each data row makes a folder with one file in it and reaches that file through the model in one
// of four ways, comparing the URLs the model gives with ones built from the raw bytes.
class VDirModelNameBytesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderOpens_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("how");
        // Neither name is valid UTF-8: \xe9 starts a three-byte sequence that nothing continues,
        // and \xff never occurs in UTF-8.
        for (const QByteArray &name : { QByteArray("caf\xe9"), QByteArray("d\xff") }) {
            for (const QString &how :
                { QStringLiteral("opened"), QStringLiteral("shown as root"), QStringLiteral("expanded"), QStringLiteral("expanded to") }) {
                QTest::newRow(qPrintable(QString::fromLatin1(name.toPercentEncoding()) + u' ' + how)) << name << how;
            }
        }
    }

    void folderOpens()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Names that are not text are beyond QDir: the folder goes by its bytes.
        dir.setAutoRemove(false);
        // Declared after the temporary folder, so it runs before that object goes, and also when a
        // failed check returns early. Only the parent path, which is plain text, is handed to rm.
        const auto removeAll = qScopeGuard([&dir] { QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), dir.path() }); });
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + folder;
        QCOMPARE(::mkdir(path.constData(), 0755), 0);
        // The only entry of the folder, which is why the branches below expect exactly one row.
        const int fd = ::open(QByteArray(path + "/inner.txt").constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QUrl folderUrl = urlBelow(dir.path(), folder);
        const QUrl innerUrl = urlBelow(dir.path(), folder + "/inner.txt");

        VDirModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ListingWaiter waiter(model.dirLister());
        if (how == QLatin1String("opened")) {
            model.openUrl(folderUrl);
            QVERIFY(waiter.wait(folderUrl));
            QCOMPARE(model.rowCount(), 1);
            QCOMPARE(model.itemForIndex(model.index(0, 0)).url(), innerUrl);
        } else if (how == QLatin1String("shown as root")) {
            // Here the folder is itself the single top-level row, and the file appears below it
            // only after fetchMore().
            model.openUrl(folderUrl, VDirModel::ShowRoot);
            QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, s_listTimeout);
            const QModelIndex root = model.index(0, 0);
            QCOMPARE(model.itemForIndex(root).url(), folderUrl);
            model.fetchMore(root);
            QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(root), 1, s_listTimeout);
            QCOMPARE(model.itemForIndex(model.index(0, 0, root)).url(), innerUrl);
        } else if (how == QLatin1String("expanded")) {
            model.openUrl(QUrl::fromLocalFile(dir.path()));
            QVERIFY(waiter.wait(QUrl::fromLocalFile(dir.path())));
            // The lookup succeeds only if the key made from this URL equals the one made from the
            // listed name.
            const QModelIndex index = model.indexForUrl(folderUrl);
            QVERIFY(index.isValid());
            model.fetchMore(index);
            QVERIFY(waiter.wait(folderUrl));
            QCOMPARE(model.rowCount(index), 1);
            QCOMPARE(model.itemForIndex(model.index(0, 0, index)).url(), innerUrl);
        } else {
            model.openUrl(QUrl::fromLocalFile(dir.path()));
            // Asked right after openUrl(), before any listing is awaited. The file gets an index
            // only once the folder on the way to it has been listed too.
            model.expandToUrl(innerUrl);
            QTRY_VERIFY_WITH_TIMEOUT(model.indexForUrl(innerUrl).isValid(), s_listTimeout);
        }
    }
};

QTEST_MAIN(VDirModelNameBytesTest)
#include "vdirmodelnamebytestest.moc"
