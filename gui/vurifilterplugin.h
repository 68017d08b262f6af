/*
    The base of URI filter plug-ins.
*/
#ifndef VURIFILTERPLUGIN_H
#define VURIFILTERPLUGIN_H

#include "vexagui_export.h"
#include "vurifilterdata.h"

#include <QHostInfo>
#include <QObject>

class VPluginMetaData;
class VUriFilterSearchProvider;

/**
 * A filter of the plug-in namespace "vx6/urifilters". Its object name is its
 * plug-in id. filterUri() changes the data through the setters below and
 * returns true when it changed anything.
 */
class VEXAGUI_EXPORT VUriFilterPlugin : public QObject
{
    Q_OBJECT
public:
    explicit VUriFilterPlugin(QObject *parent, const VPluginMetaData &data);
    ~VUriFilterPlugin() override;

    virtual bool filterUri(VUriFilterData &data) const = 0;

    /// The icon name of @p url for a result of the kind @p type.
    static QString iconNameFor(const QUrl &url, VUriFilterData::UriTypes type);

protected:
    void setFilteredUri(VUriFilterData &data, const QUrl &uri) const;
    void setErrorMsg(VUriFilterData &data, const QString &errmsg) const;
    void setUriType(VUriFilterData &data, VUriFilterData::UriTypes type) const;
    void setArguments(VUriFilterData &data, const QString &args) const;
    /// Without @p provider the current search provider is dropped.
    void setSearchProvider(VUriFilterData &data, VUriFilterSearchProvider *provider, const QString &term, const QChar &separator) const;
    void setSearchProviders(VUriFilterData &data, const QList<VUriFilterSearchProvider *> &providers) const;
    /// Blocks for at most @p timeout milliseconds.
    QHostInfo resolveName(const QString &hostname, unsigned long timeout) const;
};

#endif
