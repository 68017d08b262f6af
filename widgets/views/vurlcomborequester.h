/*
    A URL requester whose edit widget is a non-editable combo box.
*/
#ifndef VURLCOMBOREQUESTER_H
#define VURLCOMBOREQUESTER_H

#include "vexawidgets_export.h"
#include "vurlrequester.h"

/// Picks among the rows of its combo box or with the file dialog; setText() selects or adds a row.
class VEXAWIDGETS_EXPORT VUrlComboRequester : public VUrlRequester
{
    Q_OBJECT

public:
    explicit VUrlComboRequester(QWidget *parent = nullptr);
};

#endif
