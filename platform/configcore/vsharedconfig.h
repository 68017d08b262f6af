/*
    Configuration objects shared by everybody who opens the same file.

    openConfig returns the object already open for the same name, open flags
    and location anywhere in the process while someone still holds it, and
    opens a new one otherwise. Its values stay as read until
    reparseConfiguration().
*/
#ifndef VSHAREDCONFIG_H
#define VSHAREDCONFIG_H

#include "vconfig.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedData>

class VCONFIGCORE_EXPORT VSharedConfig : public VConfig, public QSharedData
{
public:
    using Ptr = QExplicitlySharedDataPointer<VSharedConfig>;

    static Ptr openConfig(
        const QString &fileName = QString(), OpenFlags mode = FullConfig, QStandardPaths::StandardLocation type = QStandardPaths::GenericConfigLocation);

    ~VSharedConfig() override;

private:
    VSharedConfig(const QString &fileName, OpenFlags mode, QStandardPaths::StandardLocation type);
    bool m_cached = false;
};

#endif
