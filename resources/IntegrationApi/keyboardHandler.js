// Keys reach the page as native key events through the channel's commands; this script defines nothing
// of its own and keeps its place in front of the QWebChannel client.
