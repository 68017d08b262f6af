/*
    One action of an application's desktop entry, bound to its application.
*/
#ifndef VSERVICEACTION_H
#define VSERVICEACTION_H

#include "vservice.h"
#include "vservice_export.h"

#include <QSharedDataPointer>
#include <QString>

class VServiceActionPrivate;

class VSERVICE_EXPORT VServiceAction
{
public:
    VServiceAction();
    VServiceAction(const QString &name, const QString &text, const QString &icon, const QString &exec, const VService::Ptr &service = VService::Ptr());
    VServiceAction(const VServiceAction &other);
    VServiceAction &operator=(const VServiceAction &other);
    ~VServiceAction();

    /// The key of the action in the entry's "Actions" list.
    QString name() const;
    /// The user-visible name.
    QString text() const;
    QString icon() const;
    QString exec() const;
    /// The application the action belongs to; null for an action made on its own.
    VService::Ptr service() const;
    bool isNull() const;

private:
    QSharedDataPointer<VServiceActionPrivate> d;
};

#endif
