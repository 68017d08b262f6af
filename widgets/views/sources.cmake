# The directory model, the file item delegate and the URL input widgets.
# Paths are relative to widgets/.
set(views_sources)
set(views_headers)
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
