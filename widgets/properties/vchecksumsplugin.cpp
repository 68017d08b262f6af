/*
    The Checksums page of the properties dialog.
*/
#include "vchecksumsplugin_p.h"

#include "filecomparison_p.h"
#include "vcolorscheme.h"
#include "vfileitem.h"
#include "vi18n.h"
#include "vpropertiesdialog.h"
#include "vseparator.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#if VEXA_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

using namespace BrenvoPrivate;

namespace {
// True for exactly length lower-case hex digits. Upper-case digits fail, so callers must lower the
// text first. The pattern is static and therefore built once.
bool looksLike(const QString &checksum, int length)
{
    static const QRegularExpression hex(QStringLiteral("^[a-f0-9]+$"));
    return checksum.size() == length && hex.match(checksum).hasMatch();
}
// A digest is written with two digits per byte: the 16 bytes of MD5 give 32 digits, and the 20, 32
// and 64 bytes of the other three give 40, 64 and 128.
bool looksLikeMd5(const QString &checksum)
{
    return looksLike(checksum, 32);
}
bool looksLikeSha1(const QString &checksum)
{
    return looksLike(checksum, 40);
}
bool looksLikeSha256(const QString &checksum)
{
    return looksLike(checksum, 64);
}
bool looksLikeSha512(const QString &checksum)
{
    return looksLike(checksum, 128);
}

// Maps an algorithm to its index in the checksum, button and copy button arrays. The names and
// texts in setupUi() and the algorithms in the plug-in's constructor follow the same order, so a
// change to one must be made in all. Other algorithms give -1, which must not be used as an index.
int slotOf(QCryptographicHash::Algorithm algorithm)
{
    switch (algorithm) {
    case QCryptographicHash::Md5:
        return 0;
    case QCryptographicHash::Sha1:
        return 1;
    case QCryptographicHash::Sha256:
        return 2;
    case QCryptographicHash::Sha512:
        return 3;
    default:
        return -1;
    }
}

// QLineEdit keeps this many pixels between its frame and its text on either side.
constexpr int lineEditTextMargin = 2;

// The tool tip repeats the digest because the label may be too narrow to show it whole.
void showDigest(QLabel *label, const QString &digest)
{
    label->setText(digest);
    label->setToolTip(digest);
}
} // namespace

