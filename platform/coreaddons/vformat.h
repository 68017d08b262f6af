/*
    Human-readable sizes.
*/
#ifndef VFORMAT_H
#define VFORMAT_H

#include "vcoreaddons_export.h"

#include <QLocale>
#include <QString>

class VCOREADDONS_EXPORT VFormat
{
public:
    /// How the multiples of a byte are counted and named.
    enum BinaryUnitDialect
    {
        DefaultBinaryDialect = -1, ///< IEC
        IECBinaryDialect = 0, ///< 1024, "KiB", "MiB", ...
        JEDECBinaryDialect = 1, ///< 1024, "KB", "MB", ...
        MetricBinaryDialect = 2, ///< 1000, "kB", "MB", ...
    };

    /// The unit to show; DefaultBinaryUnits picks the largest that keeps the number at least 1.
    enum BinarySizeUnits
    {
        DefaultBinaryUnits = -1,
        UnitByte = 0,
        UnitKiloByte,
        UnitMegaByte,
        UnitGigaByte,
        UnitTeraByte,
        UnitPetaByte,
        UnitExaByte,
        UnitZettaByte,
        UnitYottaByte,
        UnitLastUnit = UnitYottaByte,
    };

    explicit VFormat(const QLocale &locale = QLocale());

    QString formatByteSize(double size, int precision = 1, BinaryUnitDialect dialect = DefaultBinaryDialect, BinarySizeUnits units = DefaultBinaryUnits) const;

private:
    QLocale m_locale;
};

#endif
