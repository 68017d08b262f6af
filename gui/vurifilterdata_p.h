/*
    The fields of a URI filter data object, written by the filter plug-ins.
*/
#ifndef VURIFILTERDATA_P_H
#define VURIFILTERDATA_P_H

#include "vurifilterdata.h"

#include <QMap>

// Reached from two sides: VUriFilterData through its d pointer, and VUriFilterPlugin as a friend
// of that class. Its implicit copy is what copying a VUriFilterData relies on.
class VUriFilterDataPrivate
{
public:
    // Starts a new input, so that an error text, arguments or a search term of the previous one
    // cannot pass for results of this one.
    void reset(const QUrl &newUrl, const QString &newTypedString)
    {
        checkForExecutables = true;
        iconStale = true;
        uriType = VUriFilterData::UnknownType;
        searchFilterOptions = VUriFilterData::SearchFilterOptionNone;
        url = newUrl.adjusted(QUrl::NormalizePathSegments);
        typedString = newTypedString;
        errMsg.clear();
        iconName.clear();
        absPath.clear();
        args.clear();
        searchTerm.clear();
        searchProvider.clear();
        searchTermSeparator = QChar();
        alternateDefaultSearchProvider.clear();
        alternateSearchProviders.clear();
        searchProviderMap.clear();
        defaultUrlScheme.clear();
    }

    bool checkForExecutables = true;
    // True while iconName does not match url and uriType; code that changes either has to set it.
    bool iconStale = true;
    VUriFilterData::UriTypes uriType = VUriFilterData::UnknownType;
    VUriFilterData::SearchFilterOptions searchFilterOptions = VUriFilterData::SearchFilterOptionNone;
    QUrl url;
    QString typedString;
    QString errMsg;
    QString iconName;
    QString absPath;
    QString args;
    QString searchTerm;
    QString searchProvider;
    QString alternateDefaultSearchProvider;
    QString defaultUrlScheme;
    QChar searchTermSeparator;
    QStringList alternateSearchProviders;
    QStringList searchProviderList;
    // The providers belong to the plug-ins that reported them.
    QMap<QString, VUriFilterSearchProvider *> searchProviderMap;
};

#endif
