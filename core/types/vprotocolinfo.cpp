/*
 * Turns the JSON description of a protocol into a record of plain fields and answers the static
 * queries from such records. The VProtocolInfoPrivate constructor does the parsing once, replacing
 * missing or mistyped members with defaults, so the queries need no JSON handling. Each query by
 * name goes through findProtocol(), which asks the factory and may return null; the query then
 * gives a fixed answer for an unknown protocol. Two queries look further: icon() can ask for an
 * application, and showFilePreview() reads the shared configuration.
 */
#include "vprotocolinfo.h"
#include "vprotocolinfo_p.h"
#include "vprotocolinfofactory_p.h"

#include "vapplicationtrader.h"
#include "vconfiggroup.h"
#include "vexacoredebug_p.h"
#include "vjsonutils.h"
#include "vsharedconfig.h"

#include <QJsonArray>
#include <QMetaType>

namespace {
// A member of the wrong JSON type reads as missing.
bool readBool(const QJsonObject &json, QLatin1String key, bool defaultValue)
{
    // The text "true" is not a JSON boolean, so it gives the default too.
    const QJsonValue value = json.value(key);
    return value.isBool() ? value.toBool() : defaultValue;
}

QString readString(const QJsonObject &json, QLatin1String key, const QString &defaultValue = QString())
{
    const QJsonValue value = json.value(key);
    return value.isString() ? value.toString() : defaultValue;
}

int readInt(const QJsonObject &json, QLatin1String key, int defaultValue)
{
    const QJsonValue value = json.value(key);
    // A number with a fraction, such as 2.5, also gives the default, because toInt() converts
    // whole numbers only.
    return value.isDouble() ? value.toInt(defaultValue) : defaultValue;
}

QStringList toStringList(const QJsonValue &value)
{
    if (value.isString()) {
        // A single text stands for a list of one, so "Name" reads the same as ["Name"].
        return { value.toString() };
    }
    QStringList list;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (const QJsonValue &item : array) {
            // Each item adds one entry, even if it has no text form and becomes an empty string;
            // the number 5 becomes "5". Positions therefore stay those of the array, which the
            // pairing of ExtraTypes with ExtraNames relies on.
            list.append(item.toVariant().toString());
        }
    }
    return list;
}

QStringList readStringList(const QJsonObject &json, QLatin1String key)
{
    return toStringList(json.value(key));
}

VProtocolInfo::IoType readIoType(const QJsonObject &json, QLatin1String key)
{
    const QString value = readString(json, key);
    if (value == QLatin1String("filesystem")) {
        return VProtocolInfo::IoFilesystem;
    }
    if (value == QLatin1String("stream")) {
        return VProtocolInfo::IoStream;
    }
    // A missing member and an unrecognised word both end here; the comparison is case-sensitive,
    // so "Stream" does too.
    return VProtocolInfo::IoNone;
}

VProtocolInfoPrivatePtr findProtocol(const QString &protocol, bool updateCacheIfNotfound = true)
{
    // Null once the library is being unloaded: everything is unknown then.
    VProtocolInfoFactory *factory = VProtocolInfoFactory::self();
    return factory ? factory->findProtocol(protocol, updateCacheIfNotfound) : VProtocolInfoPrivatePtr();
}
} // namespace

