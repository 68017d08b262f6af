/*
    The folders the local NFS server exports.
*/
#ifndef VNFSSHARE_H
#define VNFSSHARE_H

#include "vexacore_export.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class VNFSSharePrivate;

/**
 * Reads the exports file once, keeps the exported folders and reads the
 * file again when it changes. Internal to the library (exported for its
 * tests only); used from the thread that made it.
 */
class VEXACORE_EXPORT VNFSShare : public QObject
{
    Q_OBJECT
public:
    /// The single instance, made on first use; null once destroyed at unload.
    static VNFSShare *instance();
    ~VNFSShare() override;

    /// Whether @p path (with or without its trailing slash) is exported.
    bool isDirectoryShared(const QString &path) const;

    /// The exported folders of an exports file's text, each ending in '/'.
    static QSet<QString> parseExports(const QByteArray &contents);

Q_SIGNALS:
    /// The exports file changed and was read again.
    void changed();

private:
    VNFSShare();
    std::unique_ptr<VNFSSharePrivate> d;
    friend class VNFSSharePrivate;
};

#endif
