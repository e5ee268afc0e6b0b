#pragma once

#include <QByteArrayList>
#include <QUrl>

// The switches the console gives the web engine, read by the engine when it starts (the first
// profile or page): they are added before that, to whatever the environment already gives it.
namespace EngineSwitches {

// What the console runs the engine with for the Site at `site`. Frames of other sites run in
// processes of their own (the engine's isolation by site: a site is the scheme and the registrable
// domain), so a script there, however long it runs, does not hold the Site's page. The Site's host
// is an isolated origin besides, each name under it one of its own: a frame of such a name does not
// share the Site's process either. The engine keys isolated origins by scheme and host, not port:
// the Site's host on another port shares the Site's processes. A Site that is not http(s) or whose
// host the engine cannot isolate gets the isolation by site alone.
QByteArrayList console(const QUrl& site);

// Adds the switches the engine is not given yet, after those it is. A list (features, isolated
// origins) joins the one already given, as the engine reads only the last of each.
void add(const QByteArrayList& switches);

} // namespace EngineSwitches