VProtocolInfoPrivate::VProtocolInfoPrivate(const QString &name, const QString &exec, const QJsonObject &json)
    : m_name(name)
    , m_exec(exec)
{
    // Abilities must be claimed: a description without these flags gives a protocol that can
    // neither read nor write. The exceptions that default to true are "source", "permissions" and
    // "determineMimetypeFromExtension".
    m_isSourceProtocol = readBool(json, QLatin1String("source"), true);
    m_isHelperProtocol = readBool(json, QLatin1String("helper"), false);
    m_supportsReading = readBool(json, QLatin1String("reading"), false);
    m_supportsWriting = readBool(json, QLatin1String("writing"), false);
    m_supportsMakeDir = readBool(json, QLatin1String("makedir"), false);
    m_supportsDeleting = readBool(json, QLatin1String("deleting"), false);
    m_supportsLinking = readBool(json, QLatin1String("linking"), false);
    m_supportsMoving = readBool(json, QLatin1String("moving"), false);
    m_supportsOpening = readBool(json, QLatin1String("opening"), false);
    m_supportsTruncating = readBool(json, QLatin1String("truncating"), false);
    m_canCopyFromFile = readBool(json, QLatin1String("copyFromFile"), false);
    m_canCopyToFile = readBool(json, QLatin1String("copyToFile"), false);
    m_canRenameFromFile = readBool(json, QLatin1String("renameFromFile"), false);
    m_canRenameToFile = readBool(json, QLatin1String("renameToFile"), false);
    m_canDeleteRecursive = readBool(json, QLatin1String("deleteRecursive"), false);
    m_supportsPermissions = readBool(json, QLatin1String("permissions"), true);
    m_determineMimetypeFromExtension = readBool(json, QLatin1String("determineMimetypeFromExtension"), true);

    const QString copyName = readString(json, QLatin1String("fileNameUsedForCopying"));
    if (copyName == QLatin1String("Name")) {
        m_fileNameUsedForCopying = VProtocolInfo::Name;
    } else if (copyName == QLatin1String("DisplayName")) {
        m_fileNameUsedForCopying = VProtocolInfo::DisplayName;
    } else {
        // Also the result for a missing or unrecognised value.
        m_fileNameUsedForCopying = VProtocolInfo::FromUrl;
    }

    m_listing = readStringList(json, QLatin1String("listing"));
    // Descriptions say "listing": "false" for a protocol that cannot list.
    if (m_listing.size() == 1 && m_listing.first() == QLatin1String("false")) {
        // Otherwise the word would count as a listing field and m_supportsListing would become
        // true. A JSON boolean false needs no such step, since it already reads as an empty list.
        m_listing.clear();
    }
    m_supportsListing = !m_listing.isEmpty();

    m_defaultMimetype = readString(json, QLatin1String("defaultMimetype"));
    m_archiveMimeTypes = readStringList(json, QLatin1String("archiveMimetype"));
    m_icon = readString(json, QLatin1String("Icon"));
    // Without this member the protocol's own name is used, so "ftp" ends up with the configuration
    // file "vexa_ftprc" in config().
    m_config = readString(json, QLatin1String("config"), m_name);
    m_maxWorkers = readInt(json, QLatin1String("maxInstances"), 1);
    m_maxWorkersPerHost = readInt(json, QLatin1String("maxInstancesPerHost"), 0);
    m_inputType = readIoType(json, QLatin1String("input"));
    m_outputType = readIoType(json, QLatin1String("output"));

    m_docPath = readString(json, QLatin1String("X-DocPath"));
    // The second key is tried when the first is missing, of the wrong type or empty.
    if (m_docPath.isEmpty()) {
        m_docPath = readString(json, QLatin1String("DocPath"));
    }

    m_protClass = readString(json, QLatin1String("Class")).toLower();
    // Brings the class to one form: "Local" and ":local" both become ":local". A missing class
    // becomes ":" alone, so the class of a known protocol is not empty. The preview default
    // further down compares with this form and must come after it.
    if (!m_protClass.startsWith(QLatin1Char(':'))) {
        m_protClass.prepend(QLatin1Char(':'));
    }

    const QStringList extraNames = VJsonUtils::readTranslatedValue(json, QStringLiteral("ExtraNames")).toStringList();
    const QStringList extraTypes = readStringList(json, QLatin1String("ExtraTypes"));
    // Names and types are paired by index, so with different lengths it is unclear which type
    // belongs to which name. The protocol then keeps no extra fields, but the rest of its
    // description still applies. Two empty lists match and give no warning.
    if (extraNames.size() == extraTypes.size()) {
        m_extraFields.reserve(extraNames.size());
        for (qsizetype i = 0; i < extraNames.size(); ++i) {
            const QByteArray typeName = extraTypes.at(i).toLatin1();
            // For "QString" the id is that of Qt's string type; a name Qt does not know gives 0,
            // and the field is kept with that id.
            m_extraFields.append(VProtocolInfo::ExtraField(extraNames.at(i), QMetaType::fromName(typeName).id()));
        }
    } else {
        qCWarning(VEXA_CORE) << "Malformed JSON protocol file for protocol:" << m_name
                             << ", number of the ExtraNames fields should match the number of ExtraTypes fields";
    }

    // An explicit value wins; without one, previews are on for the class ":local" and off for
    // other classes.
    m_showPreviews = readBool(json, QLatin1String("ShowPreviews"), m_protClass == QLatin1String(":local"));
    m_capabilities = readStringList(json, QLatin1String("Capabilities"));
    m_proxyProtocol = readString(json, QLatin1String("ProxiedBy"));
}

