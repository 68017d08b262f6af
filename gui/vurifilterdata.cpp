/*
 * Holds one input and the results that filter plug-ins leave on it. Constructors and setData()
 * start a new input through reset(); the plug-ins then write their results into the private object
 * through the setters of VUriFilterPlugin, and the getters here read them back. The setters in
 * this class are mostly hints to be set before filtering, and a later setData() puts them back to
 * their defaults. Search queries and icons are looked up by provider name in a map of pointers
 * that this class does not own.
 */
#include "vurifilterdata.h"
#include "vurifilterdata_p.h"
#include "vurifilterplugin.h"
#include "vurifiltersearchprovider.h"

VUriFilterData::VUriFilterData()
    : d(std::make_unique<VUriFilterDataPrivate>())
{
}

VUriFilterData::VUriFilterData(const QUrl &url)
    : d(std::make_unique<VUriFilterDataPrivate>())
{
    d->reset(url, url.toString());
}

VUriFilterData::VUriFilterData(const QString &text)
    : d(std::make_unique<VUriFilterDataPrivate>())
{
    d->reset(QUrl::fromUserInput(text), text);
}

// Copies the fields into a private object of its own, so the copies change independently. The
// provider pointers are copied as pointers: both objects refer to the same providers, which have
// to outlive both.
VUriFilterData::VUriFilterData(const VUriFilterData &other)
    : d(std::make_unique<VUriFilterDataPrivate>(*other.d))
{
}

VUriFilterData &VUriFilterData::operator=(const VUriFilterData &other)
{
    *d = *other.d;
    return *this;
}

VUriFilterData::~VUriFilterData() = default;

QUrl VUriFilterData::uri() const
{
    return d->url;
}

QString VUriFilterData::errorMsg() const
{
    return d->errMsg;
}

VUriFilterData::UriTypes VUriFilterData::uriType() const
{
    return d->uriType;
}

QString VUriFilterData::absolutePath() const
{
    return d->absPath;
}

bool VUriFilterData::hasAbsolutePath() const
{
    return !d->absPath.isEmpty();
}

QString VUriFilterData::argsAndOptions() const
{
    return d->args;
}

bool VUriFilterData::hasArgsAndOptions() const
{
    return !d->args.isEmpty();
}

bool VUriFilterData::checkForExecutables() const
{
    return d->checkForExecutables;
}

QString VUriFilterData::typedString() const
{
    return d->typedString;
}

QString VUriFilterData::searchTerm() const
{
    return d->searchTerm;
}

QChar VUriFilterData::searchTermSeparator() const
{
    return d->searchTermSeparator;
}

QString VUriFilterData::searchProvider() const
{
    return d->searchProvider;
}

QStringList VUriFilterData::preferredSearchProviders() const
{
    return d->searchProviderList;
}

VUriFilterSearchProvider VUriFilterData::queryForSearchProvider(const QString &provider) const
{
    // value() gives a null pointer for an unknown name, which becomes a default-constructed
    // provider. A known one is returned as a copy.
    const VUriFilterSearchProvider *found = d->searchProviderMap.value(provider);
    return found ? *found : VUriFilterSearchProvider();
}

// Joins the provider's default key, the separator and the search term. Key "gg", separator ":" and
// term "qt" give "gg:qt"; without a separator the same parts give "ggqt". An unknown provider
// gives a null string.
QString VUriFilterData::queryForPreferredSearchProvider(const QString &provider) const
{
    const VUriFilterSearchProvider *found = d->searchProviderMap.value(provider);
    if (!found) {
        return QString();
    }
    const QString key = found->defaultKey();
    if (key.isEmpty() && d->searchTermSeparator.isNull() && d->searchTerm.isEmpty()) {
        return QString();
    }
    QString query = key;
    // A null QChar is a real character with code 0, so appending it unchecked would put a NUL into
    // the query.
    if (!d->searchTermSeparator.isNull()) {
        query += d->searchTermSeparator;
    }
    return query + d->searchTerm;
}

QStringList VUriFilterData::allQueriesForSearchProvider(const QString &provider) const
{
    const VUriFilterSearchProvider *found = d->searchProviderMap.value(provider);
    return found ? found->keys() : QStringList();
}

QString VUriFilterData::iconNameForPreferredSearchProvider(const QString &provider) const
{
    const VUriFilterSearchProvider *found = d->searchProviderMap.value(provider);
    return found ? found->iconName() : QString();
}

QStringList VUriFilterData::alternateSearchProviders() const
{
    return d->alternateSearchProviders;
}

QString VUriFilterData::alternateDefaultSearchProvider() const
{
    return d->alternateDefaultSearchProvider;
}

QString VUriFilterData::defaultUrlScheme() const
{
    return d->defaultUrlScheme;
}

VUriFilterData::SearchFilterOptions VUriFilterData::searchFilteringOptions() const
{
    return d->searchFilterOptions;
}

// The icon of the current search provider wins and is not cached. Otherwise the icon is worked out
// from the URL and its type on demand and kept until a plug-in changes either, which is why this
// getter is not const.
QString VUriFilterData::iconName()
{
    if (const VUriFilterSearchProvider *provider = d->searchProviderMap.value(d->searchProvider)) {
        const QString providerIcon = provider->iconName();
        if (!providerIcon.isEmpty()) {
            return providerIcon;
        }
    }
    if (d->iconStale) {
        d->iconName = VUriFilterPlugin::iconNameFor(d->url, d->uriType);
        d->iconStale = false;
    }
    return d->iconName;
}

void VUriFilterData::setData(const QUrl &url)
{
    d->reset(url, url.toString());
}

void VUriFilterData::setData(const QString &text)
{
    // "example.org" becomes a relative URL without a scheme here, whereas the constructor makes it
    // an http URL.
    d->reset(QUrl(text, QUrl::TolerantMode), text);
}

// A URL without a scheme is accepted too, since typed text such as "docs/a.txt" has none after
// setData(). On refusal the stored path stays unchanged.
bool VUriFilterData::setAbsolutePath(const QString &path)
{
    if (!d->url.scheme().isEmpty() && !d->url.isLocalFile()) {
        return false;
    }
    d->absPath = path;
    return true;
}

void VUriFilterData::setCheckForExecutables(bool check)
{
    d->checkForExecutables = check;
}

void VUriFilterData::setAlternateSearchProviders(const QStringList &providers)
{
    d->alternateSearchProviders = providers;
}

void VUriFilterData::setAlternateDefaultSearchProvider(const QString &provider)
{
    d->alternateDefaultSearchProvider = provider;
}

void VUriFilterData::setDefaultUrlScheme(const QString &scheme)
{
    d->defaultUrlScheme = scheme;
}

void VUriFilterData::setSearchFilteringOptions(SearchFilterOptions options)
{
    d->searchFilterOptions = options;
}

// Does more than swap the URL: as with setData(), the typed text is replaced and earlier results
// such as the error text are dropped.
VUriFilterData &VUriFilterData::operator=(const QUrl &url)
{
    setData(url);
    return *this;
}

VUriFilterData &VUriFilterData::operator=(const QString &text)
{
    setData(text);
    return *this;
}
