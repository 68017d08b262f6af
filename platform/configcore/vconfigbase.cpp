/*
 * Turns the public group calls into the virtual *Impl hooks, converting each name to a QString
 * first, so that derived classes override just the hooks.
 */
#include "vconfigbase.h"
#include "vconfiggroup.h"

VConfigBase::~VConfigBase() = default;

bool VConfigBase::hasGroup(QAnyStringView group) const
{
    return hasGroupImpl(group.toString());
}

VConfigGroup VConfigBase::group(QAnyStringView group)
{
    return groupImpl(group.toString());
}

const VConfigGroup VConfigBase::group(QAnyStringView group) const
{
    return groupImpl(group.toString());
}

void VConfigBase::deleteGroup(QAnyStringView group, WriteConfigFlags flags)
{
    deleteGroupImpl(group.toString(), flags);
}