QStringList VProtocolInfo::protocols()
{
    // The factory can be null during unload, as in findProtocol(); the list is then empty.
    VProtocolInfoFactory *factory = VProtocolInfoFactory::self();
    return factory ? factory->protocols() : QStringList();
}

bool VProtocolInfo::isKnownProtocol(const QString &protocol, bool updateCacheIfNotfound)
{
    return bool(findProtocol(protocol, updateCacheIfNotfound));
}

bool VProtocolInfo::isKnownProtocol(const QUrl &url)
{
    // Uses the default of the other overload, so an unknown scheme may cause a scan of the plug-in
    // folders.
    return isKnownProtocol(url.scheme());
}

bool VProtocolInfo::isFilterProtocol(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    // An unknown protocol is not reported as a filter. Since "source" defaults to true, a
    // description has to set it to false to get true here.
    return prot && !prot->m_isSourceProtocol;
}

bool VProtocolInfo::isFilterProtocol(const QUrl &url)
{
    return isFilterProtocol(url.scheme());
}

bool VProtocolInfo::isHelperProtocol(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    return prot && prot->m_isHelperProtocol;
}

bool VProtocolInfo::isHelperProtocol(const QUrl &url)
{
    return isHelperProtocol(url.scheme());
}

QString VProtocolInfo::icon(const QString &protocol)
{
    if (const VProtocolInfoPrivatePtr prot = findProtocol(protocol)) {
        // A known protocol without an icon returns an empty name here; the application is asked
        // only when the protocol is unknown.
        return prot->m_icon;
    }
    // No worker: an application handling the scheme may still have an icon.
    const VService::Ptr service = VApplicationTrader::preferredService(QLatin1String("x-scheme-handler/") + protocol);
    return service ? service->icon() : QString();
}

QString VProtocolInfo::config(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    return prot ? QStringLiteral("vexa_%1rc").arg(prot->m_config) : QString();
}

int VProtocolInfo::maxWorkers(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    // The fallback equals the constructor's default for "maxInstances", so an unknown protocol and
    // one that sets no limit give the same answer. maxWorkersPerHost() does the same with 0.
    return prot ? prot->m_maxWorkers : 1;
}

int VProtocolInfo::maxWorkersPerHost(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    return prot ? prot->m_maxWorkersPerHost : 0;
}

bool VProtocolInfo::determineMimetypeFromExtension(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    // Unknown protocols are treated like those whose description leaves this out: the extension
    // may decide.
    return prot ? prot->m_determineMimetypeFromExtension : true;
}

QString VProtocolInfo::exec(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    return prot ? prot->m_exec : QString();
}

VProtocolInfo::ExtraFieldList VProtocolInfo::extraFields(const QUrl &url)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(url.scheme());
    return prot ? prot->m_extraFields : ExtraFieldList();
}

QString VProtocolInfo::defaultMimetype(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    return prot ? prot->m_defaultMimetype : QString();
}

QString VProtocolInfo::docPath(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    return prot ? prot->m_docPath : QString();
}

QString VProtocolInfo::protocolClass(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    // Empty means unknown here, whereas a known protocol that names no class gives ":".
    return prot ? prot->m_protClass : QString();
}

bool VProtocolInfo::showFilePreview(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    // This value is merely the fallback for readEntry(): an entry under the protocol's name wins,
    // even when no plug-in describes that protocol. With neither an entry nor a description,
    // previews are off.
    const bool defaultSetting = prot ? prot->m_showPreviews : false;
    const VConfigGroup group(VSharedConfig::openConfig(), QStringLiteral("PreviewSettings"));
    return group.readEntry(protocol, defaultSetting);
}

QStringList VProtocolInfo::capabilities(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    return prot ? prot->m_capabilities : QStringList();
}

QStringList VProtocolInfo::archiveMimetypes(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    return prot ? prot->m_archiveMimeTypes : QStringList();
}

QString VProtocolInfo::proxiedBy(const QString &protocol)
{
    const VProtocolInfoPrivatePtr prot = findProtocol(protocol);
    // Empty both for an unknown protocol and for one whose description has no "ProxiedBy";
    // isKnownProtocol() tells the two apart.
    return prot ? prot->m_proxyProtocol : QString();
}
