/*
    One parsed protocol description.
*/
#ifndef VPROTOCOLINFO_P_H
#define VPROTOCOLINFO_P_H

#include "vexacore_export.h"
#include "vprotocolinfo.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

/**
 * Immutable once parsed. The factory hands descriptions out through shared
 * pointers, so a reader keeps its copy alive across a rescan that replaces
 * them all.
 */
class VEXACORE_EXPORT VProtocolInfoPrivate
{
public:
    /* The factory passes the plug-in's file name as @p exec and the protocol's own JSON object as
       @p json, and skips empty objects before it gets here. */
    VProtocolInfoPrivate(const QString &name, const QString &exec, const QJsonObject &json);

    /* The members are plain and public. What keeps a shared description unchanged is that it is
       handed out only as a pointer to const, so set everything during construction. */
    QString m_name;
    QString m_exec;
    VProtocolInfo::IoType m_inputType = VProtocolInfo::IoNone;
    VProtocolInfo::IoType m_outputType = VProtocolInfo::IoNone;
    QStringList m_listing;
    /* Each initialiser is the value a member holds unless the constructor replaces it. Three flags
       start true: this one, the MIME type from extension and the permissions. */
    bool m_isSourceProtocol = true;
    bool m_isHelperProtocol = false;
    bool m_supportsListing = false;
    bool m_supportsReading = false;
    bool m_supportsWriting = false;
    bool m_supportsMakeDir = false;
    bool m_supportsDeleting = false;
    bool m_supportsLinking = false;
    bool m_supportsMoving = false;
    bool m_supportsOpening = false;
    bool m_supportsTruncating = false;
    bool m_determineMimetypeFromExtension = true;
    bool m_canCopyFromFile = false;
    bool m_canCopyToFile = false;
    bool m_showPreviews = false;
    bool m_canRenameFromFile = false;
    bool m_canRenameToFile = false;
    bool m_canDeleteRecursive = false;
    bool m_supportsPermissions = true;
    QString m_defaultMimetype;
    QString m_icon;
    QString m_config;
    int m_maxWorkers = 1;
    QString m_docPath;
    QString m_protClass;
    QStringList m_archiveMimeTypes;
    VProtocolInfo::ExtraFieldList m_extraFields;
    VProtocolInfo::CopyNameSource m_fileNameUsedForCopying = VProtocolInfo::FromUrl;
    QStringList m_capabilities;
    QString m_proxyProtocol;
    /* Starts at 0, unlike m_maxWorkers, which starts at 1, so readers must be ready for 0. */
    int m_maxWorkersPerHost = 0;
};

using VProtocolInfoPrivatePtr = std::shared_ptr<const VProtocolInfoPrivate>;

#endif