/// The form of the page.
class ChecksumsWidget
{
public:
    void setupUi(QWidget *page)
    {
        page->setObjectName(QStringLiteral("ChecksumsWidget"));
        auto *layout = new QVBoxLayout(page);
        label = new QLabel(
            i18n("Copy and paste a checksum in the field below.<br/>A checksum is usually provided by the website you downloaded this file from."), page);
        label->setObjectName(QStringLiteral("label"));
        label->setWordWrap(true);
        layout->addWidget(label);
        auto *horizontalLayout = new QHBoxLayout;
        lineEdit = new QLineEdit(page);
        lineEdit->setObjectName(QStringLiteral("lineEdit"));
        lineEdit->setPlaceholderText(i18n("Expected checksum (MD5, SHA1, SHA256 or SHA512)..."));
        // A line edit asks for the width of a few characters only: make room for the whole placeholder.
        QStyleOptionFrame option;
        option.initFrom(lineEdit);
        option.lineWidth = lineEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, lineEdit);
        const QSize text(lineEdit->fontMetrics().horizontalAdvance(lineEdit->placeholderText()) + 2 * lineEditTextMargin, lineEdit->fontMetrics().height());
        // The style adds its own frame to the text size, so the minimum width fits the placeholder
        // under whatever style is in use.
        lineEdit->setMinimumWidth(lineEdit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, lineEdit).width());
        pasteButton = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-paste")), i18n("Paste"), page);
        pasteButton->setObjectName(QStringLiteral("pasteButton"));
        pasteButton->setToolTip(i18n("Click to paste the checksum from the clipboard to the input field."));
        horizontalLayout->addWidget(lineEdit);
        horizontalLayout->addWidget(pasteButton);
        layout->addLayout(horizontalLayout);
        // This text is not meant to be seen: the plug-in's constructor ends with
        // resetVerification(), which hides the label.
        feedbackLabel = new QLabel(QStringLiteral("Feedback"), page);
        feedbackLabel->setObjectName(QStringLiteral("feedbackLabel"));
        feedbackLabel->setWordWrap(true);
        layout->addWidget(feedbackLabel);
        auto *separator = new VSeparator(page);
        separator->setObjectName(QStringLiteral("vseparator"));
        layout->addWidget(separator);
        calculateWidget = new QWidget(page);
        calculateWidget->setObjectName(QStringLiteral("calculateWidget"));
        formLayout = new QFormLayout(calculateWidget);
        formLayout->setObjectName(QStringLiteral("formLayout"));
        // These names matter beyond lookup: showAlgorithm() cuts "Button" off a button's object
        // name to build the name of its digest label.
        const char *names[4] = { "md5", "sha1", "sha256", "sha512" };
        const QString texts[4] = { i18n("MD5:"), i18n("SHA1:"), i18n("SHA256:"), i18n("SHA512:") };
        for (int i = 0; i < 4; ++i) {
            auto *rowLabel = new QLabel(texts[i], calculateWidget);
            rowLabel->setObjectName(QLatin1String(names[i]) + QLatin1String("Label"));
            auto *row = new QHBoxLayout;
            row->setObjectName(QStringLiteral("horizontalLayout_%1").arg(i + 1));
            buttons[i] = new QPushButton(i18n("Calculate"), calculateWidget);
            buttons[i]->setObjectName(QLatin1String(names[i]) + QLatin1String("Button"));
            copyButtons[i] = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-copy")), i18n("Copy"), calculateWidget);
            copyButtons[i]->setObjectName(QLatin1String(names[i]) + QLatin1String("CopyButton"));
            copyButtons[i]->setToolTip(i18n("Click to copy the checksum to the clipboard."));
            row->addWidget(buttons[i]);
            row->addStretch();
            row->addWidget(copyButtons[i]);
            formLayout->addRow(rowLabel, row);
        }
        layout->addWidget(calculateWidget);
        layout->addStretch();
    }

    // None of these pointers owns its object; the widgets belong to the page through their Qt
    // parents and go when it is deleted.
    QLabel *label = nullptr;
    QLineEdit *lineEdit = nullptr;
    QPushButton *pasteButton = nullptr;
    QLabel *feedbackLabel = nullptr;
    QWidget *calculateWidget = nullptr;
    QFormLayout *formLayout = nullptr;
    QPushButton *buttons[4] = {};
    QPushButton *copyButtons[4] = {};
};

class BrenvoPrivate::VChecksumsPluginPrivate
{
public:
    ~VChecksumsPluginPrivate()
    {
        delete page;
    }

    QWidget *page = nullptr;
    ChecksumsWidget w;
    QFileSystemWatcher watcher;
    // Digests found so far, indexed by slotOf(). An empty string means not known, and makes the
    // next request hash the file.
    QString checksums[4];
    QString path;
};

