# The directory model, the file item delegate and the URL input widgets.
# Paths are relative to widgets/.
set(views_sources)
set(views_headers)
