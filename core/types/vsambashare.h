/*
    The user shares of the local Samba server.
*/
#ifndef VSAMBASHARE_H
#define VSAMBASHARE_H

#include "vexacore_export.h"
#include "vsambasharedata.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class VSambaSharePrivate;

/**
 * Lists the user shares with the server's tools ("net", "testparm"), keeps
 * them in memory and reloads them when the usershare folder changes. The
 * tools run synchronously, each for at most 30 seconds, and never through
 * a shell. Not thread-safe: used from the thread that made it.
 */
class VEXACORE_EXPORT VSambaShare : public QObject
{
    Q_OBJECT
public:
    /// The single instance, made on first use; null once destroyed at unload.
    static VSambaShare *instance();
    ~VSambaShare() override;

    bool isDirectoryShared(const QString &path) const;
    bool isShareNameAvailable(const QString &name) const;
    QStringList shareNames() const;
    QStringList sharedDirectories() const;
    VSambaShareData getShareByName(const QString &name) const;
    QList<VSambaShareData> getSharesByPath(const QString &path) const;
    /// The error output of the last add or delete run of "net".
    QString lastSystemErrorString() const;
    bool areGuestsAllowed() const;

Q_SIGNALS:
    /// The share list was reloaded because the usershare folder changed.
    void changed();

private:
    VSambaShare();
    std::unique_ptr<VSambaSharePrivate> d;
    friend class VSambaSharePrivate;
    friend class VSambaShareData;
};

#endif
