#ifndef VEXAWIDGETJOBUIDELEGATEFACTORY_P_H
#define VEXAWIDGETJOBUIDELEGATEFACTORY_P_H

#include "jobuidelegatefactory.h"

/// Gives every job a Vexa::JobUiDelegate; installed when the library is loaded.
class VexaWidgetJobUiDelegateFactory : public Vexa::JobUiDelegateFactory
{
public:
    VexaWidgetJobUiDelegateFactory();
    ~VexaWidgetJobUiDelegateFactory() override;

    VJobUiDelegate *createDelegate() const override;
    VJobUiDelegate *createDelegate(VJobUiDelegate::Flags flags, QWidget *window) const override;
};

namespace Vexa {
/// Installs the factory and the default delegate extension into VexaCore, once.
void installJobUiDelegateDefaults();
} // namespace Vexa

#endif
