/*
    Runs typed text through the URI filter plug-ins.
*/
#ifndef VURIFILTER_H
#define VURIFILTER_H

#include "vexagui_export.h"

#include <QStringList>
#include <QUrl>

#include <memory>

class VUriFilterData;
class VUriFilterPrivate;

/**
 * The process-wide filter: loads the plug-ins of "vx6/urifilters" once, in
 * their order of preference, and runs the selected ones in turn, each on the
 * data as the earlier ones left it.
 */
class VEXAGUI_EXPORT VUriFilter
{
public:
    enum SearchFilterType
    {
        NormalTextFilter = 0x0,
        PlainTextSearch = 0x01,
        ShortcutSearch = 0x02,
    };
    Q_DECLARE_FLAGS(SearchFilterTypes, SearchFilterType)

    /// Null once the library is being unloaded.
    static VUriFilter *self();

    /// Runs the plug-ins whose ids are in @p filters (all when it is empty).
    bool filterUri(VUriFilterData &data, const QStringList &filters = QStringList());
    bool filterUri(QUrl &uri, const QStringList &filters = QStringList());
    bool filterUri(QString &uri, const QStringList &filters = QStringList());
    QUrl filteredUri(const QUrl &uri, const QStringList &filters = QStringList());
    QString filteredUri(const QString &uri, const QStringList &filters = QStringList());
    bool filterSearchUri(VUriFilterData &data, SearchFilterTypes types);

    /// The ids of the loaded plug-ins, in running order.
    QStringList pluginNames() const;

    VUriFilter(const VUriFilter &) = delete;
    VUriFilter &operator=(const VUriFilter &) = delete;
    ~VUriFilter();

private:
    VUriFilter();
    friend class VUriFilterSingleton;

    std::unique_ptr<VUriFilterPrivate> const d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VUriFilter::SearchFilterTypes)

#endif
