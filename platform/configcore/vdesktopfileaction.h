/*
    One action of a desktop entry: a "[Desktop Action <key>]" group named in
    the entry's "Actions" list, or a separator ("_SEPARATOR_" in that list).
*/
#ifndef VDESKTOPFILEACTION_H
#define VDESKTOPFILEACTION_H

#include "vconfigcore_export.h"

#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

class VDesktopFileActionPrivate;

class VCONFIGCORE_EXPORT VDesktopFileAction
{
public:
    VDesktopFileAction();
    VDesktopFileAction(const QString &actionsKey, const QString &name, const QString &icon, const QString &exec, const QString &desktopFilePath);
    VDesktopFileAction(const VDesktopFileAction &other);
    VDesktopFileAction &operator=(const VDesktopFileAction &other);
    ~VDesktopFileAction();

    /// The key of the action in the entry's "Actions" list.
    QString actionsKey() const;
    QString name() const;
    QString icon() const;
    QString exec() const;
    /// The desktop entry file the action belongs to.
    QString desktopFilePath() const;
    bool isSeparator() const;

private:
    QSharedDataPointer<VDesktopFileActionPrivate> d;
};

Q_DECLARE_METATYPE(VDesktopFileAction)

#endif
