#ifndef VFILEITEM_P_H
#define VFILEITEM_P_H

#include "vfileitem.h"

#include <QTimeZone>

#include <QMimeType>
#include <QSharedData>

class VFileItemPrivate : public QSharedData
{
public:
    enum class Tristate : quint8
    {
        Unknown,
        Yes,
        No,
    };

    VFileItemPrivate(const Vexa::UDSEntry &entry, uint mode, const QUrl &itemOrDirUrl, bool urlIsDirectory, bool delayedMimeTypes,
        VFileItem::MimeTypeDetermination determination);

    /// Reads what the entry lacks from the local file system (once, until refresh).
    void init() const;
    void ensureInitialized() const
    {
        if (!m_initialized) {
            init();
        }
    }
    void readUDSEntry(bool urlIsDirectory);
    void setNameFromUrl();

    /// The item URL. An item listed in a folder keeps the folder's URL (shared
    /// by all its items) and its name until somebody asks for its own URL.
    const QUrl &url() const
    {
        if (m_urlFromName) {
            buildUrlFromName();
        }
        return m_url;
    }
    void buildUrlFromName() const;
    /// The path segment the item's name makes in its URL.
    QString urlSegment() const;
    /// Appends the item's file name as its URL stores it: items listed in
    /// one folder are in URL order exactly when these are in string order.
    void appendUrlOrderKey(QString &keys) const;
    /// The private part of an item (null for a null item).
    static const VFileItemPrivate *of(const VFileItem &item)
    {
        return item.d.data();
    }

    QString localPath() const;
    /// Whether the item has a local path (its most local URL is a local file).
    bool isLocal() const
    {
        return m_bIsLocalUrl || !localPath().isEmpty();
    }
    /// The name the MIME database sees in the item's most local URL (the
    /// whole path when it ends with a slash).
    QString mimeFileName() const;
    /// The type by the name alone, as QMimeDatabase::mimeTypesForFileName gives it.
    QMimeType mimeTypeFromName(bool *unique) const;
    /// The type as the MIME database gives it for the item's most local URL.
    QMimeType mimeTypeOfItem() const;
    /// Whether a local folder item holds a ".directory" file (asked once).
    bool hasDirectoryFile(const QString &path) const;
    Vexa::filesize_t size() const;
    bool isDir() const;
    bool isSlow() const;
    /// False for a folder whose status gives size 0 (an unmounted mount point).
    bool isMounted() const;
    QDateTime time(VFileItem::FileTimes which) const;

    Vexa::UDSEntry m_entry;
    /// The item URL, or the folder's while m_urlFromName is set.
    mutable QUrl m_url;
    QString m_strName;
    QString m_strText;
    /// Answers most items never need, kept apart so that a large listing
    /// does not carry them empty for every item.
    struct Rare : QSharedData
    {
        QString iconName; ///< the cached icon name
        QString lowerCaseName; ///< the cached lower-case name
        QString guessedMimeType; ///< from UDS_GUESSED_MIME_TYPE
        QString access; ///< the cached permissions string
    };
    /// The rare part, made when first written.
    Rare &rare() const
    {
        if (!m_rare) {
            m_rare = new Rare;
        }
        return *m_rare.data();
    }
    const QString &rareString(QString Rare::*field) const
    {
        static const QString none;
        return m_rare ? m_rare.constData()->*field : none;
    }
    /// Clears a rare answer without making the rare part for it.
    void clearRare(QString Rare::*field) const
    {
        if (m_rare && !(m_rare.constData()->*field).isNull()) {
            rare().*field = QString();
        }
    }

    mutable QMimeType m_mimeType;
    mutable uint m_fileMode;
    mutable uint m_permissions;
    mutable bool m_bLink : 1;
    bool m_bIsLocalUrl : 1;
    mutable bool m_bMimeTypeKnown : 1;
    mutable bool m_delayedMimeTypes : 1;
    mutable bool m_useIconNameCache : 1;
    bool m_skipMimeTypeFromContent : 1;
    mutable bool m_initialized : 1;
    mutable bool m_urlFromName : 1;
    /// From UDS_HIDDEN or setHidden: Yes hidden, No shown.
    Tristate m_hidden = Tristate::Unknown;
    /// The dot-file rule, cached by isHidden.
    mutable Tristate m_hiddenCache = Tristate::Unknown;
    mutable Tristate m_slow = Tristate::Unknown;
    mutable Tristate m_directoryFile = Tristate::Unknown;
    mutable QSharedDataPointer<Rare> m_rare;
};

#endif
