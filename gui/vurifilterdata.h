/*
    What a user typed, on its way through the URI filters, and what they made of it.
*/
#ifndef VURIFILTERDATA_H
#define VURIFILTERDATA_H

#include "vexagui_export.h"
#include "vurifiltersearchprovider.h"

#include <QChar>
#include <QStringList>
#include <QUrl>

#include <memory>

class VUriFilterDataPrivate;
class VUriFilterPlugin;

/**
 * Carries the typed text into the filter plug-ins and every result out:
 * the filtered URL, its kind, an error text, arguments, and the search
 * term and providers of a web search.
 */
class VEXAGUI_EXPORT VUriFilterData
{
public:
    enum UriTypes
    {
        UrlType = 0,
        PlainType1,
        PlainType2,
        ProgramType,
        HelpType,
        ShellType,
        ErrorType1,
        ErrorType2,
        UnknownType,
    };

    /// Not interpreted here; the search plug-ins read them.
    enum SearchFilterOption
    {
        SearchFilterOptionNone = 0x0,
        OnlyPreferredProviders = 0x02,
    };
    Q_DECLARE_FLAGS(SearchFilterOptions, SearchFilterOption)

    VUriFilterData();
    explicit VUriFilterData(const QUrl &url);
    /// The URL is @p text read as user input ("example.org" is an http URL).
    explicit VUriFilterData(const QString &text);
    VUriFilterData(const VUriFilterData &other);
    VUriFilterData &operator=(const VUriFilterData &other);
    ~VUriFilterData();

    QUrl uri() const;
    QString errorMsg() const;
    UriTypes uriType() const;
    QString absolutePath() const;
    bool hasAbsolutePath() const;
    QString argsAndOptions() const;
    bool hasArgsAndOptions() const;
    bool checkForExecutables() const;
    QString typedString() const;
    QString searchTerm() const;
    QChar searchTermSeparator() const;
    QString searchProvider() const;
    QStringList preferredSearchProviders() const;
    VUriFilterSearchProvider queryForSearchProvider(const QString &provider) const;
    QString queryForPreferredSearchProvider(const QString &provider) const;
    QStringList allQueriesForSearchProvider(const QString &provider) const;
    QString iconNameForPreferredSearchProvider(const QString &provider) const;
    QStringList alternateSearchProviders() const;
    QString alternateDefaultSearchProvider() const;
    QString defaultUrlScheme() const;
    SearchFilterOptions searchFilteringOptions() const;
    QString iconName();

    void setData(const QUrl &url);
    /// Unlike the constructor, @p text is parsed as a URL, not as user input.
    void setData(const QString &text);
    /// Refused when the URL is of a scheme other than "file".
    bool setAbsolutePath(const QString &path);
    void setCheckForExecutables(bool check);
    void setAlternateSearchProviders(const QStringList &providers);
    void setAlternateDefaultSearchProvider(const QString &provider);
    void setDefaultUrlScheme(const QString &scheme);
    void setSearchFilteringOptions(SearchFilterOptions options);

    VUriFilterData &operator=(const QUrl &url);
    VUriFilterData &operator=(const QString &text);

private:
    friend class VUriFilterPlugin;
    std::unique_ptr<VUriFilterDataPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VUriFilterData::SearchFilterOptions)

#endif
