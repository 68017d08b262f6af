# Job interaction: the job UI delegate and what it installs, the dialogs
# jobs show. Paths are relative to widgets/.
set(jobui_sources
    jobui/applicationchooserroute_p.h
    jobui/clipboardupdater.cpp
    jobui/filecomparison.cpp
    jobui/filecomparison_p.h
    jobui/jobuidelegate.cpp
    jobui/jobuidelegatestatic.cpp
    jobui/jobuidelegatestatic_p.h
    jobui/jobuihandlers.cpp
    jobui/jobuihandlers_p.h
    jobui/pastedialog.cpp
    jobui/renamedialog.cpp
    jobui/skipdialog.cpp
    jobui/sslui.cpp
    jobui/deletionconfirmation.cpp
    jobui/deletionconfirmation_p.h
    jobui/deletiondisplayname.cpp
    jobui/deletiondisplayname_p.h
    jobui/vsslcertificatebox.cpp
    jobui/vsslinfodialog.cpp
    jobui/vexawidgetjobuidelegatefactory.cpp
    jobui/vexawidgetjobuidelegatefactory_p.h
    jobui/widgetsaskuseractionhandler.cpp)
set(jobui_headers
    jobui/clipboardupdater.h
    jobui/jobuidelegate.h
    jobui/pastedialog.h
    jobui/renamedialog.h
    jobui/skipdialog.h
    jobui/sslui.h
    jobui/vsslcertificatebox.h
    jobui/vsslinfodialog.h
    jobui/widgetsaskuseractionhandler.h)
# File operations with undo.
list(APPEND jobui_sources
    jobui/deleteortrashjob.cpp
    jobui/dropjob.cpp
    jobui/dropmenu.cpp
    jobui/dropmenu_p.h
    jobui/fileundomanager.cpp
    jobui/fileundomanager_p.h
    jobui/paste.cpp
    jobui/pastejob.cpp
    jobui/pastejob_p.h
    jobui/renamefiledialog.cpp)
list(APPEND jobui_headers
    jobui/deleteortrashjob.h
    jobui/dropjob.h
    jobui/fileundomanager.h
    jobui/paste.h
    jobui/pastejob.h
    jobui/renamefiledialog.h)
list(APPEND jobui_sources
    jobui/executablefileopendialog.cpp
    jobui/executablefileopendialog_p.h
    jobui/securemessagedialog.cpp
    jobui/securemessagedialog_p.h
    jobui/widgetsopenorexecutefilehandler.cpp
    jobui/widgetsopenwithhandler.cpp
    jobui/widgetsuntrustedprogramhandler.cpp)
list(APPEND jobui_headers
    jobui/widgetsopenorexecutefilehandler.h
    jobui/widgetsopenwithhandler.h
    jobui/widgetsuntrustedprogramhandler.h)
list(APPEND jobui_sources
    jobui/vurifiltersearchprovideractions.cpp)
list(APPEND jobui_headers
    jobui/vurifiltersearchprovideractions.h)
