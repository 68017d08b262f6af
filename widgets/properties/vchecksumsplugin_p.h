/*
    The Checksums page of the properties dialog.
*/
#ifndef VCHECKSUMSPLUGIN_P_H
#define VCHECKSUMSPLUGIN_P_H

#include "vexawidgets_export.h"
#include "vpropertiesdialogplugin.h"

#include <QCryptographicHash>

#include <memory>

class QLabel;
class QPushButton;
class VFileItemList;

namespace BrenvoPrivate {
class VChecksumsPluginPrivate;

/**
 * MD5, SHA1, SHA256 and SHA512 of one local file, computed on the global
 * thread pool and kept until the file changes, and the check of a pasted
 * sum. Never writes anything.
 */
class VEXAWIDGETS_EXPORT VChecksumsPlugin : public VPropertiesDialogPlugin
{
    Q_OBJECT

public:
    explicit VChecksumsPlugin(VPropertiesDialog *dialog);
    ~VChecksumsPlugin() override;

    static bool supports(const VFileItemList &items);

    /// The algorithm a sum of that form is made with, or 0 (the value of none).
    static int algorithmForChecksum(const QString &checksum);
    /// The lower-case hexadecimal digest of the file at @p path, empty when it cannot be read.
    static QString hashFile(QCryptographicHash::Algorithm algorithm, const QString &path);

private Q_SLOTS:
    void slotInvalidateCache();
    void slotShowMd5();
    void slotShowSha1();
    void slotShowSha256();
    void slotShowSha512();
    void slotVerifyChecksum(const QString &input);

private:
    void showAlgorithm(QCryptographicHash::Algorithm algorithm);
    void showChecksum(QCryptographicHash::Algorithm algorithm, QLabel *label, QPushButton *copyButton);
    QString storedChecksum(QCryptographicHash::Algorithm algorithm) const;
    void storeChecksum(QCryptographicHash::Algorithm algorithm, const QString &checksum);
    void resetVerification();
    void showVerifying();
    void showInvalidInput();
    void showChecksumsMatch();
    void showChecksumsDiffer();
    void setFeedback(const QColor &color, const QString &text, const QString &toolTip);

    std::unique_ptr<VChecksumsPluginPrivate> const d;
};
} // namespace BrenvoPrivate

#endif