// Builds the page and connects it. The dialog must hold an item with a local path, as supports()
// requires, because the first item's path is the one hashed and watched.
VChecksumsPlugin::VChecksumsPlugin(VPropertiesDialog *dialog)
    : VPropertiesDialogPlugin(dialog)
    , d(std::make_unique<VChecksumsPluginPrivate>())
{
    d->page = new QWidget;
    d->w.setupUi(d->page);
    properties->addPage(d->page, i18nc("@title:tab", "C&hecksums"));
    // There is nothing to copy yet; showChecksum() shows a copy button when its digest has been
    // calculated.
    for (QPushButton *button : d->w.copyButtons) {
        button->hide();
    }
    d->path = properties->items().first().localPath();

    // Lowered here because the digests are produced in lower case and compared as plain strings;
    // "AB12" typed by the user would otherwise never equal "ab12".
    connect(d->w.lineEdit, &QLineEdit::textChanged, this, [this](const QString &text) { slotVerifyChecksum(text.toLower()); });
    connect(d->w.buttons[0], &QAbstractButton::clicked, this, &VChecksumsPlugin::slotShowMd5);
    connect(d->w.buttons[1], &QAbstractButton::clicked, this, &VChecksumsPlugin::slotShowSha1);
    connect(d->w.buttons[2], &QAbstractButton::clicked, this, &VChecksumsPlugin::slotShowSha256);
    connect(d->w.buttons[3], &QAbstractButton::clicked, this, &VChecksumsPlugin::slotShowSha512);
    d->watcher.addPath(d->path);
    // A digest is valid only for the content it was made from, so a reported change of the file
    // drops all four.
    connect(&d->watcher, &QFileSystemWatcher::fileChanged, this, &VChecksumsPlugin::slotInvalidateCache);
    const QCryptographicHash::Algorithm algorithms[4]
        = { QCryptographicHash::Md5, QCryptographicHash::Sha1, QCryptographicHash::Sha256, QCryptographicHash::Sha512 };
    for (int i = 0; i < 4; ++i) {
        const QCryptographicHash::Algorithm algorithm = algorithms[i];
        // The digest is looked up at the time of the click, not when the connection is made, so
        // the copy is of the value stored then.
        connect(d->w.copyButtons[i], &QAbstractButton::clicked, this,
            [this, algorithm] { QGuiApplication::clipboard()->setText(storedChecksum(algorithm), QClipboard::Clipboard); });
    }
    // Setting the text emits textChanged, so a pasted checksum is verified without a further step.
    connect(d->w.pasteButton, &QAbstractButton::clicked, this, [this] { d->w.lineEdit->setText(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
    resetVerification();
}

VChecksumsPlugin::~VChecksumsPlugin() = default;

// Offers the page for a single readable regular file with a local path, and not for desktop files
// or links. The count is tested first because first() needs a non-empty list.
bool VChecksumsPlugin::supports(const VFileItemList &items)
{
    if (items.count() != 1) {
        return false;
    }
    const VFileItem &item = items.first();
    return item.isFile() && !item.localPath().isEmpty() && item.isReadable() && !item.isDesktopFile() && !item.isLink();
}

// The four lengths differ, so at most one test can succeed and their order does not matter. The
// result 0 means no match; it cannot be confused with a hit, as none of the four enum values is 0.
// For example, 40 hex digits give Sha1, while 41 digits, or 40 with a "g" among them, give 0.
int VChecksumsPlugin::algorithmForChecksum(const QString &checksum)
{
    if (looksLikeMd5(checksum)) {
        return QCryptographicHash::Md5;
    }
    if (looksLikeSha1(checksum)) {
        return QCryptographicHash::Sha1;
    }
    if (looksLikeSha256(checksum)) {
        return QCryptographicHash::Sha256;
    }
    if (looksLikeSha512(checksum)) {
        return QCryptographicHash::Sha512;
    }
    return 0;
}

// Runs on a pool thread, so it works from its arguments alone and touches no widget or member.
// Returns the digest in lower-case hex, or an empty string when the file cannot be opened as a
// regular file. The crypto library is tried first if built in, and Qt's hash is the fallback.
QString VChecksumsPlugin::hashFile(QCryptographicHash::Algorithm algorithm, const QString &path)
{
    QFile file(path);
    // The page was made for a regular file; by now the name may stand for a pipe, which would never end.
    if (!Vexa::openRegularFile(file)) {
        return QString();
    }
#if VEXA_HAVE_OPENSSL
    // The crypto library's digests run at the speed of the coreutils tools;
    // Qt's own SHA-512 and MD5 are markedly slower on large files.
    const EVP_MD *md = nullptr;
    switch (algorithm) {
    case QCryptographicHash::Md5:
        md = EVP_md5();
        break;
    case QCryptographicHash::Sha1:
        md = EVP_sha1();
        break;
    case QCryptographicHash::Sha256:
        md = EVP_sha256();
        break;
    case QCryptographicHash::Sha512:
        md = EVP_sha512();
        break;
    default:
        break;
    }
    if (md) {
        // The deleter frees the context on every way out of this block, including the early return
        // on a read error.
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (context && EVP_DigestInit_ex(context.get(), md, nullptr) == 1) {
            // Reading in pieces of 1 MiB (1 << 20 bytes) keeps memory use constant: a file of 2.5
            // MiB may take two full reads and a half one, then a read of 0 that ends the loop.
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            bool ok = true;
            for (;;) {
                const qint64 read = file.read(buffer.data(), buffer.size());
                // A read error gives no digest at all, rather than one of the part read so far. It
                // does not lead to the fallback, which would read the same file.
                if (read < 0) {
                    return QString();
                }
                if (read == 0) {
                    break;
                }
                if (EVP_DigestUpdate(context.get(), buffer.constData(), size_t(read)) != 1) {
                    ok = false;
                    break;
                }
            }
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            if (ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1) {
                // The buffer has room for the largest digest, so only the first length bytes
                // count: 20 for SHA-1, which become 40 digits.
                return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
            }
        }
        // The failed attempt may have consumed part of the file; without going back to the start,
        // Qt's hash would cover just the rest.
        file.seek(0);
    }
#endif
    QCryptographicHash hash(algorithm);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Gives an empty string both for a digest not yet known and for an algorithm without a slot.
QString VChecksumsPlugin::storedChecksum(QCryptographicHash::Algorithm algorithm) const
{
    const int slot = slotOf(algorithm);
    return slot < 0 ? QString() : d->checksums[slot];
}

void VChecksumsPlugin::storeChecksum(QCryptographicHash::Algorithm algorithm, const QString &checksum)
{
    const int slot = slotOf(algorithm);
    if (slot >= 0) {
        d->checksums[slot] = checksum;
    }
}

void VChecksumsPlugin::slotInvalidateCache()
{
    // Clearing is enough to force a new calculation, since an empty entry counts as not known.
    for (QString &checksum : d->checksums) {
        checksum.clear();
    }
}

void VChecksumsPlugin::slotShowMd5()
{
    showAlgorithm(QCryptographicHash::Md5);
}

void VChecksumsPlugin::slotShowSha1()
{
    showAlgorithm(QCryptographicHash::Sha1);
}

void VChecksumsPlugin::slotShowSha256()
{
    showAlgorithm(QCryptographicHash::Sha256);
}

void VChecksumsPlugin::slotShowSha512()
{
    showAlgorithm(QCryptographicHash::Sha512);
}

namespace {
/// Replaces @p button by @p label in @p layout or one of its nested layouts.
bool replaceIn(QLayout *layout, QWidget *button, QLabel *label)
{
    // Searches depth first and stops at the first hit. Each Calculate button sits in a row layout
    // nested in the form layout, hence the recursion. replaceWidget() hands back the old layout
    // item, which the caller must delete; the button itself survives that.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == button) {
            delete layout->replaceWidget(button, label);
            return true;
        }
        if (item->layout() && replaceIn(item->layout(), button, label)) {
            return true;
        }
    }
    return false;
}
} // namespace

// Puts a digest label in the place of the Calculate button, or reuses the label put there earlier,
// and then fills it from the stored digest or a new calculation. Called by the four button slots
// and after a verification. The algorithm must have a slot, because the index is used unchecked.
void VChecksumsPlugin::showAlgorithm(QCryptographicHash::Algorithm algorithm)
{
    const int slot = slotOf(algorithm);
    auto *label = new QLabel(i18nc("@info:progress", "Calculating…"), d->page);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A digest of 128 digits is far wider than the dialog: it must not widen it. What does not fit
    // is still selected and copied whole, and the tool tip shows it all.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Measured while the label still holds the progress text, so that this text stays readable
    // although the size policy ignores the width hint.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(label->text()));
    QPushButton *button = d->w.buttons[slot];
    // "md5Button" without its last 6 characters is "md5", which gives "md5ChecksumLabel".
    const QString name = QStringLiteral("%1ChecksumLabel").arg(button->objectName().chopped(6));
    // The search is recursive, so it still finds a label that the layout has moved under
    // calculateWidget. The new label has no name yet and cannot be found by mistake.
    if (QLabel *earlier = d->page->findChild<QLabel *>(name)) {
        // Shown before: the earlier label stays in place.
        label->hide();
        label->deleteLater();
        label = earlier;
        if (storedChecksum(algorithm).isEmpty()) {
            showChecksum(algorithm, label, d->w.copyButtons[slot]);
        } else {
            showDigest(label, storedChecksum(algorithm));
        }
        return;
    }
    label->setObjectName(name);
    replaceIn(d->w.calculateWidget->layout(), button, label);
    // The button has left the layout but is still a child of the form, so it would stay visible at
    // its old position.
    button->hide();
    showChecksum(algorithm, label, d->w.copyButtons[slot]);
}

// Shows a stored digest at once; otherwise hashes the file on the global thread pool and fills the
// label when that is done, leaving the GUI responsive meanwhile.
void VChecksumsPlugin::showChecksum(QCryptographicHash::Algorithm algorithm, QLabel *label, QPushButton *copyButton)
{
    const QString stored = storedChecksum(algorithm);
    if (!stored.isEmpty()) {
        showDigest(label, stored);
        return;
    }
    auto *watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture(), so that the end of even a very short calculation is not
    // missed. The lambda runs in the thread of this object, where touching widgets is allowed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, algorithm, label, copyButton] {
        const QString checksum = watcher->result();
        // Deferred, because the watcher is still emitting the signal that led here.
        watcher->deleteLater();
        showDigest(label, checksum);
        storeChecksum(algorithm, checksum);
        copyButton->show();
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &VChecksumsPlugin::hashFile, algorithm, d->path));
}

