/*
 * Proposes numbered names for new items and collects files from several folders without repeating
 * a name. suggestName() splits off the suffix, continues a number already present and tries
 * candidates until one is free.
 */
#include "vfileutils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {
/// Splits "archive.tar.gz" into "archive" and ".tar.gz"; a leading dot belongs to the base.
void splitName(const QString &name, QString *base, QString *suffix)
{
    // The search starts after a leading dot, so ".bashrc" is all base.
    const int from = name.startsWith(QLatin1Char('.')) ? 1 : 0;
    int dot = name.indexOf(QLatin1Char('.'), from);
    // Only short trailing parts count as a suffix: "v1.2 notes" has none.
    while (dot > 0 && name.size() - dot > 8) {
        dot = name.indexOf(QLatin1Char('.'), dot + 1);
    }
    if (dot <= 0) {
        *base = name;
        suffix->clear();
        return;
    }
    *base = name.left(dot);
    *suffix = name.mid(dot);
}
} // namespace

QString VFileUtils::suggestName(const QUrl &baseURL, const QString &oldName)
{
    QString base;
    QString suffix;
    splitName(oldName, &base, &suffix);

    int number = 1;
    static const QRegularExpression counted(QStringLiteral("^(.*) \\((\\d+)\\)$"));
    const QRegularExpressionMatch match = counted.match(base);
    // "photo (3).jpg" becomes base "photo" and number 4. A number too large for int reads as 0, so
    // counting starts at 1.
    if (match.hasMatch()) {
        base = match.captured(1);
        number = match.captured(2).toInt() + 1;
    }

    const bool local = baseURL.isLocalFile();
    QString folder = local ? baseURL.toLocalFile() : QString();
    if (local && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    for (;; ++number) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(number).arg(suffix);
        if (candidate == oldName) {
            continue;
        }
        // A dangling link occupies its name too.
        const QFileInfo info(folder + candidate);
        // A folder that is not local cannot be checked here, so its first candidate is returned.
        if (!local || (!info.exists() && !info.isSymLink())) {
            return candidate;
        }
    }
}

QStringList VFileUtils::findAllUniqueFiles(const QStringList &dirs, const QStringList &nameFilters)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &dir : dirs) {
        const QFileInfoList files = QDir(dir).entryInfoList(nameFilters, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &file : files) {
            // Names are compared with case, and the earlier folder wins. The result is sorted
            // within each folder, not as a whole.
            if (!seen.contains(file.fileName())) {
                seen.insert(file.fileName());
                result.append(file.absoluteFilePath());
            }
        }
    }
    return result;
}
