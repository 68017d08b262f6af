/*
    A temporary folder for a test's files, and the reading and writing of test
    data in files.

    A test that starts jobs also tears the scheduler down between its test
    functions with VexaTest::resetSchedulerAndWait() (scheduler/recordingjob.h),
    so that no worker of one test function serves the next; the folder here
    holds files only and needs nothing of the library.
*/
#ifndef VEXATEST_TESTFOLDER_H
#define VEXATEST_TESTFOLDER_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace VexaTest {

/// Whether writeFile() creates the folders that lead to the file.
enum Parents
{
    ParentsMustExist,
    MakeParents,
};

/// The content of the file at @p path, or nothing when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes @p content to @p path, replacing what was there; true when all of it was written.
inline bool writeFile(const QString &path, const QByteArray &content = QByteArrayLiteral("content"), Parents parents = ParentsMustExist)
{
    if (parents == MakeParents) {
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

/// Writes @p content to @p path and then gives the file exactly @p permissions.
inline bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions, Parents parents = ParentsMustExist)
{
    if (!writeFile(path, content, parents)) {
        return false;
    }
    return QFile::setPermissions(path, permissions);
}

/// The permissions of a file only its owner reads and writes, and of one its owner may also run.
constexpr QFile::Permissions s_ownerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions s_ownerExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

/// A temporary folder, removed with its content when the object goes.
class TestFolder
{
public:
    TestFolder() = default;

    /// A folder made from @p pathTemplate (as QTemporaryDir takes it), for tests that need it in a given place.
    explicit TestFolder(const QString &pathTemplate)
        : m_dir(pathTemplate)
    {
    }

    bool isValid() const
    {
        return m_dir.isValid();
    }

    /// The path of @p name in the folder, or of the folder itself when @p name is empty.
    QString path(const QString &name = QString()) const
    {
        return m_dir.filePath(name);
    }

    QUrl url(const QString &name = QString()) const
    {
        return QUrl::fromLocalFile(path(name));
    }

    /// Writes @p content to @p name in the folder, making the folders on the way.
    bool writeFile(const QString &name, const QByteArray &content = QByteArrayLiteral("content")) const
    {
        return VexaTest::writeFile(path(name), content, MakeParents);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace VexaTest

#endif
