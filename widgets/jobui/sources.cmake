# Job interaction: the job UI delegate and what it installs, the dialogs
# jobs show. Paths are relative to widgets/.
set(jobui_sources
    jobui/vexawidgetsdebug.cpp
    jobui/vexawidgetsdebug_p.h)
set(jobui_headers)
