// The application chooser as the open-with question handler below it makes it.
#include "applicationchooserroute_p.h"
#include "vopenwithdialog.h"

namespace Vexa {
namespace {
class ApplicationChooser : public ApplicationChooserRoute
{
public:
    ApplicationChooser()
    {
        setApplicationChooserRoute(this);
    }

    ~ApplicationChooser() override
    {
        if (applicationChooserRoute() == this) {
            setApplicationChooserRoute(nullptr);
        }
    }

    QDialog *createChooser(const QList<QUrl> &urls, const QString &mimeType, QWidget *parent) const override
    {
        auto *dialog = new VOpenWithDialog(urls, mimeType, QString(), QString(), parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return dialog;
    }

    VService::Ptr chosenApplication(QDialog *chooser) const override
    {
        auto *dialog = static_cast<VOpenWithDialog *>(chooser);
        VService::Ptr service = dialog->service();
        if (!service) {
            service = VService::Ptr(new VService(QString(), dialog->text(), QString()));
        }
        return service;
    }
};

// Installed when the library is loaded, before any job can ask.
const ApplicationChooser s_chooser;
} // namespace
} // namespace Vexa
