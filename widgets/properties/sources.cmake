# The properties dialog and its pages, the application chooser and the
# actions of file items. Paths are relative to widgets/.
set(properties_sources)
set(properties_headers)
list(APPEND properties_sources
    properties/applicationchooser.cpp
    properties/vbuildsycocaprogressdialog.cpp
    properties/vchecksumsplugin.cpp
    properties/vchecksumsplugin_p.h
    properties/vfilepermissionspropsplugin.cpp
    properties/vfilepermissionspropsplugin_p.h
    properties/vfilepropsplugin.cpp
    properties/vfilepropsplugin_p.h
    properties/vpropertiesdialog.cpp
    properties/vpropertiesdialog_p.h
    properties/vdesktoppropsplugin.cpp
    properties/vdesktoppropsplugin_p.h
    properties/vpropertiesdialogplugin.cpp
    properties/vurlpropsplugin.cpp
    properties/vurlpropsplugin_p.h)
list(APPEND properties_headers
    properties/vbuildsycocaprogressdialog.h
    properties/vpropertiesdialog.h
    properties/vpropertiesdialogplugin.h)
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