// Expects lower-case input and picks the algorithm by its length. Empty input clears the verdict,
// and input of no known form is reported as invalid. Otherwise the input is compared with the
// stored digest, or with one calculated in the background. For example, 64 hex digits are compared
// with the SHA-256 digest in slot 2.
void VChecksumsPlugin::slotVerifyChecksum(const QString &input)
{
    const auto algorithm = QCryptographicHash::Algorithm(algorithmForChecksum(input));
    if (algorithmForChecksum(input) == 0) {
        if (input.isEmpty()) {
            resetVerification();
        } else {
            showInvalidInput();
        }
        return;
    }
    const QString stored = storedChecksum(algorithm);
    if (!stored.isEmpty()) {
        if (stored == input) {
            showChecksumsMatch();
        } else {
            showChecksumsDiffer();
        }
        return;
    }
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, algorithm, input] {
        const QString checksum = watcher->result();
        watcher->deleteLater();
        // Stored before showAlgorithm() is called, so that it finds the digest and shows it
        // instead of hashing the file a second time.
        storeChecksum(algorithm, checksum);
        showAlgorithm(algorithm);
        if (checksum == input) {
            showChecksumsMatch();
        } else {
            showChecksumsDiffer();
        }
    });
    showVerifying();
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &VChecksumsPlugin::hashFile, algorithm, d->path));
}

