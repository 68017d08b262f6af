/*
    Making files with given modes and opening the properties dialog on them.
*/
#ifndef PROPERTIESTESTHELPERS_H
#define PROPERTIESTESTHELPERS_H

#include "vpropertiesdialog.h"
#include "vpropertiesdialogplugin.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

namespace VexaTest {
/// A file at @p path with @p content and exactly the mode @p mode (the umask does not apply).
inline bool makeFile(const QString &path, uint mode, const QByteArray &content = QByteArrayLiteral("x"))
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return false;
    }
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

inline bool makeFolder(const QString &path, uint mode)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

inline uint modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return 0xFFFFFFFF;
    }
    return st.st_mode & 07777;
}

/// The dialog for @p paths, each stat-ed through the file worker.
inline VPropertiesDialog *dialogFor(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    if (urls.count() == 1) {
        return new VPropertiesDialog(urls.first());
    }
    return new VPropertiesDialog(urls);
}

/// Presses OK and waits until the dialog closed with applied(); false when it stayed open.
inline bool acceptAndWait(VPropertiesDialog *dialog)
{
    QPointer<VPropertiesDialog> guard(dialog);
    QSignalSpy applied(dialog, &VPropertiesDialog::applied);
    QSignalSpy closed(dialog, &VPropertiesDialog::propertiesClosed);
    dialog->accept();
    if (closed.isEmpty() && !closed.wait(20000)) {
        return false;
    }
    const bool ok = applied.count() == 1;
    // Closed, it deletes itself on a later turn.
    return QTest::qWaitFor([&guard] { return !guard; }) && ok;
}
/// The page of @p dialog whose class is @p className: the built-in pages' classes are the library's own.
inline VPropertiesDialogPlugin *pageOfClass(QObject *dialog, const char *className)
{
    for (VPropertiesDialogPlugin *page : dialog->findChildren<VPropertiesDialogPlugin *>()) {
        if (qstrcmp(page->metaObject()->className(), className) == 0) {
            return page;
        }
    }
    return nullptr;
}
} // namespace VexaTest

#endif
