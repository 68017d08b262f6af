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