// Returns the field to its neutral look. The page's own palette is never recoloured by a verdict,
// so it still holds the normal base colour to restore.
void VChecksumsPlugin::resetVerification()
{
    const QColor base = d->page->palette().brush(QPalette::Base).color();
    QPalette palette = d->page->palette();
    palette.setBrush(QPalette::Base, QBrush(base));
    d->w.lineEdit->setPalette(palette);
    d->w.feedbackLabel->hide();
    d->w.lineEdit->setToolTip(QString());
}

void VChecksumsPlugin::showVerifying()
{
    // Takes away the colour and tool tip of an earlier verdict, which would otherwise seem to
    // apply to the checksum being verified. It also hides the feedback label, so show() has to
    // follow.
    resetVerification();
    d->w.feedbackLabel->setText(i18nc("@info:progress computation in the background", "Verifying checksum…"));
    d->w.feedbackLabel->show();
}

// Common end of the three verdicts. It sets colour, text and tool tip together, so no trace of the
// previous verdict remains and no reset is needed first. The colour goes into a copy of the page's
// palette, which leaves the page unchanged for resetVerification().
void VChecksumsPlugin::setFeedback(const QColor &color, const QString &text, const QString &toolTip)
{
    QPalette palette = d->page->palette();
    palette.setBrush(QPalette::Base, QBrush(color));
    d->w.lineEdit->setPalette(palette);
    d->w.feedbackLabel->setText(text);
    d->w.feedbackLabel->show();
    d->w.lineEdit->setToolTip(toolTip);
}

// Reached as soon as the text is not empty and has no known form, so a checksum typed by hand
// shows this until its last digit is in.
void VChecksumsPlugin::showInvalidInput()
{
    setFeedback(VColorScheme(QPalette::Active, VColorScheme::View).background(VColorScheme::NegativeBackground).color(), i18n("Invalid checksum."),
        i18nc("@info:tooltip", "The given input is not a valid MD5, SHA1 or SHA256 checksum."));
}

void VChecksumsPlugin::showChecksumsMatch()
{
    setFeedback(VColorScheme(QPalette::Active, VColorScheme::View).background(VColorScheme::PositiveBackground).color(), i18n("Checksums match."),
        i18nc("@info:tooltip", "The computed checksum and the expected checksum match."));
}

// Uses the same negative background as invalid input, so only the text and the tool tip tell the
// two apart.
void VChecksumsPlugin::showChecksumsDiffer()
{
    setFeedback(VColorScheme(QPalette::Active, VColorScheme::View).background(VColorScheme::NegativeBackground).color(),
        i18n("<p>Checksums do not match.</p>This may be due to a faulty download. Try re-downloading the file.<br/>If the verification still fails, contact "
             "the source of the file."),
        i18nc("@info:tooltip", "The computed checksum and the expected checksum differ."));
}
