# The directory model, the file item delegate and the URL input widgets.
# Paths are relative to widgets/.
set(views_sources)
set(views_headers)
list(APPEND views_sources views/vurlcompletion.cpp views/vurlcompletion_p.h)
list(APPEND views_headers views/vurlcompletion.h)
list(APPEND views_sources views/vshellcompletion.cpp)
list(APPEND views_headers views/vshellcompletion.h)
list(APPEND views_sources views/vurlcombobox.cpp)
list(APPEND views_headers views/vurlcombobox.h)
list(APPEND views_sources views/vfile.cpp)
list(APPEND views_headers views/vfile.h)
list(APPEND views_sources views/vurlrequester.cpp views/vurldragpushbutton_p.h)
list(APPEND views_headers views/vurlrequester.h)
list(APPEND views_sources views/vurlcomborequester.cpp)
list(APPEND views_headers views/vurlcomborequester.h)
list(APPEND views_sources views/vurlrequesterdialog.cpp)
list(APPEND views_headers views/vurlrequesterdialog.h)
list(APPEND views_sources
    views/vdirlister.cpp
    views/vdirmodel.cpp
    views/vdirmodel_p.h)
list(APPEND views_headers
    views/vdirlister.h
    views/vdirmodel.h)
list(APPEND views_sources
    views/imagefilter.cpp
    views/imagefilter_p.h)
list(APPEND views_sources
    views/cachedrendering.cpp
    views/cachedrendering_p.h
    views/delegateanimationhandler.cpp
    views/delegateanimationhandler_p.h
    views/vfileitemdelegate.cpp
    views/vfileitemdelegate_p.h)
list(APPEND views_headers
    views/vfileitemdelegate.h)
