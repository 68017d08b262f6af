/*
 * Writes a byte count as text with a unit, using the number format of the stored locale.
 */
#include "vformat.h"

#include "vi18n.h"

#include <cmath>

VFormat::VFormat(const QLocale &locale)
    : m_locale(locale)
{
}

QString VFormat::formatByteSize(double size, int precision, BinaryUnitDialect dialect, BinarySizeUnits units) const
{
    // A dialect outside the known range falls back to IEC.
    if (dialect < IECBinaryDialect || dialect > MetricBinaryDialect) {
        dialect = IECBinaryDialect;
    }
    const double multiplier = dialect == MetricBinaryDialect ? 1000.0 : 1024.0;

    int unit = 0;
    if (units == DefaultBinaryUnits) {
        // The largest unit in which the magnitude stays at least 1.
        double magnitude = std::fabs(size);
        // 1536 bytes in IEC go through one division to 1.5 and unit 1, shown as "1.5 KiB" with
        // precision 1. The limit keeps the index inside the name tables.
        while (magnitude >= multiplier && unit < UnitLastUnit) {
            magnitude /= multiplier;
            ++unit;
        }
    } else {
        // A unit asked for by the caller is kept even if the value falls below 1.
        unit = qBound(0, int(units), int(UnitLastUnit));
    }
    const double value = size / std::pow(multiplier, unit);

    if (unit == 0) {
        // Whole bytes: no fraction digits.
        return i18nc("size in bytes", "%1 B", qint64(std::llround(value)));
    }

    // Indexed by unit, so the order matters; the first name stays empty because bytes returned
    // above.
    static const char *const iec[] = { "", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB" };
    static const char *const jedec[] = { "", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB" };
    static const char *const metric[] = { "", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB" };
    const char *const *names = dialect == JEDECBinaryDialect ? jedec : dialect == MetricBinaryDialect ? metric : iec;
    return i18nc("size value with unit, e.g. 1.5 MiB", "%1 %2", m_locale.toString(value, 'f', precision), QString::fromLatin1(names[unit]));
}
