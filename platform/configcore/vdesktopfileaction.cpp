/*
 * Holds the values of one desktop entry action in an implicitly shared private object, so copies
 * are cheap and the getters just read from it.
 */
#include "vdesktopfileaction.h"

class VDesktopFileActionPrivate : public QSharedData
{
public:
    QString actionsKey;
    QString name;
    QString icon;
    QString exec;
    QString desktopFilePath;
};

// Allocates a private object even for an empty action, so the getters need no null check.
VDesktopFileAction::VDesktopFileAction()
    : d(new VDesktopFileActionPrivate)
{
}

// The leading {} initializes the QSharedData base; the other values must follow the order of the
// fields.
VDesktopFileAction::VDesktopFileAction(const QString &actionsKey, const QString &name, const QString &icon, const QString &exec, const QString &desktopFilePath)
    : d(new VDesktopFileActionPrivate { {}, actionsKey, name, icon, exec, desktopFilePath })
{
}

// Defaulted here, where the private class is complete, as QSharedDataPointer needs.
VDesktopFileAction::VDesktopFileAction(const VDesktopFileAction &other) = default;
VDesktopFileAction &VDesktopFileAction::operator=(const VDesktopFileAction &other) = default;
VDesktopFileAction::~VDesktopFileAction() = default;

QString VDesktopFileAction::actionsKey() const
{
    return d->actionsKey;
}

QString VDesktopFileAction::name() const
{
    return d->name;
}

QString VDesktopFileAction::icon() const
{
    return d->icon;
}

QString VDesktopFileAction::exec() const
{
    return d->exec;
}

QString VDesktopFileAction::desktopFilePath() const
{
    return d->desktopFilePath;
}

bool VDesktopFileAction::isSeparator() const
{
    return d->actionsKey == u"_SEPARATOR_";
}
