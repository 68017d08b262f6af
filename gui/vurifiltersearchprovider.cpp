/*
 * Holds the data of one provider behind a private pointer, so the stored fields can change without
 * altering the class layout in the header. Copying duplicates the private object, which keeps two
 * providers independent, and no code here resets the pointer, so the accessors dereference it
 * unchecked.
 */
#include "vurifiltersearchprovider.h"

class VUriFilterSearchProviderPrivate
{
public:
    QString desktopEntryName;
    QString iconName;
    QString name;
    QStringList keys;
};

VUriFilterSearchProvider::VUriFilterSearchProvider()
    : d(std::make_unique<VUriFilterSearchProviderPrivate>())
{
}

VUriFilterSearchProvider::VUriFilterSearchProvider(const VUriFilterSearchProvider &other)
    : d(std::make_unique<VUriFilterSearchProviderPrivate>(*other.d))
{
}

VUriFilterSearchProvider &VUriFilterSearchProvider::operator=(const VUriFilterSearchProvider &other)
{
    *d = *other.d;
    return *this;
}

// Defaulted here because unique_ptr needs the complete private class to delete it.
VUriFilterSearchProvider::~VUriFilterSearchProvider() = default;

QString VUriFilterSearchProvider::desktopEntryName() const
{
    return d->desktopEntryName;
}

QString VUriFilterSearchProvider::iconName() const
{
    return d->iconName;
}

QString VUriFilterSearchProvider::name() const
{
    return d->name;
}

QStringList VUriFilterSearchProvider::keys() const
{
    return d->keys;
}

QString VUriFilterSearchProvider::defaultKey() const
{
    // first() requires a non-empty list, hence the check.
    return d->keys.isEmpty() ? QString() : d->keys.first();
}

void VUriFilterSearchProvider::setDesktopEntryName(const QString &desktopEntryName)
{
    d->desktopEntryName = desktopEntryName;
}

void VUriFilterSearchProvider::setIconName(const QString &iconName)
{
    d->iconName = iconName;
}

void VUriFilterSearchProvider::setName(const QString &name)
{
    d->name = name;
}

void VUriFilterSearchProvider::setKeys(const QStringList &keys)
{
    d->keys = keys;
}
