/*
    What the installed worker plug-ins say about the protocols they serve.
*/
#ifndef VPROTOCOLINFO_H
#define VPROTOCOLINFO_H

#include "vexacore_export.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

/**
 * Static queries about URL schemes, answered from the metadata member
 * "Brenvo-Vexa-Protocols" of every worker plug-in in the namespace
 * "vx6/vexa". Names are compared exactly. Every function may be called from
 * any thread. Looking up a scheme that no plug-in describes scans the
 * plug-in folders again only when they changed since the last scan.
 */
class VEXACORE_EXPORT VProtocolInfo
{
public:
    /// The kind of data a protocol takes or gives.
    enum IoType
    {
        IoStream = 0,
        IoFilesystem = 1,
        IoNone = 2,
    };

    /// Where a copy takes the destination's file name from.
    enum CopyNameSource
    {
        Name = 0,
        FromUrl = 1,
        DisplayName = 2,
    };

    /// An extra listing field: its name and the Qt meta-type id of its values (0 when unknown).
    struct ExtraField
    {
        ExtraField() = default;
        ExtraField(const QString &_name, int _type)
            : name(_name)
            , type(_type)
        {
        }
        bool operator==(const ExtraField &other) const
        {
            return name == other.name && type == other.type;
        }

        QString name;
        int type = 0;
    };
    using ExtraFieldList = QList<ExtraField>;

    /// Every protocol some plug-in describes, in no defined order.
    static QStringList protocols();

    /// With @p updateCacheIfNotfound false an unknown name never triggers a scan.
    static bool isKnownProtocol(const QString &protocol, bool updateCacheIfNotfound = true);
    static bool isKnownProtocol(const QUrl &url);

    /// A filter protocol works only on the data of another URL.
    static bool isFilterProtocol(const QString &protocol);
    static bool isFilterProtocol(const QUrl &url);

    /// A helper protocol's URLs are handed to an application instead of a worker.
    static bool isHelperProtocol(const QString &protocol);
    static bool isHelperProtocol(const QUrl &url);

    /// The protocol's icon; for an unknown protocol that of the application handling "x-scheme-handler/<protocol>".
    static QString icon(const QString &protocol);
    /// The name of the protocol's own configuration file, "vexa_<config>rc".
    static QString config(const QString &protocol);
    /// How many workers of the protocol may run at once (1 when unknown).
    static int maxWorkers(const QString &protocol);
    /// How many workers may serve one host (0: no limit of its own).
    static int maxWorkersPerHost(const QString &protocol);
    static bool determineMimetypeFromExtension(const QString &protocol);
    /// The plug-in file that implements the protocol.
    static QString exec(const QString &protocol);
    static ExtraFieldList extraFields(const QUrl &url);
    static QString defaultMimetype(const QString &protocol);
    static QString docPath(const QString &protocol);
    /// Such as ":local" or ":internet"; empty when unknown.
    static QString protocolClass(const QString &protocol);
    /// Whether previews are shown; the application's "PreviewSettings" group overrides the protocol's default.
    static bool showFilePreview(const QString &protocol);
    static QStringList capabilities(const QString &protocol);
    static QStringList archiveMimetypes(const QString &protocol);
    static QString proxiedBy(const QString &protocol);

private:
    VProtocolInfo() = delete;
};

Q_DECLARE_TYPEINFO(VProtocolInfo::ExtraField, Q_RELOCATABLE_TYPE);

#endif
