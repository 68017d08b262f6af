/*
    One web search provider reported by a URI filter.
*/
#ifndef VURIFILTERSEARCHPROVIDER_H
#define VURIFILTERSEARCHPROVIDER_H

#include "vexagui_export.h"

#include <QString>
#include <QStringList>

#include <memory>

class VUriFilterSearchProviderPrivate;

/// A search provider: its desktop entry name, icon, name and keys.
class VEXAGUI_EXPORT VUriFilterSearchProvider
{
public:
    VUriFilterSearchProvider();
    VUriFilterSearchProvider(const VUriFilterSearchProvider &other);
    VUriFilterSearchProvider &operator=(const VUriFilterSearchProvider &other);
    virtual ~VUriFilterSearchProvider();

    QString desktopEntryName() const;
    virtual QString iconName() const;
    QString name() const;
    QStringList keys() const;
    /// The first key, or empty when there is none.
    QString defaultKey() const;

    void setDesktopEntryName(const QString &desktopEntryName);
    void setIconName(const QString &iconName);
    void setName(const QString &name);
    void setKeys(const QStringList &keys);

private:
    std::unique_ptr<VUriFilterSearchProviderPrivate> d;
};

#endif
