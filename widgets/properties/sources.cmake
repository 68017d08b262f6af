# The properties dialog and its pages, the application chooser and the
# actions of file items. Paths are relative to widgets/.
set(properties_sources)
set(properties_headers)
list(APPEND properties_sources
    properties/vopenwithdialog.cpp
    properties/vopenwithdialog_p.h)
list(APPEND properties_headers
    properties/vopenwithdialog.h)
list(APPEND properties_sources
    properties/vfileitemactions.cpp
    properties/vfileitemactions_p.h)
list(APPEND properties_headers
    properties/vfileitemactions.h)
list(APPEND properties_sources
    properties/vabstractfileitemactionplugin.cpp)
list(APPEND properties_headers
    properties/vabstractfileitemactionplugin.h)
