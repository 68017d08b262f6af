/*
 * Defines the virtual destructor through which a base Ptr deletes derived entries.
 */
#include "vsycocaentry.h"

VSycocaEntry::~VSycocaEntry() = default;
