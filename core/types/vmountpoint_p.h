#ifndef VMOUNTPOINT_P_H
#define VMOUNTPOINT_P_H

#include "vexacore_export.h"
#include "vmountpoint.h"

class VEXACORE_EXPORT VMountPointPrivate
{
public:
    QString mountedFrom;
    QString realDeviceName;
    QString mountPoint;
    QString mountType;
    QStringList mountOptions;
    dev_t deviceId = 0;
    bool isNetFs = false;

    /// A record with these fields; the only way to make one, since the mount tables of this platform are empty.
    static VMountPoint::Ptr create(const VMountPointPrivate &fields);
};

#endif
