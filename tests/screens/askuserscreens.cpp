/*
    The screens of the questions jobs ask: the rename dialog for two images
    and for two text files, with a very long name, the SSL information
    dialog and the SSL error question.
*/
#include "screenshot.h"

#include "renamedialog.h"
#include "sslui.h"
#include "testcertificates.h"
#include "testenvironment.h"
#include "vmessagedialog.h"
#include "vsslerroruidata.h"
#include "vsslerroruidata_p.h"
#include "vsslinfodialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>

using VexaScreens::Screen;

namespace {
// Can be called any number of times, since mkpath() also succeeds when the folder is already
// there. It makes only Conflicts itself. A caller that passes a name with a subfolder, such as
// "Album/beach.png", has to make that subfolder first, because neither QFile nor QImage creates
// missing parents.
QString fixtureFolder()
{
    const QString folder = VexaTest::homeDir() + QStringLiteral("/Documents/Conflicts");
    QDir().mkpath(folder);
    return folder;
}

// Replaces a file left by an earlier run, as WriteOnly truncates. The path comes back even if the
// file could not be opened, so a failure shows up later as a missing file, not here.
QString writeFile(const QString &name, const QByteArray &bytes, const QDateTime &mtime)
{
    const QString path = fixtureFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.close();
    }
    // After the writing, which would set the time again.
    if (file.open(QIODevice::ReadWrite)) {
        // setFileTime() needs an open file, and ReadWrite opens it without truncating, so the
        // bytes just written stay.
        file.setFileTime(mtime, QFileDevice::FileModificationTime);
    }
    return path;
}

// Draws a lighter ellipse on a plain ground, inset by a fifth of the size on each side. For 640 x
// 480 the insets are 128 and 96, which leaves an ellipse of 384 x 288.
QString writeImage(const QString &name, QColor colour, const QSize &size, const QDateTime &mtime)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setBrush(colour.lighter(160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(QPoint(0, 0), size).adjusted(size.width() / 5, size.height() / 5, -size.width() / 5, -size.height() / 5));
    // Ends the painting before saving, so that the painter has let go of the image.
    painter.end();
    const QString path = fixtureFolder() + QLatin1Char('/') + name;
    // The time is set only after this, because saving writes the file and would set a new one.
    image.save(path, "PNG");
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        file.setFileTime(mtime, QFileDevice::FileModificationTime);
    }
    return path;
}

QByteArray text(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i) {
        bytes += QByteArray("Line ") + QByteArray::number(i) + " of the meeting notes.\n";
    }
    return bytes;
}

// The default of renameDialog(), used by all four rename screens.
const Vexa::RenameDialog_Options conflictOptions = Vexa::RenameOptionOverwrite | Vexa::RenameOptionMultipleItems | Vexa::RenameOptionSkip;

