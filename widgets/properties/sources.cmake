# The properties dialog and its pages, the application chooser and the
# actions of file items. Paths are relative to widgets/.
set(properties_sources)
set(properties_headers)
list(APPEND properties_sources
    properties/vchecksumsplugin.cpp
    properties/vchecksumsplugin_p.h
    properties/vfilepermissionspropsplugin.cpp
    properties/vfilepermissionspropsplugin_p.h
    properties/vfilepropsplugin.cpp
    properties/vfilepropsplugin_p.h
    properties/vpropertiesdialog.cpp
    properties/vpropertiesdialog_p.h
    properties/vpropertiesdialogplugin.cpp)
list(APPEND properties_headers
    properties/vpropertiesdialog.h
    properties/vpropertiesdialogplugin.h)
