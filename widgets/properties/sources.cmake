# The properties dialog and its pages, the application chooser and the
# actions of file items. Paths are relative to widgets/.
set(properties_sources)
set(properties_headers)
