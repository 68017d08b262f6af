/*
 * Stores the fields of one action in a block that copies share, as nothing changes it after
 * construction. The service pointer is a counted reference, so an action keeps its application
 * alive.
 */
#include "vserviceaction.h"

class VServiceActionPrivate : public QSharedData
{
public:
    QString name;
    QString text;
    QString icon;
    QString exec;
    VService::Ptr service;
};

VServiceAction::VServiceAction()
    : d(new VServiceActionPrivate)
{
}

VServiceAction::VServiceAction(const QString &name, const QString &text, const QString &icon, const QString &exec, const VService::Ptr &service)
    : d(new VServiceActionPrivate)
{
    d->name = name;
    d->text = text;
    d->icon = icon;
    d->exec = exec;
    d->service = service;
}

VServiceAction::VServiceAction(const VServiceAction &other) = default;
VServiceAction &VServiceAction::operator=(const VServiceAction &other) = default;
VServiceAction::~VServiceAction() = default;

QString VServiceAction::name() const
{
    return d->name;
}

QString VServiceAction::text() const
{
    return d->text;
}

QString VServiceAction::icon() const
{
    return d->icon;
}

QString VServiceAction::exec() const
{
    return d->exec;
}

VService::Ptr VServiceAction::service() const
{
    return d->service;
}

// A command or a service alone makes an action non-null; one with just a name, text or icon still
// counts as null.
bool VServiceAction::isNull() const
{
    return d->exec.isEmpty() && !d->service;
}
