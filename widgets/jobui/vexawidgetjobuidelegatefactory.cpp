#include "vexawidgetjobuidelegatefactory_p.h"

#include "jobuidelegate.h"
#include "jobuidelegateextension.h"

VexaWidgetJobUiDelegateFactory::VexaWidgetJobUiDelegateFactory() = default;

VexaWidgetJobUiDelegateFactory::~VexaWidgetJobUiDelegateFactory()
{
    // Jobs made while the library unloads run without a user interface
    // rather than through a destroyed factory.
    if (Vexa::defaultJobUiDelegateFactory() == this) {
        Vexa::setDefaultJobUiDelegateFactory(nullptr);
    }
}

VJobUiDelegate *VexaWidgetJobUiDelegateFactory::createDelegate() const
{
    return new Vexa::JobUiDelegate;
}

VJobUiDelegate *VexaWidgetJobUiDelegateFactory::createDelegate(VJobUiDelegate::Flags flags, QWidget *window) const
{
    return new Vexa::JobUiDelegate(flags, window);
}

namespace {
// The default extension: one delegate without a window, through which every
// job updates the clipboard. It forgets itself in VexaCore when destroyed.
class DefaultExtensionDelegate : public Vexa::JobUiDelegate
{
public:
    ~DefaultExtensionDelegate() override
    {
        if (Vexa::defaultJobUiDelegateExtension() == static_cast<Vexa::JobUiDelegateExtension *>(this)) {
            Vexa::setDefaultJobUiDelegateExtension(nullptr);
        }
    }
};
} // namespace

void Vexa::installJobUiDelegateDefaults()
{
    static VexaWidgetJobUiDelegateFactory factory;
    Vexa::setDefaultJobUiDelegateFactory(&factory);
    static DefaultExtensionDelegate extension;
    Vexa::setDefaultJobUiDelegateExtension(&extension);
}

namespace {
// Loading the library is what installs the widget user interface of jobs.
void installAtLoad()
{
    Vexa::installJobUiDelegateDefaults();
}
} // namespace
Q_CONSTRUCTOR_FUNCTION(installAtLoad)