// Shows the dialog and gives its previews (or the icons standing in for them) a few seconds to arrive.
QWidget *withPreviews(Vexa::RenameDialog *dialog)
{
    dialog->show();
    // Only a limit: if a preview is still absent after 8 s, the dialog is returned as it is and
    // the screen goes on without it.
    const QDeadlineTimer deadline(8000);
    // Finds the label by its object name. A name that matches no label counts as not filled, so
    // renaming one of them in the dialog would make this wait run to its limit.
    const auto filled = [dialog](const char *name) {
        auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
        return label && !label->pixmap().isNull();
    };
    while (!deadline.hasExpired() && !(filled("srcPreview") && filled("destPreview"))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return dialog;
}

// Both files must be written before this call, because the sizes and modification times in the
// dialog are read from disk here. The two dates before the modification times are passed empty.
// The dialog has no parent, so it belongs to whoever receives it.
Vexa::RenameDialog *renameDialog(const QString &src, const QString &dest, Vexa::RenameDialog_Options options = conflictOptions)
{
    const QFileInfo srcInfo(src);
    const QFileInfo destInfo(dest);
    return new Vexa::RenameDialog(nullptr, QStringLiteral("File Already Exists"), QUrl::fromLocalFile(src), QUrl::fromLocalFile(dest), options, srcInfo.size(),
        destInfo.size(), QDateTime(), QDateTime(), srcInfo.lastModified(), destInfo.lastModified());
}

// The files are written and the dialogs built only when a screen's function runs, not when this
// list is made. The rename lambdas therefore copy the two dates, which are gone once this function
// has returned.
QList<Screen> screens()
{
    const QDateTime older = QDateTime(QDate(2026, 3, 14), QTime(9, 26));
    const QDateTime newer = QDateTime(QDate(2026, 11, 2), QTime(17, 5));
    return {
        Screen { QStringLiteral("askuser-rename-images"), QStringLiteral("rename dialog for two images, with their previews"),
            [=] {
                // Source and destination share the file name in different folders, which makes the
                // conflict. One picture is wide and the other tall, so their previews differ in
                // shape as well as colour.
                const QString src = writeImage(QStringLiteral("beach.png"), QColor(30, 110, 200), QSize(640, 480), newer);
                QDir().mkpath(fixtureFolder() + QStringLiteral("/Album"));
                const QString dest = writeImage(QStringLiteral("Album/beach.png"), QColor(220, 120, 30), QSize(480, 640), older);
                return withPreviews(renameDialog(src, dest));
            } },
        Screen { QStringLiteral("askuser-rename-text-identical"), QStringLiteral("rename dialog for two text files found identical"),
            [=] {
                QDir().mkpath(fixtureFolder() + QStringLiteral("/Backup"));
                // Same text and same time for both, so neither size, date nor content tells the
                // files apart.
                const QString src = writeFile(QStringLiteral("notes.txt"), text(40), newer);
                const QString dest = writeFile(QStringLiteral("Backup/notes.txt"), text(40), newer);
                return withPreviews(renameDialog(src, dest));
            } },
        Screen { QStringLiteral("askuser-rename-text-different"), QStringLiteral("rename dialog for two text files of one size found different"),
            [=] {
                QDir().mkpath(fixtureFolder() + QStringLiteral("/Backup"));
                // One size, one letter apart near the end.
                const QByteArray notes = text(60);
                // Works on a copy, as replace() changes the array in place. The text occurs only
                // in the last line, number 59, and "Notes" is as long as "notes", so the sizes
                // stay equal and only comparing the contents shows the difference.
                const QString src
                    = writeFile(QStringLiteral("minutes.txt"), QByteArray(notes).replace("59 of the meeting notes", "59 of the meeting Notes"), newer);
                const QString dest = writeFile(QStringLiteral("Backup/minutes.txt"), notes, older);
                return withPreviews(renameDialog(src, dest));
            } },
        Screen { QStringLiteral("askuser-rename-long-name"), QStringLiteral("rename dialog for a file with a very long name"),
            [=] {
                // The name has 184 characters. Keep it below 255 bytes, the usual limit for one
                // file name, or the files cannot be created.
                const QString name = QStringLiteral(
                    "Quarterly report of the regional offices with all appendices, corrections and the comments of the review board (final, really final) "
                    "- second revision after the meeting of November.txt");
                QDir().mkpath(fixtureFolder() + QStringLiteral("/Shared with the whole department for review"));
                // 12 lines against 30, so here the sizes differ too.
                const QString src = writeFile(name, text(12), newer);
                const QString dest = writeFile(QStringLiteral("Shared with the whole department for review/") + name, text(30), older);
                return withPreviews(renameDialog(src, dest));
            } },
        Screen { QStringLiteral("askuser-ssl-info"), QStringLiteral("SSL information dialog: a chain of three certificates, two with errors"),
            [] {
                auto *dialog = new VSslInfoDialog;
                // Deleted by the screen program, not by closing.
                dialog->setAttribute(Qt::WA_DeleteOnClose, false);
                // The last argument holds one list of errors for each certificate, in the order of
                // the chain; the empty list in the middle is the certificate without errors.
                dialog->setSslInfo(VexaTest::certificateChain(), QStringLiteral("192.0.2.44"), QStringLiteral("files.example.test"), QStringLiteral("TLSv1.3"),
                    QStringLiteral("TLS_AES_256_GCM_SHA384\nRSA\nECDH\nAEAD"), 256, 256,
                    { { QSslError::HostNameMismatch, QSslError::CertificateExpired }, {}, { QSslError::SelfSignedCertificateInChain } });
                return dialog;
            } },
        Screen { QStringLiteral("askuser-ssl-question"), QStringLiteral("SSL error question with Details, Continue and Cancel"),
            []() -> QWidget * {
                VSslErrorUiData data;
                // get() gives a const pointer, and the cast lets the data be filled in directly,
                // without a real connection that failed.
                auto *d = const_cast<VSslErrorUiDataPrivate *>(VSslErrorUiDataPrivate::get(&data));
                d->certificateChain = VexaTest::certificateChain();
                d->host = QStringLiteral("files.example.test");
                // Ties one error to the first certificate and one to the third. With a shorter
                // chain value() would give a null certificate instead of failing.
                d->sslErrors = { QSslError(QSslError::HostNameMismatch, d->certificateChain.value(0)),
                    QSslError(QSslError::SelfSignedCertificateInChain, d->certificateChain.value(2)) };
                // Must come before the question, because control returns here only once
                // askIgnoreSslErrors() is done.
                VexaScreens::captureNextDialog<VMessageDialog>();
                Vexa::SslUi::askIgnoreSslErrors(data, Vexa::SslUi::RecallStoredRules);
                // There is no widget to hand back: the dialog is made inside askIgnoreSslErrors()
                // and caught by the capture arranged above.
                return nullptr;
            } },
    };
}
} // namespace

int main(int argc, char **argv)
{
    // Where the thumbnail worker and its image plug-in are, before the application reads it.
    if (qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH")) {
        // Reached only if the variable is unset or empty, so a path given from outside is kept.
        qputenv("QT_PLUGIN_PATH", VEXA_PLUGIN_OUTPUT_DIR);
    }
    return VexaScreens::run(argc, argv, screens);
}
