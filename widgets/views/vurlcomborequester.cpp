/*
 * Builds a URL requester around a combo box created as non-editable.
 */
#include "vurlcomborequester.h"

#include "vcombobox.h"

VUrlComboRequester::VUrlComboRequester(QWidget *parent)
    : VUrlRequester(new VComboBox(false), parent)
{
}
