# Job interaction: the job UI delegate and what it installs, the dialogs
# jobs show. Paths are relative to widgets/.
set(jobui_sources
    jobui/clipboardupdater.cpp
    jobui/jobuidelegate.cpp
    jobui/jobuidelegatestatic.cpp
    jobui/jobuidelegatestatic_p.h
    jobui/jobuihandlers.cpp
    jobui/jobuihandlers_p.h
    jobui/pastedialog.cpp
    jobui/skipdialog.cpp
    jobui/trashdisplayname.cpp
    jobui/trashdisplayname_p.h
    jobui/vexawidgetjobuidelegatefactory.cpp
    jobui/vexawidgetjobuidelegatefactory_p.h
    jobui/vexawidgetsdebug.cpp
    jobui/vexawidgetsdebug_p.h)
set(jobui_headers
    jobui/clipboardupdater.h
    jobui/jobuidelegate.h
    jobui/pastedialog.h
    jobui/skipdialog.h)
# File operations with undo.
list(APPEND jobui_sources
    jobui/deleteortrashjob.cpp
    jobui/fileundomanager.cpp
    jobui/fileundomanager_p.h
    jobui/paste.cpp
    jobui/pastejob.cpp
    jobui/pastejob_p.h
    jobui/renamefiledialog.cpp)
list(APPEND jobui_headers
    jobui/deleteortrashjob.h
    jobui/fileundomanager.h
    jobui/paste.h
    jobui/pastejob.h
    jobui/renamefiledialog.h)
