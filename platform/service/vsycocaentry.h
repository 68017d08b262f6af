/*
    An entry of the application database: an application or a menu group.
*/
#ifndef VSYCOCAENTRY_H
#define VSYCOCAENTRY_H

#include "vservice_export.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>

class VSERVICE_EXPORT VSycocaEntry : public QSharedData
{
public:
    enum Type
    {
        Service,
        ServiceGroup,
    };

    using Ptr = QExplicitlySharedDataPointer<VSycocaEntry>;
    using List = QList<Ptr>;

    virtual ~VSycocaEntry();

    virtual Type sycocaType() const = 0;
    bool isType(Type type) const
    {
        return sycocaType() == type;
    }
    virtual QString name() const = 0;
    /// The desktop entry file of an application; the path below the menu root of a group ("Development/").
    virtual QString entryPath() const = 0;
    virtual bool isValid() const = 0;

protected:
    VSycocaEntry() = default;
    VSycocaEntry(const VSycocaEntry &) = delete;
    VSycocaEntry &operator=(const VSycocaEntry &) = delete;
};

#endif
