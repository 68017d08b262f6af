#ifndef VSAMBASHARE_P_H
#define VSAMBASHARE_P_H

#include "vexacore_export.h"
#include "vsambashare.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class VSambaShareDataPrivate : public QSharedData
{
public:
    QString name;
    QString path;
    QString comment;
    QString acl;
    QString guestPermission;
};

class VSambaSharePrivate
{
public:
    explicit VSambaSharePrivate(VSambaShare *parent);

    /// Runs @p program (found on the search path) without a shell; -1 when it is missing, times out or crashes.
    static int runProgram(const QString &program, const QStringList &args, QByteArray &stdOut, QByteArray &stdErr);
    static bool isSambaInstalled();
    static QString testparmParamValue(const QString &parameterName);
    static bool isNameForbidden(const QString &name);

    void data();
    bool readUserShares();
    VSambaShareData::ShareStatus add(const VSambaShareData &share);
    VSambaShareData::ShareStatus remove(const VSambaShareData &share);
    void slotFileChange(const QString &path);

    VSambaShare *q;
    QMap<QString, VSambaShareData> data_;
    QString userSharePath;
    QByteArray stdErr;
    bool skipUserShare = false;

    // Where the server program is looked for, and how long a tool may run;
    // tests point them at fake tools.
    VEXACORE_TESTS_EXPORT static QStringList &serverDirs();
    VEXACORE_TESTS_EXPORT static int &toolTimeout();
};

#endif
