/*
    Building fixture trees, waiting for the directory model's lister, and a
    directory model over a temporary folder.
*/
#ifndef DIRMODELTESTHELPERS_H
#define DIRMODELTESTHELPERS_H

#include "testfolder.h"
#include "vdirlister.h"
#include "vdirmodel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace VexaTest {
constexpr int s_listTimeout = 30000;

/// Creates the file @p path (and its folders) holding @p content.
inline bool makeFile(const QString &path, const QByteArray &content = QByteArray("data"))
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

/// Waits until the lister reports the listing of @p dirUrl as complete.
class ListingWaiter
{
public:
    explicit ListingWaiter(VCoreDirLister *lister)
        : m_spy(lister, &VCoreDirLister::listingDirCompleted)
    {
    }

    bool wait(const QUrl &dirUrl, int timeout = s_listTimeout)
    {
        const QUrl wanted = dirUrl.adjusted(QUrl::StripTrailingSlash);
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            for (qsizetype i = m_seen; i < m_spy.count(); ++i) {
                if (m_spy.at(i).at(0).toUrl().adjusted(QUrl::StripTrailingSlash) == wanted) {
                    m_seen = i + 1;
                    return true;
                }
            }
            m_seen = m_spy.count();
            const qint64 left = timeout - timer.elapsed();
            if (left <= 0 || !m_spy.wait(int(left))) {
                return false;
            }
        }
    }

private:
    QSignalSpy m_spy;
    qsizetype m_seen = 0;
};

/// A temporary folder and a directory model to open it in, checked by a model
/// tester as long as both live. Made in init() and dropped in cleanup(), so
/// that each test function starts from a model that has listed nothing.
struct DirModelFixture : TestFolder
{
    VDirModel model;
    QAbstractItemModelTester tester { &model, QAbstractItemModelTester::FailureReportingMode::Fatal };

    /// Opens the folder in the model and waits for its listing.
    bool open()
    {
        ListingWaiter waiter(model.dirLister());
        model.openUrl(url());
        return waiter.wait(url());
    }

    /// The index of @p name (a path below the folder) in @p column, invalid when not shown.
    QModelIndex indexOf(const QString &name, int column = 0) const
    {
        const QModelIndex index = model.indexForUrl(url(name));
        return index.sibling(index.row(), column);
    }
};

/// The row of the child named @p name under @p parent, or -1.
inline int rowOf(const VDirModel &model, const QString &name, const QModelIndex &parent = QModelIndex())
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        if (model.index(row, 0, parent).data().toString() == name) {
            return row;
        }
    }
    return -1;
}

/// The names of the children of @p parent, sorted.
inline QStringList childNames(const VDirModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        names.append(model.index(row, 0, parent).data().toString());
    }
    names.sort();
    return names;
}
} // namespace VexaTest

#endif
